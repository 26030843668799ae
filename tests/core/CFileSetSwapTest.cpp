// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/CFileSetSwap.h"
#include "support/TempDir.h"

namespace {

const std::vector<std::string> kNames = {"checklist.dat", "package.dat", "filter.dat"};

std::map<std::string, std::string> Set(const std::string& version) {
    std::map<std::string, std::string> set;
    for (const std::string& name : kNames) set[name] = name + " " + version;
    return set;
}

std::map<std::string, std::string> Read(const TempDir& dir) {
    std::map<std::string, std::string> set;
    for (const std::string& name : kNames) set[name] = ReadFileBytes(dir / name);
    return set;
}

std::vector<std::string> Entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces the set with version, as the update does; FALSE when it failed.
bool Replace(const TempDir& dir, const std::string& version, bool keepBackups = true) {
    CFileSetSwap swap(dir.Path());
    swap.KeepBackups(keepBackups);
    if (!swap.Begin(kNames, 1000)) return false;
    for (const std::string& name : kNames) {
        CSafeFile* file = swap.Stage(name);
        if (!file || !file->Write(name + " " + version)) return false;
    }
    return swap.Commit();
}

}  // namespace

// A run killed at each point of putting the set in place: the files are each whole, and once a reader
// (or the next run) has looked, the set is the previous one or the new one, never a mix; the next run
// leaves nothing of the killed one behind.
TEST(FileSetSwap, AKillAtAnyPointLeavesTheOldOrTheNewSetAndTheNextRunCleansUp) {
    for (bool keepBackups : {true, false}) {
        int steps = 0;
        for (int killAt = 1;; ++killAt) {
            SCOPED_TRACE("killed at step " + std::to_string(killAt) + (keepBackups ? "" : ", no backups"));
            TempDir dir;
            for (const auto& [name, bytes] : Set("v1")) dir.Write(name, bytes);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int reached = 0;
                CFileSetSwap::SetStepHook([&](int step) {
                    reached = step;
                    if (step == killAt) raise(SIGKILL);
                });
                const bool done = Replace(dir, "v2", keepBackups);
                _exit(done ? 100 + reached : 1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            if (WIFEXITED(status)) {
                // Past the last step: the run ended by itself.
                ASSERT_GE(WEXITSTATUS(status), 100);
                steps = WEXITSTATUS(status) - 100;
                EXPECT_EQ(Read(dir), Set("v2"));
                break;
            }
            ASSERT_TRUE(WIFSIGNALED(status));
            for (const std::string& name : kNames) {
                const std::string now = ReadFileBytes(dir / name);
                EXPECT_TRUE(now == name + " v1" || now == name + " v2") << now;
            }
            CFileSetSwap::RecoverIfInterrupted(dir.Path());
            const auto after = Read(dir);
            EXPECT_TRUE(after == Set("v1") || after == Set("v2"));
            ASSERT_TRUE(Replace(dir, "v3", keepBackups));
            EXPECT_EQ(Read(dir), Set("v3"));
            const std::vector<std::string> expected =
                keepBackups ? std::vector<std::string>{"checklist.bak", "checklist.dat", "filter.bak",
                                                       "filter.dat",    "package.bak",   "package.dat"}
                            : std::vector<std::string>{"checklist.dat", "filter.dat", "package.dat"};
            EXPECT_EQ(Entries(dir), expected);
        }
        EXPECT_GE(steps, 6) << "every point was tried";
    }
}

// Two runs at once take turns; one that cannot get the set's lock in time is refused and changes
// nothing. A staged file that cannot be synced, or a run given up before Commit, leaves the set.
TEST(FileSetSwap, RunsTakeTurnsAndAFailedRunChangesNothing) {
    TempDir dir;
    for (const auto& [name, bytes] : Set("v1")) dir.Write(name, bytes);
    {
        CFileSetSwap first(dir.Path());
        ASSERT_TRUE(first.Begin(kNames, 0));
        CFileSetSwap second(dir.Path());
        EXPECT_FALSE(second.Begin(kNames, 100));
        EXPECT_NE(second.Error().find("another run"), std::string::npos) << second.Error();
        ASSERT_NE(first.Stage("checklist.dat"), nullptr);
        // Given up: the staged file goes with it.
    }
    EXPECT_EQ(Read(dir), Set("v1"));
    {
        CFileSetSwap swap(dir.Path());
        ASSERT_TRUE(swap.Begin(kNames, 0));
        CSafeFile* staged = swap.Stage("checklist.dat");
        ASSERT_NE(staged, nullptr);
        staged->Fail(ENOSPC);
        ASSERT_NE(swap.Stage("package.dat"), nullptr);
        EXPECT_FALSE(swap.Commit());
    }
    EXPECT_EQ(Read(dir), Set("v1"));
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"checklist.dat", "filter.dat", "package.dat"}));
    ASSERT_TRUE(Replace(dir, "v2"));
    EXPECT_EQ(Read(dir), Set("v2"));
}
