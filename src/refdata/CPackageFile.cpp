// SPDX-License-Identifier: Apache-2.0
#include "refdata/CPackageFile.h"

#include "core/CMultiTable.h"

CPackageFile::CPackageFile()
    : CReferenceFile({"CHECKLIST FILE OPEN FAIL : ", "", "PACKAGE DECRYPT FAIL", "PACKAGE DAMAGED"}) {
    m_pPackages = AddMultiSection("#PACKAGE", "DB_ID\tCOMPANY\tPRODUCT\tSUIT", "PACKAGE INSERT FALE : ");
    m_pSubs = AddMultiSection("#SUB", "PACKAGE_ID\tNAME\tPRICE\tSUIT", "SUB PACKAGE INSERT FALE : ");
}

bool CPackageFile::Load(const std::string& path) {
    // The row check runs only when the base Load succeeds. Only "#PACKAGE" must have rows; an
    // empty "#SUB" section is accepted.
    return CReferenceFile::Load(path) && RefuseWithoutRows(m_pPackages->GetName(), m_pPackages->GetCount() > 0);
}
