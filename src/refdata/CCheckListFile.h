// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "refdata/CKeyIndex.h"
#include "refdata/CReferenceFile.h"

class CDeferredTable;
class CScrambledLines;
class CMultiTable;

// "checklist.dat": the commercial products a scan recognises, one row per product version, found either
// by product key (COMPANY, PRODUCT, VERSION, ORIGINAL_FILE joined by tabs) or by executable file name.
class CCheckListFile : public CReferenceFile {
public:
    enum EColumn {
        kDbId,
        kCompany,
        kProduct,
        kVersion,
        kOriginalFile,
        kExeFile,
        kDispCompany,
        kDispProduct,
        kPrice
    };

    CCheckListFile();
    ~CCheckListFile() override;
    // The list's rows are read at their first use (see CDeferredTable); the header's at once.
    bool Load(const std::string& path) override;

    // Row of "#CHECKLIST" for the product key, letter case of ASCII letters ignored; -1 when absent.
    // Where several rows share a key, the last of them in the file is found.
    int FindProduct(std::string_view key) const;
    // Row of "#CHECKLIST" whose EXE_FILE is the name, case ignored likewise; -1 when absent.
    int FindExeFile(std::string_view name) const;

    CMultiTable* GetList() const;

protected:
    void BuildIndexes() const override;

protected:
    void KeepReferenceReader(std::unique_ptr<CScrambledLines> reader) override;

private:
    CDeferredTable* m_pList = nullptr;
    // The file the load read, between the read and the end of Load.
    std::unique_ptr<CScrambledLines> m_readFile;
    mutable CKeyIndex m_productIndex; // built by NeedIndexes
    mutable CKeyIndex m_exeIndex; // built by NeedIndexes
};
