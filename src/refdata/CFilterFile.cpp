// SPDX-License-Identifier: Apache-2.0
#include "refdata/CFilterFile.h"

#include "core/CMultiTable.h"

CFilterFile::CFilterFile()
    : CReferenceFile({"CHECKLIST FILE OPEN FAIL : ", "", "FILTER DECRYPT FAIL", "FILTER DAMAGED"}) {
    // Rows of "#SWLIST" hold COMPANY, PRODUCT, VERSION and ORIGINAL_FILE in EColumn order.
    m_pList = AddMultiSection("#SWLIST", "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE", "FILTER INSERT FALE : ");
}

void CFilterFile::BuildIndexes() const {
    m_index.Clear();
    const int count = m_pList->GetCount();
    m_index.Reserve(count);
    std::string key;
    for (int r = 0; r < count; ++r) {
        const CStringArray& row = *m_pList->GetRow(r);
        // The key joins the four columns with tabs, the form FindFilter expects. Assign lets a
        // later row with the same key replace an earlier one.
        key.assign(row[kCompany]).append(1, '\t').append(row[kProduct]).append(1, '\t');
        key.append(row[kVersion]).append(1, '\t').append(row[kOriginalFile]);
        m_index.Assign(key, r);
    }
}

int CFilterFile::FindFilter(std::string_view key) const {
    // The index is built on first use, then reused for every lookup.
    NeedIndexes();
    return m_index.Find(key);
}
