// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <fcntl.h>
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

// Writes past the cache go in whole disk blocks from the buffer, the tail through the cache at the
// end: the file holds exactly what was written, in any sizes of pieces, and a copy from another file
// in the middle (which goes back to the cache) keeps its place.
TEST(SafeFile, WritesPastTheCacheHoldEveryByteInOrder) {
    TempDir dir;
    std::string source(3 * 1024 * 1024 + 777, '\0');
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    dir.Write("source", source);
    const int sourceFd = open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(sourceFd, 0);
    // Piece sizes, a copy of the source's bytes [offset, offset + length) after the pieces.
    struct SCase {
        std::vector<size_t> pieces;
        size_t copyOffset = 0, copyLength = 0;
    };
    const SCase cases[] = {
        {{}},
        {{1}},
        {{4095}, 0, 0},
        {{4096}},
        {{4097}},
        {{(1 << 20) - 1, 2}},
        {{1 << 20}},
        {{7, 300000, 1 << 20, 65536, 5}},
        {{3 * 1024 * 1024 + 777}},
        {{5000}, 4096, 10000},
        {{1 << 20, 100}, 1, (1 << 20) + 3},
    };
    for (const SCase& c : cases) {
        const std::string target = dir / "page.html";
        CSafeFile file;
        ASSERT_TRUE(file.Open(target));
        file.BypassCache();
        std::string expected;
        size_t at = 0;
        for (size_t piece : c.pieces) {
            const std::string_view bytes = std::string_view(source).substr(at % 4096, piece);
            ASSERT_TRUE(file.Write(bytes));
            expected += bytes;
            at += piece;
        }
        if (c.copyLength > 0) {
            ASSERT_TRUE(file.CopyFrom(sourceFd, c.copyOffset, c.copyLength));
            expected += source.substr(c.copyOffset, c.copyLength);
            ASSERT_TRUE(file.Write("tail"));
            expected += "tail";
        }
        EXPECT_EQ(file.Offset(), expected.size());
        ASSERT_TRUE(file.Commit());
        const std::string written = ReadFileBytes(target);
        EXPECT_EQ(written.size(), expected.size()) << c.pieces.size() << " pieces";
        EXPECT_TRUE(written == expected) << c.pieces.size() << " pieces";
    }
    close(sourceFd);
}
