// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "core/CFileLock.h"
#include "core/CSafeFile.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Save(const std::string& path, const std::string& bytes, bool noReplace = false) {
    CSafeFile file;
    if (!file.Open(path)) return false;
    file.SetNoReplace(noReplace);
    return file.Write(bytes) && file.Commit();
}

}  // namespace

// What a second editor meets: a held file makes it wait, then refuses it; a file saved meanwhile (a new
// file under the name) is the one it gets once the first lets go, so it loads what was saved.
TEST(FileLock, ASecondEditorWaitsThenIsRefusedOrGetsTheSavedFile) {
    TempDir dir;
    const std::string path = dir.Write("a.rst", "one");

    CFileLock first;
    ASSERT_EQ(first.Lock(path, 0), CFileLock::kLocked);
    CFileLock second;
    const auto start = Clock::now();
    EXPECT_EQ(second.Lock(path, 150), CFileLock::kBusy);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150)) << "it waited";
    EXPECT_FALSE(second.IsLocked());

    // The first saves (a new file renamed over the name) and lets go while the second waits.
    auto waiting = std::async(std::launch::async, [&] { return second.Lock(path, 5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const CFileIdentity before = first.Identity();
    ASSERT_TRUE(Save(path, "two, saved"));
    first.Release();
    ASSERT_EQ(waiting.get(), CFileLock::kLocked);
    EXPECT_FALSE(second.Identity() == before);
    EXPECT_TRUE(second.Identity() == CFileIdentity::Of(path)) << "the lock is on the file saved";

    // The identity tells a file changed since it was read.
    const CFileIdentity loaded = CFileIdentity::Of(path);
    ASSERT_TRUE(Save(path, "three"));
    EXPECT_FALSE(loaded == CFileIdentity::Of(path));

    CFileLock missing;
    EXPECT_EQ(missing.Lock(dir / "none.rst", 1000), CFileLock::kFailed);
    EXPECT_FALSE(missing.Error().empty());
    EXPECT_FALSE(CFileIdentity::Of(dir / "none.rst").Exists());
}

// Creating without replacing: a file that is there, or that another save put there first, is never
// replaced; the save says why and leaves no temporary.
TEST(FileLock, ASaveThatMustNotReplaceRefusesAnExistingFile) {
    TempDir dir;
    const std::string path = dir / "new.tls";
    ASSERT_TRUE(Save(path, "first", true));
    CSafeFile second;
    ASSERT_TRUE(second.Open(path));
    second.SetNoReplace(true);
    ASSERT_TRUE(second.Write("second"));
    EXPECT_FALSE(second.Commit());
    EXPECT_TRUE(second.TargetExists());
    EXPECT_EQ(ReadFileBytes(path), "first");
    EXPECT_EQ(CSafeFile::RemoveStale(dir.Path()), 0) << "the refused save left nothing";
    EXPECT_TRUE(Save(path, "replaced")) << "a save that may replace does";
    EXPECT_EQ(ReadFileBytes(path), "replaced");
}
