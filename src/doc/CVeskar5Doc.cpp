// SPDX-License-Identifier: Apache-2.0
#include "doc/CVeskar5Doc.h"

#include "core/CFileSetSwap.h"
#include "core/CUtility.h"

CVeskar5Doc::CVeskar5Doc() = default;

// Deletes every owned file object through its releaser, the reference files first and the working
// files last.
CVeskar5Doc::~CVeskar5Doc() {
    ReleaseCheckList();
    ReleaseEdition();
    ReleaseFilter();
    ReleasePackage();
    ReleaseOsPrice();
    ReleaseIpt();
    ReleaseTls();
    ReleaseRst();
}

// The name is appended as it stands, so this relies on GetProgramFolder ending in "/": a folder
// "/opt/veskar/" and "edition.dat" give "/opt/veskar/edition.dat".
std::string CVeskar5Doc::ProgramFile(const char* fileName) {
    return TheUtility().GetProgramFolder() + fileName;
}

// GetReference calls this before every load attempt, so a folder that an interrupted update left
// with files of two versions is put back before any of them is read.
void CVeskar5Doc::RecoverInterruptedUpdate() { CFileSetSwap::RecoverIfInterrupted(TheUtility().GetProgramFolder()); }

CCheckListFile* CVeskar5Doc::GetCheckList() { return GetReference(m_pCheckList, kCheckListName); }
CEditionFile* CVeskar5Doc::GetEdition() { return GetReference(m_pEdition, kEditionName); }
CFilterFile* CVeskar5Doc::GetFilter() { return GetReference(m_pFilter, kFilterName); }
CPackageFile* CVeskar5Doc::GetPackage() { return GetReference(m_pPackage, kPackageName); }
// The disk is checked only while no object is held. If the file exists but fails to load,
// GetReference still returns nullptr.
COsPriceFile* CVeskar5Doc::GetOsPrice() {
    // Optional: a folder without one is no failure, and leaves nothing in the activity log.
    if (!m_pOsPrice && !CUtility::IsFile(ProgramFile(kOsPriceName))) return nullptr;
    return GetReference(m_pOsPrice, kOsPriceName);
}
// These never read the disk: after a releaser, the next call gives a new, empty object.
CIptFile* CVeskar5Doc::GetIpt() { return GetWorking(m_pIpt); }
CTlsFile* CVeskar5Doc::GetTls() { return GetWorking(m_pTls); }
CRstFile* CVeskar5Doc::GetRst() { return GetWorking(m_pRst); }

// Resetting deletes the object, so any pointer an earlier getter handed out is left dangling from
// here on.
void CVeskar5Doc::ReleaseCheckList() { m_pCheckList.reset(); }
void CVeskar5Doc::ReleaseEdition() { m_pEdition.reset(); }
void CVeskar5Doc::ReleaseFilter() { m_pFilter.reset(); }
void CVeskar5Doc::ReleasePackage() { m_pPackage.reset(); }
void CVeskar5Doc::ReleaseOsPrice() { m_pOsPrice.reset(); }
void CVeskar5Doc::ReleaseIpt() { m_pIpt.reset(); }
void CVeskar5Doc::ReleaseTls() { m_pTls.reset(); }
void CVeskar5Doc::ReleaseRst() { m_pRst.reset(); }
