// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "app/CLogFile.h"
#include "app/CWorkFolders.h"
#include "core/CUtility.h"
#include "support/TempDir.h"

namespace {

// Cuts the log's bytes at every CR CR LF and returns the pieces without terminators. Bytes after
// the last terminator are dropped and reported as a failure, and empty input gives no lines.
std::vector<std::string> SplitCrCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t end; (end = bytes.find("\r\r\n", pos)) != std::string::npos; pos = end + 3) {
        lines.push_back(bytes.substr(pos, end - pos));
    }
    EXPECT_EQ(pos, bytes.size()) << "every line ends CR CR LF";
    return lines;
}

} // namespace

TEST(LogFile, OneFilePerComputerUserAndDayInCheckOutLogs) {
    TempDir home(true);
    CLogFile log;
    ASSERT_TRUE(log.OpenLog());
    // The expected name is computer_user_stamp.log under CheckOut/LOGS of the temporary home,
    // built from the same helpers the log uses.
    const std::string expected = home.Path() + "/CheckOut/LOGS/" + CLogFile::ComputerName() + "_" +
                                 CLogFile::UserName() + "_" + CUtility::GetTimeStamp(false) + ".log";
    EXPECT_EQ(log.GetPath(), expected);
    EXPECT_TRUE(FileExists(expected));
    EXPECT_EQ(CWorkFolders::Logs(), home.Path() + "/CheckOut/LOGS");
}

// The log's name is fixed and known in advance: a link put in its place is refused, not written through.
TEST(LogFile, ALinkAtTheLogsNameIsRefused) {
    TempDir home(true);
    const std::string victim = home.Write("victim", "keep");
    const std::string path = home.Path() + "/CheckOut/LOGS/" + CLogFile::ComputerName() + "_" +
                             CLogFile::UserName() + "_" + CUtility::GetTimeStamp(false) + ".log";
    // Writing a placeholder creates the LOGS folder, so the link can be made at the log's exact
    // name.
    home.Write("CheckOut/LOGS/.keep", "");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    CLogFile log;
    EXPECT_FALSE(log.OpenLog());
    EXPECT_FALSE(log.GetError().empty());
    // Write after a refused open must be a no-op; the check below proves the link's target was not
    // touched.
    log.Write("IPT DAMAGED");
    EXPECT_EQ(ReadFileBytes(victim), "keep");
}

TEST(LogFile, RunsAreFramedAndAppendedToTheSameFile) {
    TempDir home(true);
    for (int run = 0; run < 2; ++run) {
        CLogFile log;
        ASSERT_TRUE(log.OpenLog());
        log.WriteStartLines();
        log.Write("IPT DAMAGED");
        // The expected texts hold this message as the byte string written in texts, not as the
        // UTF-8 of this literal, so the log stores it converted.
        log.Write("한글 메시지");
        log.WriteEndLines();
    }
    CLogFile log;
    ASSERT_TRUE(log.OpenLog());
    const std::vector<std::string> lines = SplitCrCrLf(ReadFileBytes(log.GetPath()));
    // Each run adds seven lines: START, "TYPE : 1", two messages, END, the rule and an empty line.
    // Two runs appended to the same file give 14.
    ASSERT_EQ(lines.size(), 14u);
    const std::regex stamp("\\d\\d:\\d\\d:\\d\\d - (.*)");
    const char* texts[] = {"<<<<<  START Veskar4  >>>>>", "TYPE : 1", "IPT DAMAGED", "\xC7\xD1\xB1\xDB \xB8\xDE\xBD\xC3\xC1\xF6",
                           "<<<<<  END Veskar4 >>>>>", "==============================="};
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < 6; ++i) {
            std::smatch m;
            // Run r's lines start at r*7; for example, run 1's START line is lines[7].
            const std::string& line = lines[run * 7 + i];
            ASSERT_TRUE(std::regex_match(line, m, stamp)) << line;
            EXPECT_EQ(m[1], texts[i]);
        }
        EXPECT_EQ(lines[run * 7 + 6], ""); // the rule is followed by an empty line
    }
}

TEST(LogFile, WriteBeforeOpenDoesNothingAndEmbeddedBreaksSplitLines) {
    TempDir home(true);
    CLogFile log;
    log.Write("dropped");
    EXPECT_FALSE(log.IsOpen());
    ASSERT_TRUE(log.OpenLog());
    // An embedded CR LF splits the text: only the first piece gets the time stamp, and the second
    // is written bare as its own line.
    log.Write("first\r\nsecond");
    const std::vector<std::string> lines = SplitCrCrLf(ReadFileBytes(log.GetPath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("\\d\\d:\\d\\d:\\d\\d - first")));
    EXPECT_EQ(lines[1], "second");
}

TEST(LogFile, LinesFromSeveralThreadsStayWhole) {
    TempDir home(true);
    CLogFile log;
    ASSERT_TRUE(log.OpenLog());
    std::vector<std::thread> threads;
    const std::string payload(500, 'x');
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log, &payload, t] {
            // Four threads each write 200 lines, 800 in all. Each line must match a stamp, one
            // digit 0-3 and exactly 500 x's, so any interleaving inside a line breaks the regex.
            for (int i = 0; i < 200; ++i) log.Write(std::to_string(t) + payload);
        });
    }
    for (auto& thread : threads) thread.join();
    const std::vector<std::string> lines = SplitCrCrLf(ReadFileBytes(log.GetPath()));
    ASSERT_EQ(lines.size(), 800u);
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::regex_match(line, std::regex("\\d\\d:\\d\\d:\\d\\d - [0-3]x{500}")));
    }
}

TEST(LogFile, InstalledAsTheSinkItReceivesTheCoreLines) {
    TempDir home(true);
    CLogFile log;
    ASSERT_TRUE(log.OpenLog());
    // The previous sink is restored after the write so later tests keep theirs. The core line
    // arrives with the usual " - " prefix and CR CR LF ending.
    ILogSink* previous = GetLogSink();
    SetLogSink(&log);
    LogWrite("MULTI TABLE ADD FALSE : x");
    SetLogSink(previous);
    EXPECT_NE(ReadFileBytes(log.GetPath()).find(" - MULTI TABLE ADD FALSE : x\r\r\n"), std::string::npos);
}

TEST(LogFile, FolderThatCannotBeMadeMeansNoLog) {
    TempDir home(true);
    // A plain file named CheckOut stops the folder from being made, so OpenLog fails and the later
    // Write must do nothing.
    home.Write("CheckOut", "a file where the folder should be");
    CLogFile log;
    EXPECT_FALSE(log.OpenLog());
    EXPECT_FALSE(log.GetError().empty());
    log.Write("dropped");
}
