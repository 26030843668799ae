// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/CliCommand.h"
#include "cli/CliRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kPe = std::string(VESKAR_TEST_DATA) + "/pe/";

} // namespace

TEST(CmdVerinfo, PrintsTheFourValuesOrNoVersionInformation) {
    TempDir home;
    unsetenv("VESKAR_HOME");
    const SRun ok = RunVeskar(home, {"verinfo", kPe + "en32.exe"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    std::istringstream lines(ok.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, kPe + "en32.exe");
    std::vector<std::string> labels;
    while (std::getline(lines, line)) labels.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(labels, (std::vector<std::string>{"Translation", "CompanyName", "ProductName", "ProductVersion",
                                                "OriginalFilename"}));

    const SRun mixed = RunVeskar(home, {"verinfo", kPe + "plain32.exe", kPe + "en32.exe", home / "missing.exe"});
    EXPECT_EQ(mixed.code, 1);
    EXPECT_EQ(mixed.out.rfind(kPe + "plain32.exe\nno version information\n" + kPe + "en32.exe\nTranslation\t", 0),
              0u)
        << mixed.out;
    EXPECT_NE(mixed.out.find(home / "missing.exe" + "\nno version information\n"), std::string::npos);
    EXPECT_NE(mixed.err.find("missing.exe"), std::string::npos);

    EXPECT_EQ(RunVeskar(home, {"verinfo"}).code, 2);
    EXPECT_EQ(RunVeskar(home, {"verinfo", "--help"}).code, 0);
}

TEST(CmdSysinfo, ThisComputerAndAWinePrefix) {
    TempDir home;
    unsetenv("VESKAR_HOME");
    const SRun live = RunVeskar(home, {"sysinfo"});
    EXPECT_EQ(live.code, 0) << live.err;
    EXPECT_NE(live.out.find("OsPrice\t0\n"), std::string::npos) << live.out;
    EXPECT_NE(live.out.find("Drive\t/\t/\n"), std::string::npos) << live.out;

    TempDir prefix;
    fs::create_directories(prefix / "drive_c/windows");
    fs::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", prefix / "system.reg");
    const SRun wine = RunVeskar(home, {"sysinfo", "--root", prefix / "drive_c"});
    EXPECT_EQ(wine.code, 0) << wine.err;
    for (const char* line : {"ComputerName\tWINEPC\n", "OsName\tWindowsXP(Pro)\n", "OsPrice\t405000\n",
                             "WindowsFolder\tC:\\windows\n", "ProfileFolder\tC:\\Documents and Settings\n",
                             "Drive\tC:\\\t"}) {
        EXPECT_NE(wine.out.find(line), std::string::npos) << line << "\n" << wine.out;
    }
}

// Registry values are the audited machine's: a tab, a line break or an escape sequence in one reaches
// neither the tab-separated lines nor the terminal.
TEST(CmdSysinfo, ControlCharactersInRegistryValuesBecomeSpaces) {
    TempDir home, prefix;
    unsetenv("VESKAR_HOME");
    fs::create_directories(prefix / "drive_c/windows");
    std::string reg = ReadFileBytes(std::string(VESKAR_TEST_DATA) + "/wine/system.reg");
    const auto replace = [&reg](const std::string& from, const std::string& to) {
        const size_t at = reg.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        reg.replace(at, from.size(), to);
    };
    replace("\"ComputerName\"=\"WINEPC\"", "\"ComputerName\"=\"WINE\\tPC\\nX\\x1b[2J\"");
    replace("Intel(R) Core(TM) i5-8400", "Intel\\r\\n\\aCore\\x9b");
    prefix.Write("system.reg", reg);
    const SRun wine = RunVeskar(home, {"sysinfo", "--root", prefix / "drive_c"});
    ASSERT_EQ(wine.code, 0) << wine.err;
    EXPECT_NE(wine.out.find("ComputerName\tWINE PC X [2J\n"), std::string::npos) << wine.out;
    EXPECT_NE(wine.out.find("Intel  Core  CPU"), std::string::npos) << wine.out;
    std::istringstream lines(wine.out);
    for (std::string line; std::getline(lines, line);) {
        for (char c : line) {
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t') << line;
        }
        if (line.rfind("Drive\t", 0) != 0) {
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
        }
    }
}

TEST(CmdSysinfo, RootsThatAreNotWindowsSystems) {
    TempDir home;
    unsetenv("VESKAR_HOME");
    const SRun missing = RunVeskar(home, {"sysinfo", "--root", home / "none"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no such folder"), std::string::npos) << missing.err;

    fs::create_directories(home / "empty");
    const SRun empty = RunVeskar(home, {"sysinfo", "--root", home / "empty"});
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.err.find("no Windows registry"), std::string::npos) << empty.err;

    EXPECT_EQ(RunVeskar(home, {"sysinfo", "extra"}).code, 2);
    EXPECT_EQ(RunVeskar(home, {"sysinfo", "--root"}).code, 2);
}
