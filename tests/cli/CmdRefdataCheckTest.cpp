// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cli/CliCommand.h"
#include "core/CDataFile.h"
#include "core/CTextCodec.h"
#include "support/TempDir.h"

namespace {

// Exit code plus the two streams of one "refdata" run.
struct SCheckRun {
    int code;
    std::string out, err;
};

// All the files checked live in m_home. Each test packs only the ones it needs, so any file it
// skips is simply absent.
class RefdataCheckTest : public ::testing::Test {
protected:
    // Cleared so that the runner's environment cannot steer VeskarMain away from m_home.
    void SetUp() override { unsetenv("VESKAR_HOME"); }

    // Prepends "--home HOME refdata", so words start with the subcommand, such as "check" or
    // "pack".
    SCheckRun Run(const std::vector<std::string>& words) {
        std::vector<std::string> argv = {"--home", m_home.Path(), "refdata"};
        argv.insert(argv.end(), words.begin(), words.end());
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(argv, io);
        return {code, out.str(), err.str()};
    }
    // Packs a plain UTF-8 text into the home folder the way authors do.
    void Pack(const std::string& plainPath, const std::string& name) {
        // An ASSERT in a void helper returns only from the helper, so a failed pack marks the test
        // failed but the caller keeps running.
        ASSERT_EQ(Run({"pack", plainPath, m_home / name}).code, kExitOk) << plainPath;
    }
    void PackText(const std::string& text, const std::string& name) {
        // The plain text is written first as plain/NAME.txt inside the home; "checklist.dat"
        // becomes plain/checklist.dat.txt. It is then packed to NAME at the home's top level.
        Pack(m_home.Write("plain/" + name + ".txt", text), name);
    }

    TempDir m_home;
};

TEST_F(RefdataCheckTest, PackedSamplesLoadCleanly) {
    // The five samples come from the source tree, located through VESKAR_SOURCE_DIR.
    for (const char* name : {"checklist", "edition", "filter", "package", "osprice"}) {
        Pack(std::string(VESKAR_SOURCE_DIR) + "/samples/refdata/" + name + ".txt",
             std::string(name) + ".dat");
    }
    const SCheckRun r = Run({"check"});
    EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
    // osprice has its own header version, unlike the other four. Counts use "row" for one and
    // "rows" otherwise, right-aligned after a padded section name.
    for (const char* line : {"checklist.dat: version 2024.06.01\n", "edition.dat: version 2024.06.01\n",
                             "filter.dat: version 2024.06.01\n", "package.dat: version 2024.06.01\n",
                             "osprice.dat: version 2026.01.01\n",
                             "  #HEADER            1 row\n", "  #SUB              10 rows\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    }
    for (const char* section : {"#CHECKLIST", "#EDITION", "#SWLIST", "#PACKAGE", "#OSPRICE"}) {
        EXPECT_NE(r.out.find(std::string("  ") + section + " "), std::string::npos) << section;
    }
    EXPECT_EQ(r.out.find("FAILED"), std::string::npos);
    EXPECT_EQ(r.out.find("rejected"), std::string::npos);
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST_F(RefdataCheckTest, FailingFilesPrintTheLoggedReasonAndExitOne) {
    // The three files break in different ways: the checklist has an empty section, the edition has
    // its markers out of order, and no filter is packed at all. The package loads, but its SUB row
    // names package 9, which isn't in #PACKAGE (9001 is), so that row is rejected while the file
    // still counts as loaded.
    PackText("#HEADER_START\n5\n#HEADER_END\n#CHECKLIST_START\n#CHECKLIST_END\n", "checklist.dat");
    PackText("#HEADER_END\n#HEADER_START\n#EDITION_START\n#EDITION_END\n", "edition.dat");
    PackText("#HEADER_START\n1\n#HEADER_END\n#PACKAGE_START\n9001\tS\tSuite\t1001;\n#PACKAGE_END\n#SUB_START\n"
             "9\tStd\t5\n#SUB_END\n",
             "package.dat");
    const SCheckRun r = Run({"check"});
    EXPECT_EQ(r.code, kExitFailure);
    const std::string expected =
        "checklist.dat: FAILED\n"
        "  #CHECKLIST HAS NO ROWS : " + m_home / "checklist.dat\n"
        "edition.dat: FAILED\n"
        "  EDITION DAMAGED\n"
        "filter.dat: FAILED\n"
        "  CHECKLIST FILE OPEN FAIL : No such file or directory\n"
        "  FILTER DECRYPT FAIL\n"
        "package.dat: version 1\n"
        "  #HEADER            1 row\n"
        "  #PACKAGE           1 row\n"
        "  #SUB               0 rows\n"
        "  rejected: MULTI TABLE ADD FALSE : 9\tStd\t5\n"
        "  rejected: SUB PACKAGE INSERT FALE : 9\tStd\t5\n"
        "osprice.dat: absent (optional)\n";
    EXPECT_EQ(r.out, expected);
    // Three of five: checklist, edition and filter. The package loads with rejected rows, and the
    // absent optional osprice is not a failure.
    EXPECT_NE(r.err.find("3 of 5 files"), std::string::npos) << r.err;
    // Optional, but a damaged one is a failure all the same.
    PackText("#OSPRICE_END\n#OSPRICE_START\n#HEADER_START\n1\n#HEADER_END\n", "osprice.dat");
    const SCheckRun damaged = Run({"check"});
    EXPECT_EQ(damaged.code, kExitFailure);
    EXPECT_NE(damaged.out.find("osprice.dat: FAILED\n  OSPRICE DAMAGED\n"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.err.find("4 of 5 files"), std::string::npos) << damaged.err;

    // The reasons still reach the activity log of the run.
    std::string log;
    // Every file in the home's CheckOut/LOGS folder is read, whatever its name.
    for (const auto& entry : std::filesystem::directory_iterator(m_home / "CheckOut/LOGS")) {
        log += ReadFileBytes(entry.path().string());
    }
    EXPECT_NE(log.find("FILTER DECRYPT FAIL"), std::string::npos);
    EXPECT_NE(log.find("EDITION DAMAGED"), std::string::npos);
}

TEST_F(RefdataCheckTest, TakesNoArguments) {
    // Any file argument to check is a usage error; --help exits 0 and prints the usage on stdout.
    EXPECT_EQ(Run({"check", "checklist.dat"}).code, kExitUsage);
    const SCheckRun help = Run({"check", "--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("usage: veskar refdata check"), std::string::npos);
}

}  // namespace
