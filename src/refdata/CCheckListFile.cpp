#include "refdata/CCheckListFile.h"

#include "core/CMultiTable.h"

CCheckListFile::CCheckListFile()
    : CReferenceFile({"CHECKLIST FILE OPEN FAIL : ", "", "CHECKLIST DECRYPT FAIL", "CHECKLIST DAMAGED"}) {
    m_pList = AddMultiSection("#CHECKLIST",
                              "DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\t"
                              "DISP_PRODUCT\tPRICE",
                              "CHECKLIST INSERT FALE : ");
}

void CCheckListFile::BuildIndexes() {
    m_productIndex.Clear();
    m_exeIndex.Clear();
    const int count = m_pList->GetCount();
    m_productIndex.Reserve(count);
    m_exeIndex.Reserve(count);
    std::string key;
    for (int r = 0; r < count; ++r) {
        const CStringArray& row = *m_pList->GetRow(r);
        key.assign(row[kCompany]).append(1, '\t').append(row[kProduct]).append(1, '\t');
        key.append(row[kVersion]).append(1, '\t').append(row[kOriginalFile]);
        m_productIndex.Assign(key, r);
        m_exeIndex.Assign(row[kExeFile], r);
    }
}

int CCheckListFile::FindProduct(std::string_view key) const { return m_productIndex.Find(key); }

int CCheckListFile::FindExeFile(std::string_view name) const { return m_exeIndex.Find(name); }
