// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/CVersionInfo.h"
#include "scan/CFolderLister.h"

class CCheckListFile;
class CEditionFile;
class CFilterFile;
class CIptFile;
class COsPriceFile;
class IFilterSource;
class IRegistry;
class IScanTarget;
class ISearchObserver;

// Finds the software installed on a scan target and records it in an IPT object: the operating-system
// row, one "#SWLIST" row per checklist product found on the fixed drives (refined by the edition file),
// and one "#KEYLIST" row per App Paths program that is neither known already nor filtered out. With the
// installed-programs lists on, the registry's Uninstall entries that Apps & Features shows follow: a
// checklist product by its entry's key becomes a "#SWLIST" row, any other program not yet known a
// "#KEYLIST" row, as App Paths programs do.
//
// The scan runs on its own worker thread (Start) or on the caller's (Run). It writes only "#SWLIST" and
// "#KEYLIST" of the IPT object, which nobody else may touch until it has ended. Clearing m_bRun (Stop)
// ends it at the next folder entry or App Paths entry; the observer's OnEnd then says 2 instead of 1.
class CSearchThread {
public:
    static constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    static constexpr const char* kRegistryPhaseText = "레지스트리를 점검중입니다...";
    static constexpr const char* kInstalledPhaseText = "설치 프로그램 목록을 점검중입니다...";
    static constexpr int kCompleted = 1;
    static constexpr int kStopped = 2;

    // What one scan went through, for the summary and the benchmark.
    struct SStats {
        uint64_t entries = 0;      // files and folders met by the walk
        uint64_t executables = 0;  // ".exe" files among them
        uint64_t versionReads = 0; // version resources loaded
        uint64_t bytesRead = 0;    // bytes the version reader read from executables
        uint64_t appPaths = 0;     // App Paths entries read
        uint64_t installed = 0;    // shown entries of the installed-programs lists read
        uint64_t userHives = 0;    // users' registries read for them
    };

    // The edition file and the filter source may be absent (no refinement, no filtering). Nothing is
    // owned; every object must outlive the scan.
    CSearchThread(const IScanTarget& target, CIptFile& ipt, const CCheckListFile& checkList,
                  const CEditionFile* edition, IFilterSource* filters, bool detailSearch);
    // Stops a running worker and waits for it.
    ~CSearchThread();
    CSearchThread(const CSearchThread&) = delete;
    CSearchThread& operator=(const CSearchThread&) = delete;

    // Attach before Start or Run; without one nothing is reported.
    void SetObserver(ISearchObserver* observer) { m_pObserver = observer; }
    // Another folder lister for the walk (tests give entries attributes a Linux file system lacks).
    void SetFolderLister(CFolderLister& lister) { m_pLister = &lister; }
    // Also read the installed-programs lists (the "InstalledSearch" setting); off by default.
    void SetInstalledSearch(bool on) { m_bInstalledSearch = on; }
    // The prices of operating-system editions (osprice.dat); without one the built-in prices serve.
    void SetOsPrices(const COsPriceFile* prices) { m_pOsPrices = prices; }

    // Runs the scan on a worker thread. FALSE when a scan was started already.
    bool Start();
    // Asks the scan to end; safe from any thread and from a signal handler.
    void Stop() { m_bRun.store(false); }
    // Waits for the worker; answers 1 (ran to the end) or 2 (stopped), 0 when none was started.
    int Wait();
    // The whole scan on the calling thread; calls OnEnd once and answers what it said.
    int Run();

    // The steps the scan will report, for sizing a progress bar: the entries directly in each drive root
    // (compressed and temporary ones left out, as the walk leaves them out) and the App Paths entries.
    int CountSteps() const;

    const SStats& GetStats() const { return m_stats; }

    std::atomic<bool> m_bRun{true};

private:
    void AddOsRow();
    void ScanDrive(const std::string& hostRoot);
    void ScanFolder(const std::string& hostFolder, bool isDriveRoot);
    void ScanExe(const std::string& hostFolder, const std::string& name);
    // The checklist row for a candidate's version values, major version first; -1 when none.
    int MatchProduct(const std::string& company, const std::string& product, const std::string& version,
                     const std::string& originalFile) const;
    // storedFolder: the PATH to record when it is not the host folder's own (empty hostFolder: no edition).
    void RecordProduct(int checkRow, const std::string& hostFolder, const std::string* storedFolder = nullptr);

    void ScanRegistry();
    void ScanAppPath(const std::string& name, const CFilterFile* filter);
    // COMPANY, PRODUCT, major VERSION, ORIGINAL_FILE joined by tabs; empty without version information.
    std::string MakeVersionKey(const std::string& hostPath);
    bool IsKnown(const std::string& key, const CFilterFile* filter) const;

    void ScanInstalled();
    void ScanUninstallList(const IRegistry& registry, const char* key, const CFilterFile* filter,
                           std::unordered_set<std::string>& known);

    const IScanTarget& m_target;
    CIptFile& m_ipt;
    const CCheckListFile& m_checkList;
    const CEditionFile* m_pEdition;
    IFilterSource* m_pFilters;
    const COsPriceFile* m_pOsPrices = nullptr;
    ISearchObserver* m_pObserver = nullptr;
    bool m_bDetailSearch;
    bool m_bInstalledSearch = false;

    CVersionInfo m_VersionInfo;
    CFolderLister m_lister;
    CFolderLister* m_pLister = &m_lister;
    SStats m_stats;
    // Folders finished and seen under the drive-root entry being walked (OnFolderProgress).
    int m_foldersDone = 0;
    int m_foldersSeen = 0;
    std::thread m_worker;
    int m_result = 0;
};
