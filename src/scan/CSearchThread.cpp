// SPDX-License-Identifier: Apache-2.0
#include "scan/CSearchThread.h"

#include "core/CControlText.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "platform/CEnvironment.h"
#include "platform/CFileSearch.h"
#include "platform/IRegistry.h"
#include "platform/IScanTarget.h"
#include "refdata/CCheckListFile.h"
#include "refdata/CEditionFile.h"
#include "refdata/CFilterFile.h"
#include "refdata/COsPriceFile.h"
#include "scan/CIptFile.h"
#include "scan/IFilterSource.h"
#include "scan/ISearchObserver.h"
#include "scan/CTargetFileProbe.h"
#include "scan/CUninstallList.h"

namespace {

// Reports nowhere: a scan without an observer.
class CQuietObserver : public ISearchObserver {
public:
    void OnFolder(const std::string&) override {}
    void OnFile(const std::string&) override {}
    void OnStep() override {}
    void OnEnd(int) override {}
};

// One shared instance serves every scan without an observer; it keeps no state.
CQuietObserver g_quiet;

std::string Join(const std::string& folder, const std::string& name) {
    // A "/" is added only when the folder lacks a trailing one. "/mnt/c/" + "x" gives "/mnt/c/x",
    // and an empty folder gives "/x".
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string JoinKey(const std::string& company, const std::string& product, const std::string& version,
                    const std::string& originalFile) {
    // This tab-joined form is the key that the checklist, the filter and the list comparisons all
    // use.
    return company + "\t" + product + "\t" + version + "\t" + originalFile;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // An empty prefix answers false, so an empty Windows or profile folder excludes no App Paths
    // value.
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

CSearchThread::CSearchThread(const IScanTarget& target, CIptFile& ipt, const CCheckListFile& checkList,
                             const CEditionFile* edition, IFilterSource* filters, bool detailSearch)
    : m_target(target), m_ipt(ipt), m_checkList(checkList), m_pEdition(edition), m_pFilters(filters),
      m_bDetailSearch(detailSearch) {
    // The walk and the version reads are both given the target's file access.
    m_lister.SetFiles(target.Files());
    m_VersionInfo.SetFiles(target.Files());
}

CSearchThread::~CSearchThread() {
    // The flag is cleared before joining, so a running worker ends at its next check instead of
    // finishing the whole scan.
    Stop();
    if (m_worker.joinable()) m_worker.join();
}

bool CSearchThread::Start() {
    // Start is refused while a worker is joinable, that is, until Wait or the destructor has
    // joined it.
    if (m_worker.joinable()) return false;
    m_worker = std::thread([this] { Run(); });
    return true;
}

int CSearchThread::Wait() {
    if (m_worker.joinable()) m_worker.join();
    // This is 0 when no scan ever ran, because m_result starts at 0.
    return m_result;
}

int CSearchThread::Run() {
    ISearchObserver& observer = m_pObserver ? *m_pObserver : g_quiet;
    // A Stop before Run skips every phase, but OnEnd still reports 2.
    if (m_bRun) {
        AddOsRow();
        for (const SDrive& drive : m_target.FixedDrives()) {
            if (!m_bRun) break;
            ScanDrive(drive.hostRoot);
        }
        if (m_bRun) ScanRegistry();
        if (m_bRun && m_bInstalledSearch) ScanInstalled();
    }
    // The result is read from the flag at the end, so a Stop arriving after the last phase still
    // reports 2.
    m_result = m_bRun ? kCompleted : kStopped;
    observer.OnEnd(m_result);
    return m_result;
}

int CSearchThread::CountSteps() const {
    int total = 0;
    std::vector<CFolderLister::SEntry> entries;
    for (const SDrive& drive : m_target.FixedDrives()) {
        // A drive whose root cannot be set or listed adds no steps. Each drive-root entry that is
        // neither compressed nor temporary counts one step, which is exactly where ScanFolder
        // calls OnStep.
        if (!m_pLister->SetDrive(drive.hostRoot) || !m_pLister->List(drive.hostRoot, true, entries)) continue;
        for (const CFolderLister::SEntry& entry : entries) total += !entry.compressed && !entry.temporary;
    }
    std::vector<std::string> names;
    const IRegistry* registry = m_target.Registry();
    // Each App Paths subkey counts one step, matching OnStep in ScanRegistry. The
    // installed-programs entries report no steps, so they are not counted.
    if (registry && registry->EnumSubkeys(kAppPathsKey, names)) total += static_cast<int>(names.size());
    return total;
}

void CSearchThread::AddOsRow() {
    // Cell by cell: an empty Windows folder (the live host has none) would otherwise be a trailing empty
    // field that the splitting rule drops, and the row would be refused.
    std::string osName = m_target.OsName();
    // The price is looked up before the dash substitution, so an empty name is looked up as empty.
    const std::string price = COsPriceFile::PriceOf(m_pOsPrices, osName);
    std::string windows = m_target.WindowsFolder();
    CUtility::DashIfEmpty(osName);
    CUtility::DashIfEmpty(windows);
    // The cells follow the "#SWLIST" layout RecordProduct writes: id "0", dashes for the checklist
    // columns, then vendor, name, price and folder in cells 6 to 9.
    m_ipt.GetSwTable()->AddRow(
        CStringArray{"0", "-", "-", "-", "-", "-", m_target.OsVendor(), osName, price, windows});
}

void CSearchThread::ScanDrive(const std::string& hostRoot) {
    // A drive whose root cannot be set is skipped whole.
    if (!m_pLister->SetDrive(hostRoot)) return;
    ScanFolder(hostRoot, true);
}

void CSearchThread::ScanFolder(const std::string& hostFolder, bool isDriveRoot) {
    if (!m_bRun) return;
    ISearchObserver& observer = m_pObserver ? *m_pObserver : g_quiet;
    // Every entry of a drive root advances the bar, so the root needs the attributes of all of them.
    std::vector<CFolderLister::SEntry> entries;
    if (!m_pLister->List(hostFolder, isDriveRoot, entries)) {
        if (!isDriveRoot) observer.OnFolderProgress(++m_foldersDone, m_foldersSeen); // unreadable: done
        return;
    }
    // This adds the subfolders the walk will enter, so the total seen grows as the walk descends.
    // A root entry holding 3 subfolders goes from 1 seen to 4, and done reaches 4 once all of them
    // are finished.
    if (!isDriveRoot) {
        for (const CFolderLister::SEntry& entry : entries) {
            m_foldersSeen += entry.isFolder && !entry.compressed && !entry.temporary;
        }
    }
    for (const CFolderLister::SEntry& entry : entries) {
        if (!m_bRun) return;
        // This counts every entry, including the compressed and temporary ones skipped next.
        ++m_stats.entries;
        if (entry.compressed || entry.temporary) continue;
        if (isDriveRoot && entry.isFolder) {
            // Said before the step, so that a bar never shows this entry whole before its walk begins.
            m_foldersSeen = 1;
            m_foldersDone = 0;
            observer.OnFolderProgress(0, 1);
        }
        // Only drive-root entries advance the bar, which keeps the count equal to CountSteps.
        if (isDriveRoot) observer.OnStep();
        if (entry.isFolder) {
            const std::string path = Join(hostFolder, entry.name);
            // A skipped folder is counted as done. At a drive root this gives 1 of 1; deeper down
            // it was already counted among those seen.
            if (m_target.IsSkippedFolder(path)) {
                observer.OnFolderProgress(++m_foldersDone, m_foldersSeen);
                continue;
            }
            // The observer is shown the path in the target's notation, while the recursion keeps
            // the host path.
            observer.OnFolder(m_target.StoredPath(path));
            ScanFolder(path, false);
        } else if (CFolderLister::IsExeName(entry.name)) {
            ScanExe(hostFolder, entry.name);
        }
    }
    // A folder counts as finished only after all its entries, including its subfolders' walks.
    if (!isDriveRoot) observer.OnFolderProgress(++m_foldersDone, m_foldersSeen);
}

void CSearchThread::ScanExe(const std::string& hostFolder, const std::string& name) {
    ++m_stats.executables;
    (m_pObserver ? *m_pObserver : g_quiet).OnFile(name);
    // Normal search reads version resources only of executables the checklist names; detailed search
    // reads every one and lets the version values speak for a renamed file.
    int listed = -2; // not asked yet
    if (!m_bDetailSearch) {
        listed = m_checkList.FindExeFile(name);
        // In normal search, an executable whose name the checklist does not list costs no version
        // read.
        if (listed < 0) return;
    }
    const bool loaded = m_VersionInfo.Load(Join(hostFolder, name));
    // The bytes are counted even when the load fails.
    m_stats.bytesRead += m_VersionInfo.BytesRead();
    if (!loaded) return;
    ++m_stats.versionReads;
    const std::string company = m_VersionInfo.GetCompanyName();
    const std::string product = m_VersionInfo.GetProductName();
    const std::string version = m_VersionInfo.GetProductVersion();
    const std::string originalFile = m_VersionInfo.GetOriginalFilename();
    m_VersionInfo.Free();
    if (m_bDetailSearch) {
        // With three or four values "-", the values cannot identify a renamed file, so the file
        // goes on only if the checklist lists its name. With only company and product "-", missing
        // is 2 and the match goes ahead.
        const int missing = (company == "-") + (product == "-") + (version == "-") + (originalFile == "-");
        if (missing >= 3 && m_checkList.FindExeFile(name) < 0) return;
    }
    const int row = MatchProduct(company, product, version, originalFile);
    if (row >= 0) RecordProduct(row, hostFolder);
}

int CSearchThread::MatchProduct(const std::string& company, const std::string& product, const std::string& version,
                                const std::string& originalFile) const {
    // A checklist row with only a major version covers every build of it, so that key comes first.
    const int row = m_checkList.FindProduct(JoinKey(company, product, CUtility::MajorVersion(version), originalFile));
    if (row >= 0) return row;
    return m_checkList.FindProduct(JoinKey(company, product, version, originalFile));
}

void CSearchThread::RecordProduct(int checkRow, const std::string& hostFolder, const std::string* storedFolder) {
    // checkRow must be a row of the checklist, as MatchProduct returns.
    const CStringArray& check = *m_checkList.GetList()->GetRow(checkRow);
    const std::string& dbId = check[CCheckListFile::kDbId];
    std::string dispProduct = check[CCheckListFile::kDispProduct];
    std::string price = check[CCheckListFile::kPrice];
    // Editions are probed in a host folder; without one, the checklist's display name and price
    // stand.
    if (m_pEdition && !hostFolder.empty()) {
        const ITargetFiles* files = m_target.Files();
        // A target with its own file access is probed through CTargetFileProbe; otherwise the
        // overload without a probe is used.
        const int edition = files ? m_pEdition->FindEdition(dbId, hostFolder, CTargetFileProbe(*files))
                                  : m_pEdition->FindEdition(dbId, hostFolder);
        if (edition >= 0) {
            const CStringArray& row = *m_pEdition->GetList()->GetRow(edition);
            // The edition name is appended after a space, and the edition's price replaces the
            // checklist price.
            dispProduct += " " + row[CEditionFile::kName];
            price = row[CEditionFile::kPrice];
        }
    }
    // One row per product, edition and price: further copies keep the path of the first one found.
    CMultiTable& sw = *m_ipt.GetSwTable();
    for (int i = 0; i < sw.GetCount(); ++i) {
        const CStringArray& row = *sw.GetRow(i);
        // Cells 0, 7 and 8 are the id, the display product and the price, as the AddRow below
        // places them.
        if (row[0] == dbId && row[7] == dispProduct && row[8] == price) return;
    }
    // A given stored folder (an uninstall entry's location) replaces mapping the host folder;
    // either way the control characters are replaced.
    std::string path = CControlText::Replace(storedFolder ? *storedFolder : m_target.StoredPath(hostFolder));
    // The dash keeps the last cell from being an empty trailing field that the row splitting
    // drops.
    CUtility::DashIfEmpty(path);
    sw.AddRow(CStringArray{dbId, check[CCheckListFile::kCompany], check[CCheckListFile::kProduct],
                           check[CCheckListFile::kVersion], check[CCheckListFile::kOriginalFile],
                           check[CCheckListFile::kExeFile], check[CCheckListFile::kDispCompany], dispProduct, price,
                           path});
}

void CSearchThread::ScanRegistry() {
    ISearchObserver& observer = m_pObserver ? *m_pObserver : g_quiet;
    observer.OnFolder(kRegistryPhaseText);
    const IRegistry* registry = m_target.Registry();
    std::vector<std::string> names;
    // When the registry, the key or its listing is missing, the phase is logged and skipped before
    // any filter is taken, so there is nothing to release.
    if (!registry || !registry->OpenKey(kAppPathsKey) || !registry->EnumSubkeys(kAppPathsKey, names)) {
        LogWrite("RegSearch");
        return;
    }
    // The filter is taken once for the whole phase and released after the loop, including when a
    // Stop breaks it.
    const CFilterFile* filter = m_pFilters ? m_pFilters->GetFilter() : nullptr;
    for (const std::string& name : names) {
        if (!m_bRun) break;
        observer.OnFile(name);
        observer.OnStep();
        ++m_stats.appPaths;
        ScanAppPath(name, filter);
    }
    if (m_pFilters) m_pFilters->ReleaseFilter();
}

void CSearchThread::ScanAppPath(const std::string& name, const CFilterFile* filter) {
    // The path as the registry spells it finds the file; what is stored of it loses its control characters.
    SRegValue raw;
    std::string value;
    // This reads the subkey's default value, the one with an empty name.
    if (!m_target.Registry()->ReadValue(std::string(kAppPathsKey) + "\\" + name, "", raw) ||
        !raw.GetRawString(value))
        return;
    // Quotes are removed before the first environment variable is expanded through the target's
    // own variables, so "%ProgramFiles%" takes the target's value.
    std::erase(value, '"');
    value = CEnvironment::ExpandFirst(
        value, [this](const std::string& name, std::string& text) { return m_target.GetEnv(name, text); });
    // Programs of the system itself are not licences to count.
    if (StartsWith(value, m_target.WindowsFolder()) || StartsWith(value, m_target.ProfileFolder())) return;

    CFileSearch::SFound found;
    if (!CFileSearch::FindFirst(m_target, value, found) || found.isFolder) return; // "." and ".." are folders
    CFolderLister::SEntry entry;
    // The same compressed and temporary rule as the walk applies here.
    if (!m_pLister->SetDrive(found.hostPath) || !m_pLister->Stat(found.hostPath, entry) || entry.isFolder ||
        entry.compressed || entry.temporary)
        return;
    // The folder as the value spells it, as a file search hands back only the name it found.
    const size_t cut = value.find_last_of('\\');
    const std::string storedFolder = cut == std::string::npos ? std::string() : value.substr(0, cut);

    const std::string key = MakeVersionKey(found.hostPath);
    // An empty key means there was no version information or all four values were "-". A known key
    // is one that is filtered out or already in "#SWLIST" or "#KEYLIST".
    if (key.empty() || IsKnown(key, filter)) return;
    // Four cells from the key plus the file name and the folder make six, the layout
    // ScanUninstallList also writes.
    CStringArray row = CUtility::Split(key, "\t");
    row.push_back(CControlText::Replace(found.name));
    row.push_back(CControlText::Replace(storedFolder));
    CUtility::DashIfEmpty(row.back());
    m_ipt.GetKeyTable()->AddRow(row);
}

std::string CSearchThread::MakeVersionKey(const std::string& hostPath) {
    const bool loaded = m_VersionInfo.Load(hostPath);
    m_stats.bytesRead += m_VersionInfo.BytesRead();
    if (!loaded) return {};
    ++m_stats.versionReads;
    std::string key =
        JoinKey(m_VersionInfo.GetCompanyName(), m_VersionInfo.GetProductName(),
                CUtility::MajorVersion(m_VersionInfo.GetProductVersion()), m_VersionInfo.GetOriginalFilename());
    m_VersionInfo.Free();
    // A key with all four values "-" is treated the same as no version information.
    return key == "-\t-\t-\t-" ? std::string() : key;
}

bool CSearchThread::IsKnown(const std::string& key, const CFilterFile* filter) const {
    // The filter is searched with the key as it is, while both tables are compared lower-cased.
    if (filter && filter->FindFilter(key) >= 0) return true;
    const std::string lower = AsciiLower(key);
    const CMultiTable& sw = *m_ipt.GetSwTable();
    for (int i = 0; i < sw.GetCount(); ++i) {
        const CStringArray& row = *sw.GetRow(i);
        // "#SWLIST" holds its key in cells 1 to 4, and "#KEYLIST" below holds it in cells 0 to 3.
        if (AsciiLower(JoinKey(row[1], row[2], row[3], row[4])) == lower) return true;
    }
    const CMultiTable& keys = *m_ipt.GetKeyTable();
    for (int i = 0; i < keys.GetCount(); ++i) {
        const CStringArray& row = *keys.GetRow(i);
        if (AsciiLower(JoinKey(row[0], row[1], row[2], row[3])) == lower) return true;
    }
    return false;
}

void CSearchThread::ScanInstalled() {
    (m_pObserver ? *m_pObserver : g_quiet).OnFolder(kInstalledPhaseText);
    const CFilterFile* filter = m_pFilters ? m_pFilters->GetFilter() : nullptr;
    // The rows known so far, by lower-cased key: thousands of entries must not each search the lists.
    std::unordered_set<std::string> known;
    const CMultiTable& sw = *m_ipt.GetSwTable();
    for (int i = 0; i < sw.GetCount(); ++i) {
        const CStringArray& row = *sw.GetRow(i);
        known.insert(AsciiLower(JoinKey(row[1], row[2], row[3], row[4])));
    }
    const CMultiTable& keys = *m_ipt.GetKeyTable();
    for (int i = 0; i < keys.GetCount(); ++i) {
        const CStringArray& row = *keys.GetRow(i);
        known.insert(AsciiLower(JoinKey(row[0], row[1], row[2], row[3])));
    }
    // Both the 64-bit and the 32-bit machine lists are read. Without a machine registry both are
    // skipped, but the user hives are still read.
    if (const IRegistry* machine = m_target.Registry()) {
        ScanUninstallList(*machine, CUninstallList::kMachineKey, filter, known);
        ScanUninstallList(*machine, CUninstallList::kMachine32Key, filter, known);
    }
    for (const std::string& hive : m_target.UserHives()) {
        if (!m_bRun) break;
        std::string error;
        // Each opened hive is owned by the unique_ptr and released at the end of its iteration.
        const std::unique_ptr<IRegistry> user = m_target.OpenUserHive(hive, error);
        if (!user) {
            // One user's unreadable registry costs that user's list, not the scan.
            LogWrite("INSTALLED LIST HIVE FAIL : " + error);
            continue;
        }
        ++m_stats.userHives;
        ScanUninstallList(*user, CUninstallList::kUserKey, filter, known);
    }
    if (m_pFilters) m_pFilters->ReleaseFilter();
}

void CSearchThread::ScanUninstallList(const IRegistry& registry, const char* key, const CFilterFile* filter,
                                      std::unordered_set<std::string>& known) {
    ISearchObserver& observer = m_pObserver ? *m_pObserver : g_quiet;
    CUninstallList::Read(registry, key, [&](const std::string& subkey, const CUninstallList::SEntry& entry) {
        // Answering false ends the registry walk for this list.
        if (!m_bRun) return false;
        observer.OnFile(subkey);
        ++m_stats.installed;
        std::string company = entry.company, product = entry.product, version = entry.version;
        std::string location = entry.location, exeFile = entry.exeFile;
        // Empty fields become "-" before any key is built, so checklist and filter keys see the
        // same dash the other rows use.
        for (std::string* cell : {&company, &product, &version, &location, &exeFile}) CUtility::DashIfEmpty(*cell);
        const std::string major = CUtility::MajorVersion(version);
        // The original file is always "-", because uninstall entries carry none.
        const std::string entryKey = JoinKey(company, product, major, "-");
        // An entry the checklist names by its own key is a product found, wherever its files are.
        if (const int row = MatchProduct(company, product, version, "-"); row >= 0) {
            std::string hostFolder;
            // A location that cannot be mapped to the host gives no edition refinement, but the
            // location is still recorded as written.
            if (location == "-" || !m_target.HostPath(location, hostFolder)) hostFolder.clear();
            RecordProduct(row, hostFolder, &location);
            // This marks the key known, so a later entry with the same key adds no "#KEYLIST" row.
            known.insert(AsciiLower(entryKey));
            return true;
        }
        // An insert that answers false means the key is already known, so the same program in the
        // machine, 32-bit and user lists yields one row.
        if ((filter && filter->FindFilter(entryKey) >= 0) || !known.insert(AsciiLower(entryKey)).second) return true;
        // The exe file name takes the place of the found file name in the six-cell "#KEYLIST"
        // layout.
        m_ipt.GetKeyTable()->AddRow(CStringArray{company, product, major, "-", exeFile, location});
        return true;
    });
}
