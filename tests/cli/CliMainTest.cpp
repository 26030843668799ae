// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "cli/CliCommand.h"
#include "core/CDataFile.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "support/TempDir.h"

namespace {

struct SRun {
    int code;
    std::string out, err;
};

// Runs the CLI in process with both streams captured, so the tests can check exit codes and output
// without starting a program.
SRun RunVeskar(const std::vector<std::string>& argv) {
    std::ostringstream out, err;
    CCliIo io{out, err, false};
    int code = VeskarMain(argv, io);
    return {code, out.str(), err.str()};
}

// The error_code form of the iterator turns a missing or unreadable folder into an empty range, so
// the count is 0 instead of an exception.
size_t FilesIn(const std::string& folder) {
    std::error_code ec;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder, ec), {}));
}

class CliTest : public ::testing::Test {
protected:
    // VESKAR_HOME is cleared so a value from the test runner's environment cannot choose the home
    // folder.
    void SetUp() override { unsetenv("VESKAR_HOME"); }
    TempDir m_home;
};

} // namespace

TEST_F(CliTest, HelpListsEveryCommand) {
    for (const char* help : {"--help", "-h"}) {
        SRun r = RunVeskar({help});
        EXPECT_EQ(r.code, kExitOk);
        for (const SCliCommand& command : CliCommands()) {
            // The help lists each command name indented by two spaces.
            EXPECT_NE(r.out.find(std::string("  ") + command.name), std::string::npos) << command.name;
        }
    }
}

TEST_F(CliTest, VersionNamesTheLicence) {
    SRun r = RunVeskar({"--version"});
    EXPECT_EQ(r.code, kExitOk);
    // rfind with position 0 checks that the output starts with the version line.
    EXPECT_EQ(r.out.rfind("veskar 4.0\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Apache-2.0"), std::string::npos) << r.out;
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"nope"}, {"--bogus", "refdata"}, {"--home"}, {"refdata"}, {"refdata", "nope"},
        {"refdata", "unpack"}, {"refdata", "unpack", "a", "b"}, {"refdata", "pack", "a"},
        {"refdata", "pack", "--force", "a", "b"},
    };
    for (const auto& argv : cases) {
        std::vector<std::string> withHome = {"--home", m_home.Path()};
        withHome.insert(withHome.end(), argv.begin(), argv.end());
        // Most cases get --home prepended so the only fault is the one under test. The empty
        // argument list runs bare, and the lone "--home" runs as is to test a missing option
        // value.
        SRun r = RunVeskar(argv.empty() || argv[0] == "--home" ? argv : withHome);
        EXPECT_EQ(r.code, kExitUsage) << (argv.empty() ? "" : argv.back());
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(CliTest, EveryCommandAnswersHelp) {
    for (const SCliCommand& command : CliCommands()) {
        SRun r = RunVeskar({"--home", m_home.Path(), command.name, "--help"});
        EXPECT_EQ(r.code, kExitOk) << command.name;
        EXPECT_NE(r.out.find("usage: veskar"), std::string::npos) << command.name;
    }
    // The refdata subcommands answer --help with their own usage lines.
    for (const char* sub : {"pack", "unpack"}) {
        SRun r = RunVeskar({"--home", m_home.Path(), "refdata", sub, "--help"});
        EXPECT_EQ(r.code, kExitOk) << sub;
        EXPECT_NE(r.out.find(std::string("usage: veskar refdata ") + sub), std::string::npos);
    }
}

TEST_F(CliTest, PackAndUnpackRoundTrip) {
    const std::string text = "#HEADER_START\n20240131\n#HEADER_END\n#PACKAGE_START\n"
                             "한글과컴퓨터\t한컴오피스 2010\t똠\n#PACKAGE_END\n";
    const std::string plain = m_home.Write("plain.txt", text);
    const std::string dat = m_home / "package.dat";
    // pack converts the UTF-8 text to CP949 with CR LF and scrambles it; unpack must return the
    // original UTF-8 with LF unchanged.
    SRun pack = RunVeskar({"--home", m_home.Path(), "refdata", "pack", plain, dat});
    ASSERT_EQ(pack.code, kExitOk) << pack.err;

    // Stored: CP949, CR LF, scrambled with the key.
    std::string crlf;
    // Builds the expected stored form by turning each LF into CR LF before the CP949 conversion.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(CDataFile::Unscramble(ReadFileBytes(dat)), Utf8ToCp949(crlf));

    SRun unpack = RunVeskar({"--home", m_home.Path(), "refdata", "unpack", dat});
    EXPECT_EQ(unpack.code, kExitOk);
    EXPECT_EQ(unpack.out, text);
}

TEST_F(CliTest, UnpackShowsWhatTheReaderSeesAndKeepsOddBytes) {
    // An empty line reads as "-"; a byte that is not CP949 comes back as the same byte after pack.
    const std::string stored = std::string("#HEADER_START\r\n\r\nx\x81\r\n");
    const std::string dat = m_home.Write("odd.dat", CDataFile::Scramble(stored));
    SRun unpack = RunVeskar({"--home", m_home.Path(), "refdata", "unpack", dat});
    ASSERT_EQ(unpack.code, kExitOk);
    // The lone 0x81 comes out as a three-byte sequence ending in that byte, and packing it again
    // restores the single byte.
    EXPECT_EQ(unpack.out, "#HEADER_START\n-\nx\xED\xB2\x81\n");

    const std::string plain = m_home.Write("odd.txt", unpack.out);
    ASSERT_EQ(RunVeskar({"--home", m_home.Path(), "refdata", "pack", plain, m_home / "again.dat"}).code, kExitOk);
    // The empty line does not come back: after the round trip it is stored as "-".
    EXPECT_EQ(CDataFile::Unscramble(ReadFileBytes(m_home / "again.dat")), "#HEADER_START\r\n-\r\nx\x81\r\n");
}

TEST_F(CliTest, FailuresTheUserCanMendExitWithOne) {
    const std::string dat = m_home / "keep.dat";
    m_home.Write("keep.dat", "previous");
    // Each case is a fault the user can mend: a missing file, a folder, a pipe without a writer,
    // text with a character CP949 lacks, and an output folder that does not exist.
    ASSERT_EQ(mkfifo((m_home / "pipe.dat").c_str(), 0600), 0);
    struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"refdata", "unpack", m_home / "missing.dat"}},
        {{"refdata", "unpack", m_home.Path()}},
        {{"refdata", "unpack", m_home / "pipe.dat"}}, // a named pipe without a writer: refused, not awaited
        {{"refdata", "pack", m_home / "missing.txt", dat}},
        {{"refdata", "pack", m_home.Write("emoji.txt", "#HEADER_START\nsmile 😀\n"), dat}},
        {{"refdata", "pack", m_home.Write("ok.txt", "a\n"), m_home / "no/such/dir/out.dat"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {"--home", m_home.Path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SRun r = RunVeskar(argv);
        EXPECT_EQ(r.code, kExitFailure) << c.args.back();
        EXPECT_FALSE(r.err.empty());
    }
    // None of the failed packs may touch an existing output file.
    EXPECT_EQ(ReadFileBytes(dat), "previous");
    // A --home naming a missing folder is a failure (1), not a usage error (2).
    EXPECT_EQ(RunVeskar({"--home", m_home / "nowhere", "refdata", "unpack", dat}).code, kExitFailure);
}

TEST_F(CliTest, HomeComesFromTheOptionOrTheEnvironmentAndIsGivenBack) {
    const std::string before = TheUtility().GetProgramFolder();
    const std::string dat = m_home.Write("a.dat", CDataFile::Scramble("x\r\n"));
    ASSERT_EQ(RunVeskar({"--home", m_home.Path(), "refdata", "unpack", dat}).code, kExitOk);
    // --home applies to one run only: the program folder is given back afterwards, and the run
    // left exactly one log.
    EXPECT_EQ(TheUtility().GetProgramFolder(), before);
    EXPECT_EQ(FilesIn(m_home / "CheckOut/LOGS"), 1u);

    TempDir envHome;
    setenv("VESKAR_HOME", envHome.Path().c_str(), 1);
    ASSERT_EQ(RunVeskar({"refdata", "unpack", dat}).code, kExitOk);
    // VESKAR_HOME is used when --home is absent. It is unset right after so later runs and tests
    // do not see it.
    unsetenv("VESKAR_HOME");
    EXPECT_EQ(FilesIn(envHome / "CheckOut/LOGS"), 1u);
    // The run's log is framed by the START and END lines.
    std::filesystem::directory_iterator it(envHome / "CheckOut/LOGS");
    const std::string log = ReadFileBytes(it->path().string());
    EXPECT_NE(log.find(" - <<<<<  START Veskar4  >>>>>\r\r\n"), std::string::npos);
    EXPECT_NE(log.find(" - <<<<<  END Veskar4 >>>>>\r\r\n"), std::string::npos);
}

TEST_F(CliTest, ScrambleKeyFromTheHomeSettings) {
    m_home.Write("VskSetting.ini", "[Setting]\r\nScrambleKey=AnotherKey123456\r\n");
    const std::string plain = m_home.Write("p.txt", "#HEADER_START\n");
    // The ScrambleKey from the home's VskSetting.ini is used by both pack and unpack, so the round
    // trip works. The stored bytes differ from what the default key gives.
    ASSERT_EQ(RunVeskar({"--home", m_home.Path(), "refdata", "pack", plain, m_home / "k.dat"}).code, kExitOk);
    SRun r = RunVeskar({"--home", m_home.Path(), "refdata", "unpack", m_home / "k.dat"});
    EXPECT_EQ(r.out, "#HEADER_START\n");
    EXPECT_NE(ReadFileBytes(m_home / "k.dat"), CDataFile::Scramble("#HEADER_START\r\n")); // default key here
}
