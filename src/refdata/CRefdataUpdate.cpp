// SPDX-License-Identifier: Apache-2.0
#include "refdata/CRefdataUpdate.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "app/CSetting.h"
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

struct SUpdateTexts {
    const char* baseName;
    const char* logName;
    const char* failed; // the report's line for a file that was not replaced
    const char* heading;
};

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
    if (!loaded) return nullptr;
    if (file == CRefdataUpdate::kCheckList) return static_cast<CCheckListFile*>(loaded)->GetList();
    if (file == CRefdataUpdate::kPackage) return static_cast<CPackageFile*>(loaded)->GetPackages();
    return nullptr;
}

int LastId(CMultiTable* list) {
    if (!list || list->GetCount() == 0) return -1;
    return CUtility::ToInt(list->GetCell(list->GetCount() - 1, "DB_ID"));
}

std::string FirstLine(const std::string& bytes) {
    std::string line = bytes.substr(0, bytes.find('\n'));
    std::erase(line, '\r');
    return line;
}

} // namespace

bool CRefdataUpdate::ResolveBaseUrl(const std::string& given, std::string& baseUrl, std::string& error) {
    std::string url = given.empty() ? CSetting::UpdateUrl() : given;
    if (!CDownloader::CheckUrl(url, error)) return false;
    if (url.back() != '/') url += '/';
    baseUrl = url;
    return true;
}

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

CRefdataUpdate::CRefdataUpdate(IReferenceFiles& files, std::string baseUrl, std::string folder)
    : m_files(files), m_baseUrl(std::move(baseUrl)), m_folder(std::move(folder)) {
    m_downloader.SetTotalTimeout(CSetting::UpdateTimeout());
}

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

CRefdataUpdate::SVersionCheck CRefdataUpdate::CheckVersions() {
    SVersionCheck check;
    const std::string localPath = m_folder + "ver.dat";
    if (!m_downloader.Download(m_baseUrl + "ver.dat", localPath, check.error)) {
        LogWrite("VER DOWNLOAD FAIL");
        check.result = SVersionCheck::kDownloadFailed;
        return check;
    }
    std::string bytes;
    const bool read = CUtility::ReadFileBytes(localPath, bytes, check.error, true);
    unlink(localPath.c_str());
    if (!read) {
        LogWrite("VER File Open : " + check.error);
        check.result = SVersionCheck::kOpenFailed;
        return check;
    }
    std::vector<std::string> pieces;
    CUtility::Split(FirstLine(bytes), "|", pieces);
    for (int f = 0; f < kFileCount; ++f) {
        if (f < static_cast<int>(pieces.size())) check.server[f] = Cp949ToUtf8(pieces[f]);
        CReferenceFile* loaded = Get(static_cast<EFile>(f));
        check.local[f] = loaded ? loaded->GetVersion() : std::string();
        check.flags[f] = check.local[f].empty() || IsNewer(check.server[f], check.local[f]);
    }
    // The OS prices are fetched only from a server that has them.
    check.flags[kOsPrice] = check.flags[kOsPrice] && !check.server[kOsPrice].empty();
    bool any = false;
    for (bool flag : check.flags) any = any || flag;
    check.result = any ? SVersionCheck::kUpdateNeeded : SVersionCheck::kUpToDate;
    return check;
}

bool CRefdataUpdate::Run(const std::array<bool, kFileCount>& flags, IUpdateObserver* observer) {
    m_report.clear();
    IUpdateObserver none;
    if (!observer) observer = &none;
    observer->OnProgress(1);
    bool ok = true;
    for (int f = 0; f < kFileCount; ++f) {
        if (flags[f]) {
            ok = UpdateOne(static_cast<EFile>(f), observer) && ok;
            observer->OnReport(m_report);
        }
        // The steps stay 1 to 4 as observers know them: the optional last file shares the end's step.
        if (f + 2 < 4) observer->OnProgress(f + 2);
    }
    observer->OnProgress(4);
    return ok;
}

bool CRefdataUpdate::UpdateOne(EFile file, IUpdateObserver* observer) {
    const SUpdateTexts& texts = Texts(file);
    const std::string tmpPath = Path(file, ".tmp");
    const std::string name = FileName(file);
    std::string error;
    observer->OnDownload(name);
    if (!m_downloader.Download(m_baseUrl + name, tmpPath, error)) {
        m_report += texts.failed;
        LogWrite(std::string(texts.logName) + " DOWNLOAD FAIL");
        LogWrite("DOWNLOAD : " + name + " : " + error);
        return false;
    }
    const int oldLastId = LastId(IdList(file, Get(file)));

    // The download must load before it may replace anything.
    auto notLoaded = [&] {
        unlink(tmpPath.c_str());
        m_report += texts.failed;
        LogWrite(std::string(texts.logName) + " NULL");
        return false;
    };
    if (!MakeFile(file)->Load(tmpPath)) return notLoaded();
    Release(file);
    if (!Swap(file, error)) {
        LogWrite("REPLACE : " + name + " : " + error);
        return notLoaded();
    }
    CReferenceFile* loaded = Get(file);
    if (!loaded) return notLoaded();
    m_report += texts.heading + loaded->GetVersion() + " ===\r\n";
    CMultiTable* list = IdList(file, loaded);
    if (!list) return true;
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
    return true;
}

// N.dat → N.bak as a second name (or a copy), then N.tmp renamed over N.dat: N.dat is never absent.
bool CRefdataUpdate::Swap(EFile file, std::string& error) const {
    const std::string datPath = Path(file, ".dat");
    const std::string bakPath = Path(file, ".bak");
    const std::string tmpPath = Path(file, ".tmp");
    if (access(datPath.c_str(), F_OK) == 0) {
        unlink(bakPath.c_str());
        if (link(datPath.c_str(), bakPath.c_str()) != 0) {
            std::string bytes;
            CSafeFile bak;
            if (!CUtility::ReadFileBytes(datPath, bytes, error, true)) return false;
            if (!bak.Open(bakPath) || !bak.Write(bytes) || !bak.Commit()) {
                error = bak.Error();
                return false;
            }
        }
    }
    if (rename(tmpPath.c_str(), datPath.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
