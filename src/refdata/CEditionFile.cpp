// SPDX-License-Identifier: Apache-2.0
#include "refdata/CEditionFile.h"

#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "refdata/CDiskFileProbe.h"

// The section's column header lists DB_ID, NAME, PRICE and FILE_NAME in EColumn order.
CEditionFile::CEditionFile()
    : CReferenceFile({"CHECKLIST FILE OPEN FAIL : ", "", "EDITION DECRYPT FAIL", "EDITION DAMAGED"}) {
    m_pList = AddMultiSection("#EDITION", "DB_ID\tNAME\tPRICE\tFILE_NAME", "EDITION LIST INSERT FALE : ");
}

void CEditionFile::BuildIndexes() const {
    m_index.Clear();
    const int count = m_pList->GetCount();
    m_index.Reserve(count);
    // AssignIfAbsent keeps each DB_ID's first row, the row where FindEdition starts scanning.
    for (int r = 0; r < count; ++r) m_index.AssignIfAbsent((*m_pList->GetRow(r))[kDbId], r);
}

int CEditionFile::FindEdition(const std::string& dbId, const std::string& folder) const {
    // One probe of the host's file system, shared by every call.
    static const CDiskFileProbe disk;
    return FindEdition(dbId, folder, disk);
}

int CEditionFile::FindEdition(const std::string& dbId, const std::string& folder,
                              const IFileProbe& probe) const {
    NeedIndexes();
    const int first = m_index.Find(dbId);
    if (first < 0) return -1;
    const std::string wanted = AsciiLower(dbId);
    const int count = m_pList->GetCount();
    // The scan stops at the first row whose DB_ID differs, ignoring ASCII case. With rows 3 and 4
    // "X", row 5 "Y" and row 6 "X", only rows 3 and 4 are tried.
    for (int i = first; i < count; ++i) {
        const CStringArray& row = *m_pList->GetRow(i);
        if (AsciiLower(row[kDbId]) != wanted) break;
        if (AllPresent(row[kFileName], folder, probe)) return i;
    }
    return -1;
}

bool CEditionFile::AllPresent(const std::string& fileNames, const std::string& folder,
                              const IFileProbe& probe) const {
    const CStringArray names = CUtility::Split(fileNames, ";");
    // A FILE_NAME that splits into no names never counts as present.
    if (names.empty()) return false;
    for (const CCell& name : names) {
        if (!probe.Exists(folder, name)) return false;
    }
    return true;
}
