// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string_view>

#include "refdata/CKeyIndex.h"
#include "refdata/CReferenceFile.h"

class CMultiTable;

// "filter.dat": products, by product key, that the registry phase of a scan leaves out.
class CFilterFile : public CReferenceFile {
public:
    enum EColumn { kCompany, kProduct, kVersion, kOriginalFile };

    CFilterFile();

    // Row of "#SWLIST" for the product key, ASCII letter case ignored; the last row of a key wins; -1.
    int FindFilter(std::string_view key) const;

    CMultiTable* GetList() const { return m_pList; }

protected:
    void BuildIndexes() const override;

private:
    CMultiTable* m_pList = nullptr;
    mutable CKeyIndex m_index; // built by NeedIndexes
};
