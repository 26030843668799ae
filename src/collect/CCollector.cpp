// SPDX-License-Identifier: Apache-2.0
#include "collect/CCollector.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "collect/CTlsFile.h"
#include "core/CFileBytes.h"
#include "core/CSingleTable.h"
#include "core/CUtility.h"

ECollectResult CCollector::Check(const CPackageFile* package, size_t fileCount) {
    if (!package) return ECollectResult::kNoPackage;
    if (fileCount == 0) return ECollectResult::kNothingToCollect;
    return ECollectResult::kSaved;
}

ECollectResult CCollector::Run(CTlsFile& tls, CPackageFile* package, const std::vector<std::string>& iptPaths,
                               const std::string& tlsPath, ICollectObserver& observer) {
    m_failed.clear();
    m_mergedByIdentity.clear();
    m_mergedBySize.clear();
    ECollectResult checked = Check(package, iptPaths.size());
    if (checked != ECollectResult::kSaved) return checked;

    const int files = static_cast<int>(iptPaths.size());
    int position = 0;
    observer.SetRange(files + 1);
    observer.SetPosition(position);

    tls.SetPackageFile(package);
    tls.GetHeaderTable()->AddRowText(CUtility::LoadText(CUtility::kIdsHeaderVersion), "\t");
    for (const std::string& path : iptPaths) {
        // The same PC merged twice would count its programs twice.
        if (std::string first = FindDuplicate(path); !first.empty()) {
            m_failed.push_back(path);
            if (observer.OnDuplicate(path, first) == ECollectAnswer::kStop) return ECollectResult::kStopped;
            observer.SetPosition(++position);
            continue;
        }
        if (tls.AddIPT(path) == 0) {
            m_failed.push_back(path);
            position = 0;
            observer.SetPosition(position);
            if (observer.OnFailure(path) == ECollectAnswer::kStop) return ECollectResult::kStopped;
        }
        observer.SetPosition(++position);
    }
    tls.OrderByVendor();
    // A failed save must not be announced as a created file: the caller reports it instead.
    bool saved = tls.Save(tlsPath);
    observer.SetPosition(++position);
    return saved ? ECollectResult::kSaved : ECollectResult::kSaveFailed;
}

namespace {

// How much of a file is hashed: its header and its PC's row, which tell nearly any two files of one
// size apart. Files alike in these are compared whole.
constexpr size_t kHeadBytes = 4096;

bool HashHead(const std::string& path, uint64_t& hash) {
    uint64_t size = 0;
    std::string error;
    const int fd = CUtility::OpenDataFile(path, size, error);
    if (fd < 0) return false;
    CFileBytes head;
    const bool read = head.Read(fd, 0, static_cast<size_t>(std::min<uint64_t>(size, kHeadBytes)));
    close(fd);
    if (read) hash = std::hash<std::string_view>{}(head.Bytes());
    return read;
}

bool ReadBytes(const std::string& path, std::string& bytes) {
    std::string error;
    return CUtility::ReadFileBytes(path, bytes, error, true);
}

} // namespace

std::string CCollector::FindDuplicate(const std::string& path) {
    struct stat st;
    // A file that cannot be found is left to the merge, which reports it.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // The same file by another name (a link, a path through "..") is the same device and inode.
    const std::pair<uint64_t, uint64_t> identity{st.st_dev, st.st_ino};
    if (auto it = m_mergedByIdentity.find(identity); it != m_mergedByIdentity.end()) return it->second;
    std::vector<SMergedFile>& sameSize = m_mergedBySize[static_cast<uint64_t>(st.st_size)];
    SMergedFile file{path};
    if (!sameSize.empty() && HashHead(path, file.hash)) {
        file.hashed = true;
        m_bytes.clear();
        for (SMergedFile& earlier : sameSize) {
            if (!earlier.hashed) earlier.hashed = HashHead(earlier.path, earlier.hash);
            if (!earlier.hashed || earlier.hash != file.hash) continue;
            if (m_bytes.empty() && !ReadBytes(path, m_bytes)) break;
            if (ReadBytes(earlier.path, m_earlierBytes) && m_earlierBytes == m_bytes) return earlier.path;
        }
    }
    m_mergedByIdentity.emplace(identity, path);
    sameSize.push_back(std::move(file));
    return {};
}

std::string CCollector::DuplicateMessage(const std::string& path, const std::string& firstPath) {
    return path + " 파일은 이미 취합한 " + firstPath + " 파일과 같아 취합하지 않습니다.";
}

std::string CCollector::FailureQuestion(const std::string& path) {
    return path + " 파일을 취합할 수 없습니다. 중지하시겠습니까?";
}

std::string CCollector::FailureMessage(const std::string& path) {
    return path + " 파일을 취합할 수 없습니다.";
}

std::string CCollector::CreatedMessage(const std::string& fileName) {
    return fileName + "가 생성되었습니다.";
}

std::string CCollector::SaveFailedMessage(const std::string& fileName) {
    return fileName + " 파일을 저장할 수 없습니다.";
}
