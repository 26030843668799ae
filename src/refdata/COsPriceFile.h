// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "refdata/CReferenceFile.h"

class CMultiTable;

// "osprice.dat": the prices of operating-system editions, by the name the scan gives the edition
// ("Windows11(Pro)"). Optional: a name it does not list keeps the program's built-in price, so the file
// only needs the names that the built-in table lacks or prices differently.
class COsPriceFile : public CReferenceFile {
public:
    enum EColumn { kName, kPrice };
    // Where a price came from.
    enum ESource { kFromFile, kBuiltIn, kNoPrice };

    COsPriceFile();

    // The PRICE of the last "#OSPRICE" row whose NAME is osName (both trimmed, case kept); FALSE when no
    // row names it or its price is not a number of digits.
    bool FindPrice(const std::string& osName, std::string& price) const;

    // The price the OS row of a scan records: the file's when it lists the name (file may be null), else
    // the built-in table's, else "0".
    static std::string PriceOf(const COsPriceFile* file, const std::string& osName, ESource* source = nullptr);
    // "osprice.dat", "built-in", "none": for a person reading where a price came from.
    static const char* SourceText(ESource source);

    CMultiTable* GetList() const { return m_pList; }

private:
    CMultiTable* m_pList = nullptr;
};
