// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/CStopCleanup.h"
#include "support/TempDir.h"

// A stop while a file is written removes the file and still ends the program by the signal, as a shell
// expects; with nothing armed, or after the guard is gone, a stop removes nothing.
TEST(StopCleanup, AStopRemovesTheArmedFileAndStillEndsTheProgram) {
    struct SCase {
        const char* name;
        int signal;
        bool arm, guardGone, removed;
    };
    const SCase cases[] = {
        {"SIGINT", SIGINT, true, false, true},
        {"SIGTERM", SIGTERM, true, false, true},
        {"nothing armed", SIGTERM, false, false, false},
        {"guard gone", SIGTERM, true, true, false},
    };
    for (const SCase& c : cases) {
        TempDir folder;
        const std::string path = folder.Write(".out.pdf.tmpAbCdEf", "half a PDF");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            {
                CStopCleanup cleanup;
                if (c.arm) cleanup.Set(path);
                if (!c.guardGone) raise(c.signal);
            }
            raise(c.signal);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name;
        EXPECT_EQ(FileExists(path), !c.removed) << c.name;
    }
}
