// SPDX-License-Identifier: Apache-2.0
#include "refdata/CRefdataUpdate.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/CHomeFolder.h"
#include "app/CSetting.h"
#include "core/CFileSetSwap.h"
#include "core/CKeepLogLines.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSafeFile.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "refdata/CCheckListFile.h"
#include "refdata/CFilterFile.h"
#include "refdata/COsPriceFile.h"
#include "refdata/CPackageFile.h"
#include "refdata/IReferenceFiles.h"

namespace {

// Per-file texts. baseName builds the file's name and paths, logName prefixes its log lines, and
// heading opens its report section when the file is replaced.
struct SUpdateTexts {
    const char* baseName;
    const char* logName;
    const char* failed; // the report's line for a file that was not replaced
    const char* heading;
};

// The table is indexed directly by the EFile value, so its rows must stay in the order of the
// enum: checklist, package, filter, osprice.
const SUpdateTexts& Texts(CRefdataUpdate::EFile file) {
    static const SUpdateTexts texts[] = {
        {"checklist", "CHECKLIST", "========= 체크리스트 갱신실패 =========\r\n", "=== 체크리스트 버젼 : "},
        {"package", "PACKAGE", "========= PACKAGE 갱신실패 =========\r\n", "=== PACKAGE 버젼 : "},
        {"filter", "FILTER", "========= FILTER 갱신실패 =========\r\n", "=== FILTER 버젼 : "},
        {"osprice", "OSPRICE", "========= OSPRICE 갱신실패 =========\r\n", "=== OSPRICE 버젼 : "},
    };
    return texts[file];
}

const char* const kClosingLine = "======================================\r\n";

// The list whose rows carry a DB_ID that grows with every new row; none for the filter file.
CMultiTable* IdList(CRefdataUpdate::EFile file, CReferenceFile* loaded) {
    // Only the checklist and package lists carry a growing DB_ID. For the other files the caller
    // reports no added rows.
    if (!loaded) return nullptr;
    if (file == CRefdataUpdate::kCheckList) return static_cast<CCheckListFile*>(loaded)->GetList();
    if (file == CRefdataUpdate::kPackage) return static_cast<CPackageFile*>(loaded)->GetPackages();
    return nullptr;
}

// This reads the DB_ID of the last row, which is the highest only while rows stay in growing DB_ID
// order. An empty or missing list gives -1, so every row of the new file counts as added.
int LastId(CMultiTable* list) {
    if (!list || list->GetCount() == 0) return -1;
    return CUtility::ToInt(list->GetCell(list->GetCount() - 1, "DB_ID"));
}

// The text before the first '\n', with every '\r' removed. Without a newline the whole text is
// used.
std::string FirstLine(const std::string& bytes) {
    std::string line = bytes.substr(0, bytes.find('\n'));
    std::erase(line, '\r');
    return line;
}

} // namespace

// CheckUrl runs before the slash is added. The trailing '/' lets callers append a file name
// directly, as in m_baseUrl + name.
bool CRefdataUpdate::ResolveBaseUrl(const std::string& given, std::string& baseUrl, std::string& error) {
    std::string url = given.empty() ? CSetting::UpdateUrl() : given;
    if (!CDownloader::CheckUrl(url, error)) return false;
    if (url.back() != '/') url += '/';
    baseUrl = url;
    return true;
}

// A plain byte-by-byte comparison, not a numeric one: "20240105" is newer than "20231231". Equal
// versions are not newer.
bool CRefdataUpdate::IsNewer(const std::string& server, const std::string& local) {
    // char_traits<char> compares as unsigned bytes, which is the byte order of the files.
    return Utf8ToCp949(server).compare(Utf8ToCp949(local)) > 0;
}

std::unique_ptr<CReferenceFile> CRefdataUpdate::MakeFile(EFile file) {
    switch (file) {
    case kCheckList: return std::make_unique<CCheckListFile>();
    case kPackage: return std::make_unique<CPackageFile>();
    case kOsPrice: return std::make_unique<COsPriceFile>();
    default: return std::make_unique<CFilterFile>();
    }
}

std::string CRefdataUpdate::FileName(EFile file) { return std::string(Texts(file).baseName) + ".dat"; }

// The total timeout is set once here and applies to every download this object makes.
CRefdataUpdate::CRefdataUpdate(IReferenceFiles& files, std::string baseUrl, std::string folder)
    : m_files(files), m_baseUrl(std::move(baseUrl)), m_folder(std::move(folder)) {
    m_downloader.SetTotalTimeout(CSetting::UpdateTimeout());
}

// m_folder is concatenated as it is, so it must end with a path separator.
std::string CRefdataUpdate::Path(EFile file, const char* extension) const {
    return m_folder + Texts(file).baseName + extension;
}

CReferenceFile* CRefdataUpdate::Get(EFile file) {
    switch (file) {
    case kCheckList: return m_files.GetCheckList();
    case kPackage: return m_files.GetPackage();
    case kOsPrice: return m_files.GetOsPrice();
    default: return m_files.GetFilter();
    }
}

void CRefdataUpdate::Release(EFile file) {
    switch (file) {
    case kCheckList: m_files.ReleaseCheckList(); break;
    case kPackage: m_files.ReleasePackage(); break;
    case kOsPrice: m_files.ReleaseOsPrice(); break;
    default: m_files.ReleaseFilter(); break;
    }
}

// The set of names locked by both CheckVersions and Run: the four data files, ver.dat, the
// manifest and its signature.
std::vector<std::string> CRefdataUpdate::AllNames() {
    std::vector<std::string> names;
    for (int f = 0; f < kFileCount; ++f) names.push_back(FileName(static_cast<EFile>(f)));
    names.push_back(kVersionName);
    names.push_back(CRefdataManifest::kName);
    names.push_back(CRefdataManifest::kSignatureName);
    return names;
}

// Errors from unlink are ignored; a missing file is the usual case. ver.dat is only ever fetched
// into memory, so any local copy is a leftover.
void CRefdataUpdate::RemoveOldLeftovers() const {
    for (int f = 0; f < kFileCount; ++f) unlink(Path(static_cast<EFile>(f), ".tmp").c_str());
    unlink((m_folder + kVersionName).c_str());
}

// The raw bytes stay in m_versionBytes so that CheckVersions can later check them against the
// signed manifest.
CRefdataUpdate::SVersionCheck::EResult CRefdataUpdate::FetchVersions(std::array<std::string, kFileCount>& server,
                                                                     std::string& error) {
    std::string& bytes = m_versionBytes;
    if (!FetchToMemory(kVersionName, bytes, error)) {
        LogWrite("VER DOWNLOAD FAIL");
        return SVersionCheck::kDownloadFailed;
    }
    std::vector<std::string> pieces;
    CUtility::Split(FirstLine(bytes), "|", pieces);
    // A version left out or empty (Split makes that "-") would read as "older than anything", and that
    // file would never update.
    size_t empty = 0;
    for (const std::string& piece : pieces) {
        const std::string version = CUtility::Trim(piece);
        empty += version.empty() || version == "-";
    }
    // The three files every server has, and the OS prices' version where the server has them.
    if (pieces.size() < kOsPrice || pieces.size() > kFileCount || empty > 0) {
        error = std::string(kVersionName) + " holds " + std::to_string(pieces.size() - empty) +
                " version(s), not the 3 of checklist|package|filter (and osprice)";
        LogWrite("VER File Open : " + error);
        return SVersionCheck::kOpenFailed;
    }
    // The versions are stored as UTF-8 for display. IsNewer converts them back to CP949 for
    // comparison.
    for (size_t f = 0; f < pieces.size(); ++f) server[f] = Cp949ToUtf8(pieces[f]);
    return SVersionCheck::kUpdateNeeded;
}

// The staged file is opened under the target's name only to get a temporary path. That path is
// never committed.
bool CRefdataUpdate::FetchToMemory(const std::string& name, std::string& bytes, std::string& error) {
    // A private temporary, never put in place: dropped on return (or by the next run after a kill).
    CSafeFile staged;
    if (!staged.Open(m_folder + name) || !m_downloader.Download(m_baseUrl + name, staged.TempPath(), error)) {
        // The staged file's own error, when there is one, takes priority over the downloader's.
        if (!staged.Error().empty()) error = staged.Error();
        return false;
    }
    return CUtility::ReadFileBytes(staged.TempPath(), bytes, error, true);
}

// The sources are the installed .pub files, sorted by path, and then the UpdatePublicKey setting
// as one extra pass (i == files.size()). The setting may be a path to a key file or the key's text
// itself. A source that cannot be read or parsed is logged and skipped, so one bad key does not
// hide the others.
std::vector<CMinisign::SPublicKey> CRefdataUpdate::TrustedKeys() {
    std::vector<CMinisign::SPublicKey> keys;
    std::vector<std::string> files;
    std::error_code ec;
    const std::string installed = CHomeFolder::InstalledKeys(CUtility().GetProgramFolder());
    // The error_code form gives no entries for a missing folder instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(installed, ec)) {
        if (entry.path().extension() == ".pub") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    const std::string setting = CSetting::UpdatePublicKey();
    for (size_t i = 0; i <= files.size(); ++i) {
        std::string text, error;
        std::string source = i < files.size() ? files[i] : setting;
        if (source.empty()) continue;
        if (i < files.size() || CUtility::IsFile(source)) {
            if (!CUtility::ReadFileBytes(source, text, error, true)) {
                LogWrite("UPDATE KEY : " + source + " : " + error);
                continue;
            }
        } else {
            text = source;
            source = "UpdatePublicKey";
        }
        CMinisign::SPublicKey key;
        if (CMinisign::ParsePublicKey(text, key, error)) {
            keys.push_back(key);
        } else {
            LogWrite("UPDATE KEY : " + source + " : " + error);
        }
    }
    return keys;
}

CRefdataUpdate::SVersionCheck::EResult CRefdataUpdate::FetchManifest(std::string& state, std::string& error) {
    m_bSigned = false;
    m_manifestBytes.clear();
    std::string signature, why;
    // Both the manifest and its signature must download; if either fails, the set counts as
    // unsigned. With m_bSigned left false, the later manifest checks of ver.dat and of each file
    // are skipped.
    const bool fetched = FetchToMemory(CRefdataManifest::kName, m_manifestBytes, why) &&
                         FetchToMemory(CRefdataManifest::kSignatureName, signature, why);
    if (!fetched) {
        if (!CSetting::UpdateRequireSignature()) {
            state = "none (unsigned updates allowed by UpdateRequireSignature=0)";
            LogWrite("UPDATE UNSIGNED : allowed by UpdateRequireSignature=0");
            return SVersionCheck::kUpdateNeeded;
        }
        state = "none";
        error = std::string("the server publishes no signed ") + CRefdataManifest::kName + " (" + why +
                "): nothing is taken from it; " + kHowToSign;
        LogWrite("UPDATE UNSIGNED : " + why);
        return SVersionCheck::kUnsigned;
    }
    std::string comment;
    const std::vector<CMinisign::SPublicKey> keys = TrustedKeys();
    // The checks go in turn: a key exists, the signature verifies, the manifest parses, and the
    // serial is not below the installed one. Each failure leaves its reason in why and ends as
    // "bad".
    if (keys.empty()) {
        why = "no trusted public key (share/veskar/keys/*.pub, \"UpdatePublicKey\" in VskSetting.ini)";
    } else if (!CMinisign::Verify(keys, m_manifestBytes, signature, comment, why)) {
        why = CRefdataManifest::kSignatureName + std::string(": ") + why;
    } else if (m_manifest.Parse(m_manifestBytes, why)) {
        CRefdataManifest installed;
        std::string text, ignored;
        // If there is no readable installed manifest, the rollback check is skipped. An equal
        // serial is accepted, so the same set may be fetched again.
        if (CUtility::ReadFileBytes(m_folder + CRefdataManifest::kName, text, ignored, true) &&
            installed.Parse(text, ignored) && m_manifest.Serial() < installed.Serial()) {
            why = "the server's set is older than the one installed (serial " +
                  std::to_string(m_manifest.Serial()) + ", installed " + std::to_string(installed.Serial()) +
                  "): an old set served again is refused";
        } else {
            m_bSigned = true;
            state = "good, serial " + std::to_string(m_manifest.Serial()) + " (" + comment + ")";
            return SVersionCheck::kUpdateNeeded;
        }
    }
    state = "bad";
    error = "signature check failed: " + why;
    LogWrite("UPDATE SIGNATURE : " + why);
    return SVersionCheck::kBadSignature;
}

CRefdataUpdate::SVersionCheck CRefdataUpdate::CheckVersions() {
    SVersionCheck check;
    // Under the set's lock: an update under way may be between its files.
    CFileSetSwap swap(m_folder);
    if (!swap.Begin(AllNames())) {
        check.error = swap.Error();
        LogWrite("VER File Open : " + check.error);
        check.result = SVersionCheck::kOpenFailed;
        return check;
    }
    RemoveOldLeftovers();
    std::string manifestError;
    const SVersionCheck::EResult signature = FetchManifest(check.signature, manifestError);
    // Without ver.dat the server is out of reach, whatever its manifest: say that first.
    check.result = FetchVersions(check.server, check.error);
    if (check.result == SVersionCheck::kDownloadFailed) return check;
    if (signature != SVersionCheck::kUpdateNeeded) {
        check.result = signature;
        check.error = manifestError;
        return check;
    }
    std::string why;
    // When signed, ver.dat's bytes must match its manifest entry before any of its versions are
    // trusted.
    if (m_bSigned && !m_manifest.Check(kVersionName, m_versionBytes, why)) {
        check.result = SVersionCheck::kBadSignature;
        check.error = std::string(kVersionName) + ": " + why;
        LogWrite("VER SIGNATURE : " + check.error);
        return check;
    }
    // A malformed ver.dat (kOpenFailed) is returned only after the signature checks have passed.
    if (check.result != SVersionCheck::kUpdateNeeded) return check;
    m_expected = check.server;
    for (int f = 0; f < kFileCount; ++f) {
        CReferenceFile* loaded = Get(static_cast<EFile>(f));
        check.local[f] = loaded ? loaded->GetVersion() : std::string();
        // An empty local version, from a file not loaded or one without a version, always asks for
        // an update.
        check.flags[f] = check.local[f].empty() || IsNewer(check.server[f], check.local[f]);
    }
    // The OS prices are fetched only from a server that has them.
    check.flags[kOsPrice] = check.flags[kOsPrice] && !check.server[kOsPrice].empty();
    bool any = false;
    for (bool flag : check.flags) any = any || flag;
    check.result = any ? SVersionCheck::kUpdateNeeded : SVersionCheck::kUpToDate;
    return check;
}

// flags chooses the files to replace. m_expected comes from the last CheckVersions call on this
// object; without that call it holds empty versions, and Stage then skips its version check.
bool CRefdataUpdate::Run(const std::array<bool, kFileCount>& flags, IUpdateObserver* observer) {
    m_report.clear();
    IUpdateObserver none;
    if (!observer) observer = &none;
    observer->OnProgress(1);
    CFileSetSwap swap(m_folder);
    if (!swap.Begin(AllNames())) {
        LogWrite("REPLACE : " + swap.Error());
        observer->OnFailure("", swap.Error());
        for (int f = 0; f < kFileCount; ++f) {
            // When the lock fails, nothing is downloaded and every flagged file is reported as
            // failed.
            if (flags[f]) m_report += Texts(static_cast<EFile>(f)).failed;
        }
        observer->OnReport(m_report);
        observer->OnProgress(4);
        return false;
    }
    RemoveOldLeftovers();
    std::array<std::string, kFileCount> failures;
    std::string setError;
    std::string state, manifestError;
    // Fetched again under this run's lock: the files are checked against the manifest of this moment.
    bool ok = FetchManifest(state, manifestError) == SVersionCheck::kUpdateNeeded;
    if (!ok) {
        observer->OnFailure("", manifestError);
        setError = "not replaced: the server's signed manifest was refused";
    }
    // Every file downloaded and loaded before any is put in place.
    std::array<int, kFileCount> oldLastIds{};
    // The loop stops at the first failure. Files after it are not staged and get setError or the
    // generic reason below.
    for (int f = 0; f < kFileCount && ok; ++f) {
        const auto file = static_cast<EFile>(f);
        if (flags[f]) {
            // The last DB_ID is taken before replacement, so ReportReplaced can list only the rows
            // the new file adds.
            oldLastIds[f] = LastId(IdList(file, Get(file)));
            if (!Stage(file, m_expected[f], swap, observer, failures[f])) ok = false;
        }
        // The steps stay 1 to 4 as observers know them: the optional last file shares the end's step.
        if (f + 2 < 4) observer->OnProgress(f + 2);
    }
    // The manifest moves with the set: its serial is the one a later update must not go below.
    if (ok && m_bSigned) {
        // The manifest is staged only for a signed set. An unsigned update leaves the installed
        // manifest, and with it the rollback serial, unchanged.
        CSafeFile* manifest = swap.Stage(CRefdataManifest::kName);
        if (!manifest || !manifest->Write(m_manifestBytes)) {
            ok = false;
            setError = manifest ? manifest->Error() : swap.Error();
            LogWrite("REPLACE : " + setError);
        }
    }
    // Commit puts the staged files in place. If it fails, no file is reported as replaced.
    if (ok && !swap.Commit()) {
        ok = false;
        setError = swap.Error();
        LogWrite("REPLACE : " + setError);
    }
    for (int f = 0; f < kFileCount; ++f) {
        const auto file = static_cast<EFile>(f);
        if (!flags[f]) continue;
        if (ok) {
            // The objects loaded before hold the previous files: the next request loads the new ones.
            Release(file);
            ReportReplaced(file, oldLastIds[f]);
        } else {
            // The reason shown follows this order: the file's own failure, then the set's error,
            // then the generic text.
            ReportFailed(file,
                         !failures[f].empty() ? failures[f]
                         : !setError.empty()  ? setError
                                              : "not replaced: another file of the update failed",
                         observer);
        }
        // OnReport receives the whole report so far after each flagged file.
        observer->OnReport(m_report);
    }
    observer->OnProgress(4);
    return ok;
}

// The steps run in order: take a staging slot, download into its temporary path, check the bytes
// against the manifest when signed, then try a load. On success the temporary file is left for
// Commit.
bool CRefdataUpdate::Stage(EFile file, const std::string& version, CFileSetSwap& swap, IUpdateObserver* observer,
                           std::string& error) {
    const SUpdateTexts& texts = Texts(file);
    const std::string name = FileName(file);
    observer->OnDownload(name);
    CSafeFile* staged = swap.Stage(name);
    if (!staged) {
        error = swap.Error();
        return false;
    }
    if (!m_downloader.Download(m_baseUrl + name, staged->TempPath(), error)) {
        LogWrite(std::string(texts.logName) + " DOWNLOAD FAIL");
        LogWrite("DOWNLOAD : " + name + " : " + error);
        error = "download failed: " + error;
        return false;
    }
    if (m_bSigned) {
        std::string bytes;
        if (!CUtility::ReadFileBytes(staged->TempPath(), bytes, error, true) ||
            !m_manifest.Check(name, bytes, error)) {
            LogWrite(std::string(texts.logName) + " SIGNATURE : " + name + " : " + error);
            return false;
        }
    }
    // The download must load (with rows) before it may replace anything; the log says why not.
    std::vector<std::string> why;
    {
        // For as long as keep lives, it holds the log lines written while the trial Load runs.
        // They are read only when the load fails.
        CKeepLogLines keep;
        const std::unique_ptr<CReferenceFile> loaded = MakeFile(file);
        if (loaded->Load(staged->TempPath())) {
            // An empty expected version accepts any file. Otherwise ver.dat saying 20240105 while
            // the file says 20240101 refuses the file.
            if (version.empty() || loaded->GetVersion() == version) return true;
            error = "the server's file is version " + loaded->GetVersion() + ", its " + kVersionName + " says " +
                    version + " (its files are being replaced?): try again later";
            LogWrite(std::string(texts.logName) + " VERSION : " + error);
            return false;
        }
        why = keep.Lines();
    }
    LogWrite(std::string(texts.logName) + " NULL");
    error = "the download does not load";
    // The kept lines are joined as "the download does not load: A; B". With no lines the text
    // stays as it is.
    for (const std::string& line : why) error += (&line == &why.front() ? ": " : "; ") + line;
    return false;
}

void CRefdataUpdate::ReportFailed(EFile file, const std::string& reason, IUpdateObserver* observer) {
    m_report += Texts(file).failed;
    observer->OnFailure(FileName(file), reason);
}

// Get runs after Release, so it reads the newly installed file. With oldLastId 120, the rows with
// DB_ID 121 and 122 are listed. Filter and OS price files get only the heading, with no closing
// line.
void CRefdataUpdate::ReportReplaced(EFile file, int oldLastId) {
    CReferenceFile* loaded = Get(file);
    if (!loaded) {
        m_report += Texts(file).failed;
        LogWrite(std::string(Texts(file).logName) + " NULL");
        return;
    }
    m_report += Texts(file).heading + loaded->GetVersion() + " ===\r\n";
    CMultiTable* list = IdList(file, loaded);
    if (!list) return;
    for (int row = 0; row < list->GetCount(); ++row) {
        if (CUtility::ToInt(list->GetCell(row, "DB_ID")) <= oldLastId) continue;
        if (file == kCheckList) {
            m_report += list->GetCell(row, "DISP_COMPANY") + " " + list->GetCell(row, "DISP_PRODUCT") + " " +
                        list->GetCell(row, "VERSION") + "\r\n";
        } else {
            m_report += list->GetCell(row, "COMPANY") + " " + list->GetCell(row, "PRODUCT") + "\r\n";
        }
    }
    m_report += kClosingLine;
}
