// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/CDownloader.h"
#include "refdata/CMinisign.h"
#include "refdata/CRefdataManifest.h"

class CFileSetSwap;
class CReferenceFile;
class IReferenceFiles;

// What an update tells its caller as it goes; called on the thread that runs the update.
class IUpdateObserver {
public:
    virtual ~IUpdateObserver() = default;
    // 1 when the update starts, 2 after the checklist, 3 after the package file, 4 at the end.
    virtual void OnProgress(int /*position*/) {}
    // The whole report so far, after each file.
    virtual void OnReport(const std::string& /*report*/) {}
    // A download begins ("checklist.dat", ...).
    virtual void OnDownload(const std::string& /*fileName*/) {}
    // Why a file was not replaced (fileName empty: the whole update could not run).
    virtual void OnFailure(const std::string& /*fileName*/, const std::string& /*reason*/) {}
};

// Brings checklist.dat, package.dat and filter.dat of the program folder up to the update server's
// versions, and osprice.dat where the server has one. The server holds "ver.dat" (first line: the
// versions separated by "|", a fourth for osprice.dat when it serves one) and the files under their own
// names, all below one base URL.
//
// All or nothing: every flagged file is downloaded to a private temporary and must load (with rows)
// before any replaces its N.dat, and then all are put in place together (CFileSetSwap), the previous
// ones kept as N.bak. The publisher signs the set: the server's "refdata.sums" (every file's size and
// SHA-256, and a serial that grows with each publication) must carry a good minisign signature
// ("refdata.sums.minisig") of a trusted key, a serial not below the installed set's, and list every file
// downloaded (ver.dat included) as it came; the manifest is kept beside the files, in the same swap. Only
// "UpdateRequireSignature=0" lets a server without a manifest through. A failed or interrupted update leaves
// the set it found; two updates at once take turns (the second waits a moment for the first, then is
// refused).
class CRefdataUpdate {
public:
    // kOsPrice is optional: fetched only when ver.dat names a version for it.
    enum EFile { kCheckList, kPackage, kFilter, kOsPrice, kFileCount };
    // The server's list of versions; fetched to a private temporary, never kept.
    static constexpr const char* kVersionName = "ver.dat";

    // What the user sees (the caller shows it as a message or prints it).
    static constexpr const char* kMsgNoConnection = "인터넷 연결 상태를 확인해 주세요.";
    static constexpr const char* kMsgVersionFileFailed = "업데이트 실패. 종료 후 다시 시도해 주세요";
    static constexpr const char* kMsgUpToDate = "업데이트 할 파일이 없습니다.";
    static constexpr const char* kMsgCannotStart =
        "체크리스트를 갱신 할 수 없습니다.\n프로그램 종료 후 다시 시도해 주십시요.";
    static constexpr const char* kMsgDownloading = "최신 파일을 다운로드 합니다.";
    static constexpr const char* kMsgFinished = "업데이트를 완료했습니다....";
    static constexpr const char* kLogCannotStart = "CHECKLIST UPDATE : THREAD NULL";
    static constexpr const char* kMsgUnsigned =
        "업데이트 서버의 파일에 서명이 없어 업데이트하지 않았습니다.\n관리자에게 문의해 주세요.";
    static constexpr const char* kMsgBadSignature =
        "업데이트 파일의 서명이 올바르지 않아 업데이트하지 않았습니다.\n관리자에게 문의해 주세요.";
    // What the publisher does about an unsigned server.
    static constexpr const char* kHowToSign =
        "publish a signed set (veskar refdata keygen, then veskar refdata publish PLAIN_DIR OUT_DIR --sign "
        "SECRET_KEY) and trust its public key (share/veskar/keys/*.pub or \"UpdatePublicKey\" in "
        "VskSetting.ini), or set \"UpdateRequireSignature=0\" there for a server that signs nothing";

    struct SVersionCheck {
        // kUnsigned: the server has no manifest or signature; kBadSignature: they, or ver.dat, fail the
        // checks.
        enum EResult { kDownloadFailed, kOpenFailed, kUpToDate, kUpdateNeeded, kUnsigned, kBadSignature };
        EResult result = kDownloadFailed;
        std::array<std::string, kFileCount> server; // as the server gave them (UTF-8)
        std::array<std::string, kFileCount> local;  // empty when the file cannot be loaded
        std::array<bool, kFileCount> flags{};       // the files to download
        std::string error;                          // why the check failed
        std::string signature;                      // how the server's set is signed, for the user
    };

    // The base URL to use: given (a --url) or else the setting "UpdateUrl", checked, with a closing "/"
    // added. FALSE with the reason when it is no URL the update can use.
    static bool ResolveBaseUrl(const std::string& given, std::string& baseUrl, std::string& error);
    // The server's version is newer: compared byte by byte in the file's encoding (CP949).
    static bool IsNewer(const std::string& server, const std::string& local);
    // "checklist.dat", "package.dat", "filter.dat", "osprice.dat".
    static std::string FileName(EFile file);
    // Every name the update writes in the folder (the files and ver.dat): what a killed run may leave.
    static std::vector<std::string> AllNames();
    // The publisher keys the update trusts: <prefix>/share/veskar/keys/*.pub beside the program, and
    // "UpdatePublicKey". A key that cannot be read is left out, with a log line.
    static std::vector<CMinisign::SPublicKey> TrustedKeys();
    // An empty object of the file's class, to load a file of that kind from any path.
    static std::unique_ptr<CReferenceFile> MakeFile(EFile file);

    // folder is the program folder, ending in "/". The download's total timeout comes from the setting.
    CRefdataUpdate(IReferenceFiles& files, std::string baseUrl, std::string folder);

    CDownloader& Downloader() { return m_downloader; }
    // Ends a download under way; the files not reached yet are left as they are.
    void SetStopFlag(const std::atomic<bool>* stop) { m_downloader.SetStopFlag(stop); }

    // Fetches ver.dat and compares it with the loaded files' versions. Logs its failures.
    SVersionCheck CheckVersions();
    // A server whose files are being replaced (a publish under way) may serve some new and some old
    // files: each file downloaded must be of the version ver.dat named. CheckVersions sets them; an
    // update run by another object than the one that checked is given them here.
    void ExpectVersions(const std::array<std::string, kFileCount>& server) { m_expected = server; }
    // Downloads and checks every flagged file, then puts all in place together. TRUE when every
    // flagged file was replaced; FALSE when none was.
    bool Run(const std::array<bool, kFileCount>& flags, IUpdateObserver* observer = nullptr);
    // The report of the last Run, lines ending "\r\n".
    const std::string& Report() const { return m_report; }

private:
    // Fetches and checks the manifest and its signature (under the set's lock). kUpdateNeeded when they
    // are good (m_bSigned) or absent and allowed; otherwise kUnsigned or kBadSignature with the reason.
    SVersionCheck::EResult FetchManifest(std::string& state, std::string& error);
    // Downloads the server's file name through a private temporary into bytes.
    bool FetchToMemory(const std::string& name, std::string& bytes, std::string& error);
    // ver.dat fetched to a private temporary, read and checked (under the set's lock): kUpdateNeeded
    // when server holds its versions.
    SVersionCheck::EResult FetchVersions(std::array<std::string, kFileCount>& server, std::string& error);
    // Downloads one file to a temporary of swap and loads it from there; it must be of version, when
    // one is given. FALSE with the reason.
    bool Stage(EFile file, const std::string& version, CFileSetSwap& swap, IUpdateObserver* observer,
               std::string& error);
    // After the swap: the report's lines for a file put in place (its rows newer than oldLastId).
    void ReportReplaced(EFile file, int oldLastId);
    void ReportFailed(EFile file, const std::string& reason, IUpdateObserver* observer);
    // Files a version of this program before the private temporaries left under fixed names.
    void RemoveOldLeftovers() const;
    CReferenceFile* Get(EFile file);
    void Release(EFile file);
    std::string Path(EFile file, const char* extension) const;

    IReferenceFiles& m_files;
    std::string m_baseUrl;
    std::string m_folder;
    CDownloader m_downloader;
    std::string m_report;
    std::array<std::string, kFileCount> m_expected; // what ver.dat named; empty: not known
    CRefdataManifest m_manifest;
    std::string m_manifestBytes;
    bool m_bSigned = false;     // m_manifest holds the checked manifest
    std::string m_versionBytes; // ver.dat as fetched
};
