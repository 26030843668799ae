// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "collect/ICollectObserver.h"

class CPackageFile;
class CTlsFile;

enum class ECollectResult {
    kSaved,             // every file given was handled and the TLS file was written
    kNoPackage,         // no package file: nothing was done
    kNothingToCollect,  // no file given: nothing was done
    kStopped,           // a file failed and the answer was to stop: nothing was saved
    kSaveFailed,        // collected, but the TLS file could not be written
};

// One collection run: IPT files merged one at a time, in the order given, into a fresh TLS object,
// vendor entries moved to the front, the TLS file written. The caller owns the TLS object (the
// document's) and the package file, and shows the messages.
class CCollector {
public:
    static constexpr const char* kNoPackageMessage =
        "패키지 파일이 없습니다.\n패키지파일을 갱신해 주십시요(CTRL+U)";
    static constexpr const char* kNothingToCollectMessage = "취합할 대상이 없습니다.";

    // The checks made before the user is asked for a file name: kNoPackage, kNothingToCollect or kSaved
    // (meaning "go ahead").
    static ECollectResult Check(const CPackageFile* package, size_t fileCount);

    // Runs the collection into tls, which must be empty. Progress runs 0..files + 1: one step per file,
    // set back to 0 at a failure, and a last step for the save.
    ECollectResult Run(CTlsFile& tls, CPackageFile* package, const std::vector<std::string>& iptPaths,
                       const std::string& tlsPath, ICollectObserver& observer);

    // The files that could not be merged in the last run, in order (duplicates among them).
    const std::vector<std::string>& GetFailedFiles() const { return m_failed; }

    // "%s 파일을 취합할 수 없습니다. 중지하시겠습니까?"
    static std::string FailureQuestion(const std::string& path);
    // "%s 파일을 취합할 수 없습니다."
    static std::string FailureMessage(const std::string& path);
    // "%s가 생성되었습니다."
    static std::string CreatedMessage(const std::string& fileName);
    // The TLS file could not be written; the reason is in the activity log.
    static std::string SaveFailedMessage(const std::string& fileName);
    // "%s 파일은 이미 취합한 %s 파일과 같아 취합하지 않습니다."
    static std::string DuplicateMessage(const std::string& path, const std::string& firstPath);

private:
    // The earlier file of this run that path repeats (the same file by another name, or the same
    // bytes), or empty; otherwise path is remembered as merged.
    std::string FindDuplicate(const std::string& path);

    struct SMergedFile {
        std::string path;
        bool hashed = false;
        uint64_t hash = 0; // of its first bytes
    };
    std::vector<std::string> m_failed;
    // By device and inode.
    std::map<std::pair<uint64_t, uint64_t>, std::string> m_mergedByIdentity;
    // By size: only files of equal size are looked into.
    std::unordered_map<uint64_t, std::vector<SMergedFile>> m_mergedBySize;
    // The whole bytes of the file looked at and of an earlier one, when their first bytes are alike.
    std::string m_bytes, m_earlierBytes;
};
