// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>

#include "collect/CTlsFile.h"
#include "refdata/CCheckListFile.h"
#include "refdata/CEditionFile.h"
#include "refdata/CFilterFile.h"
#include "refdata/COsPriceFile.h"
#include "refdata/CPackageFile.h"
#include "refdata/IReferenceFiles.h"
#include "result/CRstFile.h"
#include "scan/CIptFile.h"

// The one owner of every file object: the reference files and the current working files.
//
// A reference file is created and loaded from the program folder on first request. When the load fails
// the object is dropped and nothing is remembered, so the next request tries the disk again: a file that
// is placed (or replaced by the update) later is picked up without a restart. A releaser deletes the
// object; the next getter makes a fresh one.
//
// The getters take no lock. Whoever hands an object to another thread keeps the main thread away from
// the document meanwhile (the scan and the update wait in a modal dialog).
class CVeskar5Doc : public IReferenceFiles {
public:
    CVeskar5Doc();
    ~CVeskar5Doc() override;
    CVeskar5Doc(const CVeskar5Doc&) = delete;
    CVeskar5Doc& operator=(const CVeskar5Doc&) = delete;

    CCheckListFile* GetCheckList() override;
    CEditionFile* GetEdition();
    CFilterFile* GetFilter() override;
    CPackageFile* GetPackage() override;
    // Optional: nullptr when the program folder has none (the built-in prices serve).
    COsPriceFile* GetOsPrice() override;
    void ReleaseCheckList() override;
    void ReleaseEdition();
    void ReleaseFilter() override;
    void ReleasePackage() override;
    void ReleaseOsPrice() override;
    // The working files: created empty on first request, never loaded here (the caller loads or fills
    // them). A releaser discards the current one, before another file of the kind is opened.
    CIptFile* GetIpt();
    CTlsFile* GetTls();
    CRstFile* GetRst();
    // The working files as they are, without making one: nullptr when there is none.
    CIptFile* PeekIpt() const { return m_pIpt.get(); }
    CTlsFile* PeekTls() const { return m_pTls.get(); }
    CRstFile* PeekRst() const { return m_pRst.get(); }
    // Takes a file loaded elsewhere as the current one of its kind, in place of the previous one.
    void SetIpt(std::unique_ptr<CIptFile> ipt) { m_pIpt = std::move(ipt); }
    void SetTls(std::unique_ptr<CTlsFile> tls) { m_pTls = std::move(tls); }
    void SetRst(std::unique_ptr<CRstFile> rst) { m_pRst = std::move(rst); }
    void ReleaseIpt();
    void ReleaseTls();
    void ReleaseRst();

    // The file names of the reference files in the program folder.
    static constexpr const char* kCheckListName = "checklist.dat";
    static constexpr const char* kEditionName = "edition.dat";
    static constexpr const char* kFilterName = "filter.dat";
    static constexpr const char* kPackageName = "package.dat";
    static constexpr const char* kOsPriceName = "osprice.dat";

private:
    template <class T>
    static T* GetReference(std::unique_ptr<T>& field, const char* fileName) {
        if (field) return field.get();
        RecoverInterruptedUpdate();
        auto file = std::make_unique<T>();
        if (!file->Load(ProgramFile(fileName))) return nullptr;
        field = std::move(file);
        return field.get();
    }
    template <class T>
    static T* GetWorking(std::unique_ptr<T>& field) {
        if (!field) field = std::make_unique<T>();
        return field.get();
    }
    static std::string ProgramFile(const char* fileName);
    // An update killed while it put its files in place left files of two versions: the previous set is
    // put back before any is loaded (see CFileSetSwap).
    static void RecoverInterruptedUpdate();

    std::unique_ptr<CCheckListFile> m_pCheckList;
    std::unique_ptr<CEditionFile> m_pEdition;
    std::unique_ptr<CFilterFile> m_pFilter;
    std::unique_ptr<CPackageFile> m_pPackage;
    std::unique_ptr<COsPriceFile> m_pOsPrice;
    std::unique_ptr<CIptFile> m_pIpt;
    std::unique_ptr<CTlsFile> m_pTls;
    std::unique_ptr<CRstFile> m_pRst;
};
