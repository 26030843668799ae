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

namespace {

bool Save(const std::string& path, const std::string& bytes, bool noReplace = false) {
    CSafeFile file;
    file.SetNoReplace(noReplace);
    return file.Open(path) && file.Write(bytes) && file.Commit();
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// Saving through a link writes the file it leads to, however it is spelled (relative, absolute, a chain,
// one that points at nothing yet), and the link stays a link; the temporary file goes beside the target.
TEST(SafeFile, SavingOverALinkWritesTheFileItPointsToAndKeepsTheLink) {
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "links");
    const std::string target = dir.Write("data/result.rst", "old");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link name under links/, what it holds
        std::string writes;                                     // the file the bytes must reach
    };
    const Case cases[] = {
        {"relative", {{"a.rst", "../data/result.rst"}}, target},
        {"absolute", {{"b.rst", target}}, target},
        {"chain", {{"c.rst", "c2.rst"}, {"c2.rst", "../data/result.rst"}}, target},
        {"dangling", {{"d.rst", "../data/new.rst"}}, dir / "data/new.rst"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, to] : c.links) std::filesystem::create_symlink(to, dir / ("links/" + name));
        const std::string path = dir / ("links/" + c.links.front().first);
        ASSERT_TRUE(Save(path, c.name)) << c.name;
        for (const auto& link : c.links) EXPECT_TRUE(IsLink(dir / ("links/" + link.first))) << c.name;
        EXPECT_EQ(ReadFileBytes(c.writes), c.name);
        EXPECT_EQ(ReadFileBytes(path), c.name);
        EXPECT_EQ(Entries(dir / "data").size(), c.writes == target ? 1u : 2u) << c.name;
    }

    // A loop of links is refused, and the no-replace save never writes through a link.
    std::filesystem::create_symlink("loop2", dir / "links/loop1");
    std::filesystem::create_symlink("loop1", dir / "links/loop2");
    CSafeFile loop;
    EXPECT_FALSE(loop.Open(dir / "links/loop1"));
    std::filesystem::create_symlink("../data/never.rst", dir / "links/e.rst");
    CSafeFile once;
    once.SetNoReplace(true);
    ASSERT_TRUE(once.Open(dir / "links/e.rst"));
    ASSERT_TRUE(once.Write("x"));
    EXPECT_FALSE(once.Commit());
    EXPECT_TRUE(once.TargetExists());
    EXPECT_FALSE(FileExists(dir / "data/never.rst"));

    // In a sticky folder anyone writes to, another user's link is not followed (as the system refuses);
    // one's own still is. Only root can make a link of another user.
    if (geteuid() == 0) {
        std::filesystem::create_directories(dir / "shared");
        ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
        std::filesystem::create_symlink(target, dir / "shared/planted.rst");
        ASSERT_EQ(lchown((dir / "shared/planted.rst").c_str(), 4321, 4321), 0);
        ASSERT_TRUE(Save(target, "mine"));
        EXPECT_FALSE(Save(dir / "shared/planted.rst", "theirs"));
        EXPECT_EQ(ReadFileBytes(target), "mine");
        std::filesystem::create_symlink(target, dir / "shared/own.rst");
        EXPECT_TRUE(Save(dir / "shared/own.rst", "own"));
        EXPECT_EQ(ReadFileBytes(target), "own");
    }
}

// A saved file keeps the mode of the file it replaces, whatever the umask; a new one follows the umask.
// Run as root, the owner and group are kept too.
TEST(SafeFile, ASavedFileKeepsThePreviousModeAndANewOneFollowsTheUmask) {
    TempDir dir;
    const mode_t previousMask = umask(022);
    for (mode_t mode : {0600, 0640, 0664, 0444}) {
        const std::string path = dir.Write("kept" + std::to_string(mode), "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(Save(path, "new")) << std::oct << mode;
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(ReadFileBytes(path), "new");
    }
    // Set-user-ID and the like are not carried to saved data.
    const std::string setuid = dir.Write("setuid", "old");
    ASSERT_EQ(chmod(setuid.c_str(), 04755), 0);
    ASSERT_TRUE(Save(setuid, "new"));
    EXPECT_EQ(ModeOf(setuid), 0755);
    for (mode_t mask : {022, 027, 077}) {
        umask(mask);
        const std::string path = dir / ("new" + std::to_string(mask));
        ASSERT_TRUE(Save(path, "new"));
        EXPECT_EQ(ModeOf(path), 0666 & ~mask) << std::oct << mask;
    }
    umask(previousMask);

    if (geteuid() == 0) {
        const std::string owned = dir.Write("owned", "old");
        ASSERT_EQ(chown(owned.c_str(), 4321, 8765), 0);
        ASSERT_TRUE(Save(owned, "new"));
        struct stat st {};
        ASSERT_EQ(stat(owned.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 8765u);
    }
}
