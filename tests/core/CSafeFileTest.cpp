// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CSafeFile.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A save of target killed half-way, in a child process, as kill -9 would leave it.
void KilledSave(const std::string& target) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CSafeFile file;
        if (file.Open(target)) file.Write("half");
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

} // namespace

// What a killed save left is removed by the next save of that target, or by a sweep of the folder;
// the temporary file of a save still running, other targets' files and things that only look like
// ours (a pipe, a link) are left alone.
TEST(SafeFile, TemporariesOfKilledSavesAreRemovedAndLiveOnesKept) {
    TempDir dir;
    const std::string target = dir / "a.rst";
    dir.Write("a.rst", "old");
    KilledSave(target);
    KilledSave(dir / "b.tls");
    ASSERT_EQ(Entries(dir.Path()).size(), 3u) << "the killed saves left their files";
    ASSERT_EQ(mkfifo((dir / ".a.rst.tmpPIPE00").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir / "a.rst").c_str(), (dir / ".a.rst.tmpLINK00").c_str()), 0);

    CSafeFile running;
    ASSERT_TRUE(running.Open(target));
    CSafeFile next;
    ASSERT_TRUE(next.Open(target));
    ASSERT_TRUE(next.Write("new"));
    ASSERT_TRUE(next.Commit());
    EXPECT_EQ(ReadFileBytes(target), "new");
    std::vector<std::string> left = Entries(dir.Path());
    // a.rst, the live save's file, b.tls's killed one, the pipe and the link.
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.rfind(".b.tls.tmp", 0) == 0; }),
              1);

    EXPECT_EQ(CSafeFile::RemoveStale(dir.Path()), 1); // b.tls's
    EXPECT_EQ(Entries(dir.Path()).size(), 4u);
    ASSERT_TRUE(running.Write("newer"));
    ASSERT_TRUE(running.Commit());
    EXPECT_EQ(ReadFileBytes(target), "newer");
    EXPECT_EQ(Entries(dir.Path()),
              (std::vector<std::string>{".a.rst.tmpLINK00", ".a.rst.tmpPIPE00", "a.rst"}));
}
