// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/CliCommand.h"
#include "cli/CliRun.h"
#include "core/CMultiTable.h"
#include "platform/CHiveBuilder.h"
#include "scan/CIptFile.h"
#include "support/ModernWindows.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Folder of the sample PE files under the test data; the trailing slash lets a file name be
// appended directly, as in kPe + "en32.exe".
const std::string kPe = std::string(VESKAR_TEST_DATA) + "/pe/";

} // namespace

// verinfo prints each file's path on a line of its own, followed by one tab-separated line per
// value or by "no version information". The exit code is 0 when every file is read, 1 when any
// file fails, and 2 for a call with no file.
TEST(CmdVerinfo, PrintsTheFourValuesOrNoVersionInformation) {
    TempDir home;
    // Cleared so that a VESKAR_HOME set in the environment running the tests cannot change the
    // outcome.
    unsetenv("VESKAR_HOME");
    const SRun ok = RunVeskar(home, {"verinfo", kPe + "en32.exe"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    std::istringstream lines(ok.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, kPe + "en32.exe");
    std::vector<std::string> labels;
    while (std::getline(lines, line)) labels.push_back(line.substr(0, line.find('\t')));
    // The five labels must appear in exactly this order, and no other line may follow them.
    EXPECT_EQ(labels, (std::vector<std::string>{"Translation", "CompanyName", "ProductName", "ProductVersion",
                                                "OriginalFilename"}));

    // Three files in one call: one without a version resource, one with a version resource, and
    // one that does not exist. Any failure makes the whole run exit 1.
    const SRun mixed = RunVeskar(home, {"verinfo", kPe + "plain32.exe", kPe + "en32.exe", home / "missing.exe"});
    EXPECT_EQ(mixed.code, 1);
    // rfind(prefix, 0) == 0 is a starts-with test. The output follows argument order: plain32's
    // block comes first, then en32's path and its first label.
    EXPECT_EQ(mixed.out.rfind(kPe + "plain32.exe\nno version information\n" + kPe + "en32.exe\nTranslation\t", 0),
              0u)
        << mixed.out;
    // The missing file still gets its path and the "no version information" line on stdout, and
    // its name also appears on stderr.
    EXPECT_NE(mixed.out.find(home / "missing.exe" + "\nno version information\n"), std::string::npos);
    EXPECT_NE(mixed.err.find("missing.exe"), std::string::npos);

    EXPECT_EQ(RunVeskar(home, {"verinfo"}).code, 2);
    EXPECT_EQ(RunVeskar(home, {"verinfo", "--help"}).code, 0);
}

// On the machine running the test, sysinfo reports price 0 and a Drive row mapping / to /. The
// same command given --root reads a Wine prefix instead, with system.reg one level above drive_c.
TEST(CmdSysinfo, ThisComputerAndAWinePrefix) {
    TempDir home;
    unsetenv("VESKAR_HOME");
    const SRun live = RunVeskar(home, {"sysinfo"});
    EXPECT_EQ(live.code, 0) << live.err;
    EXPECT_NE(live.out.find("OsPrice\t0\n"), std::string::npos) << live.out;
    EXPECT_NE(live.out.find("Drive\t/\t/\n"), std::string::npos) << live.out;

    TempDir prefix;
    // Gives drive_c a windows folder, as a Wine prefix has.
    fs::create_directories(prefix / "drive_c/windows");
    fs::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", prefix / "system.reg");
    const SRun wine = RunVeskar(home, {"sysinfo", "--root", prefix / "drive_c"});
    EXPECT_EQ(wine.code, 0) << wine.err;
    // Each expected value ends in "\n" so that it matches the whole value. The Drive row is
    // matched only up to its tab, because its target is the temporary path.
    for (const char* line : {"ComputerName\tWINEPC\n", "OsName\tWindowsXP(Pro)\n", "OsPrice\t405000\n",
                             "WindowsFolder\tC:\\windows\n", "ProfileFolder\tC:\\Documents and Settings\n",
                             "Drive\tC:\\\t"}) {
        EXPECT_NE(wine.out.find(line), std::string::npos) << line << "\n" << wine.out;
    }
}

// Registry values are the audited machine's: a tab, a line break or an escape sequence in one reaches
// neither the tab-separated lines nor the terminal.
TEST(CmdSysinfo, ControlCharactersInRegistryValuesBecomeSpaces) {
    // The prefix is built from the shared system.reg with two values edited in its text.
    TempDir home, prefix;
    unsetenv("VESKAR_HOME");
    fs::create_directories(prefix / "drive_c/windows");
    std::string reg = ReadFileBytes(std::string(VESKAR_TEST_DATA) + "/wine/system.reg");
    // A failed ASSERT inside the lambda leaves only the lambda, so that replacement is skipped and
    // the test records the failure.
    const auto replace = [&reg](const std::string& from, const std::string& to) {
        const size_t at = reg.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        reg.replace(at, from.size(), to);
    };
    // The .reg escapes put a tab, a line break and an escape byte into the computer name once the
    // file is read.
    replace("\"ComputerName\"=\"WINEPC\"", "\"ComputerName\"=\"WINE\\tPC\\nX\\x1b[2J\"");
    replace("Intel(R) Core(TM) i5-8400", "Intel\\r\\n\\aCore\\x9b");
    prefix.Write("system.reg", reg);
    const SRun wine = RunVeskar(home, {"sysinfo", "--root", prefix / "drive_c"});
    ASSERT_EQ(wine.code, 0) << wine.err;
    // Each control character becomes one space, and printable text stays.
    // "WINE<tab>PC<newline>X<ESC>[2J" becomes "WINE PC X [2J".
    EXPECT_NE(wine.out.find("ComputerName\tWINE PC X [2J\n"), std::string::npos) << wine.out;
    // The text that followed the replaced part of the CPU name, " CPU", still follows it.
    EXPECT_NE(wine.out.find("Intel  Core  CPU"), std::string::npos) << wine.out;
    std::istringstream lines(wine.out);
    for (std::string line; std::getline(lines, line);) {
        for (char c : line) {
            // The cast to unsigned char makes bytes from 0x80 upward count as printable instead of
            // negative. Only the tab may appear below 0x20.
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t') << line;
        }
        // Every non-Drive line has exactly one tab, between its label and its value. Drive lines
        // have two, between the letter and its target.
        if (line.rfind("Drive\t", 0) != 0) {
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
        }
    }
}

// The root here is the prefix folder itself rather than drive_c, and a Windows 7 registry supplies
// the name.
TEST(CmdSysinfo, AWineBootPrefixNamedByItsFolderAndPricedFromTheHome) {
    TempDir home;
    unsetenv("VESKAR_HOME");
    TempDir prefix;
    fs::create_directories(prefix / "drive_c/windows/system32");
    fs::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system-win7.reg", prefix / "system.reg");
    // Without osprice.dat: named, but no price anywhere.
    SRun wine = RunVeskar(home, {"sysinfo", "--root", prefix.Path()});
    EXPECT_EQ(wine.code, 0) << wine.err;
    // With no osprice.dat in the home, the price is 0 and its source is "none".
    for (const char* line : {"OsName\tWindows7\n", "OsPrice\t0\nOsPriceFrom\tnone\n", "ComputerName\tVM\n",
                             "WindowsFolder\tC:\\windows\n"}) {
        EXPECT_NE(wine.out.find(line), std::string::npos) << line << "\n" << wine.out;
    }
    // Even though the root is the prefix, the C: drive maps to the canonical path of drive_c.
    EXPECT_NE(wine.out.find("Drive\tC:\\\t" + fs::canonical(prefix / "drive_c").string() + "\n"), std::string::npos)
        << wine.out;

    // The home's osprice.dat prices it; names it does not list keep their built-in prices.
    const std::string plain = home.Write("osprice.txt", "#HEADER_START\n1\n#HEADER_END\n#OSPRICE_START\n"
                                                         "Windows7\t199000\n#OSPRICE_END\n");
    // Packs a price list that names only Windows7, at 199000, into the home's osprice.dat.
    ASSERT_EQ(RunVeskar(home, {"refdata", "pack", plain, home / "osprice.dat"}).code, 0);
    wine = RunVeskar(home, {"sysinfo", "--root", prefix / "drive_c"});
    EXPECT_NE(wine.out.find("OsPrice\t199000\nOsPriceFrom\tosprice.dat\n"), std::string::npos) << wine.out;
    // overwrite_existing is needed because system.reg is already in place. The XP registry then
    // tests a name that the packed list leaves out.
    fs::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", prefix / "system.reg",
                  fs::copy_options::overwrite_existing);
    const SRun xp = RunVeskar(home, {"sysinfo", "--root", prefix.Path()});
    // XP is not in the packed list, so it keeps the built-in 405000 seen in the earlier test.
    EXPECT_NE(xp.out.find("OsName\tWindowsXP(Pro)\nOsPrice\t405000\nOsPriceFrom\tbuilt-in\n"), std::string::npos)
        << xp.out;
}

// A missing root or a folder without a registry exits 1 with a message on stderr. A stray
// argument, or --root without a value, exits 2.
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

namespace {

// id names both the volume folder and the scan's --name. osName and price are what sysinfo and the
// OS row must show.
struct SCurrentWindows {
    const char* id;
    SModernWindows windows;
    const char* osName;
    const char* price; // of the sample osprice.dat
};

// The expected name follows the build rather than the product-name text: build 22631 with "Windows
// 10 Pro" is expected as Windows11(Pro). W11E has no edition field, yet it is expected as Ent.
const SCurrentWindows kCurrent[] = {
    {"W7", {"6.1", -1, "7601", "WinNT", "Client", "Ultimate", "Windows 7 Ultimate"}, "Windows7(Ultimate)", "389000"},
    {"W81", {"6.3", -1, "9600", "WinNT", "Client", "Professional", "Windows 8.1 Pro"}, "Windows8.1(Pro)", "249000"},
    {"W10", {"6.3", 10, "19045", "WinNT", "Client", "Education", "Windows 10 Education"}, "Windows10(Edu)", "159000"},
    {"W11", {"6.3", 10, "22631", "WinNT", "Client", "Professional", "Windows 10 Pro"}, "Windows11(Pro)", "319000"},
    {"W11E", {"6.3", 10, "22631", "WinNT", "Client", nullptr, "Windows 10 Enterprise"}, "Windows11(Ent)", "389000"},
    {"S12R2", {"6.3", -1, "9600", "ServerNT", "Server", "ServerDatacenter", "Windows Server 2012 R2 Datacenter"},
     "Windows2012 R2 Server(Datacenter)", "6390000"},
    {"S19", {"6.3", 10, "17763", "LanmanNT", "Server", "ServerStandard", "Windows Server 2019 Standard"},
     "Windows2019 Server(Std)", "1190000"},
    {"S22", {"6.3", 10, "20348", "ServerNT", "Server Core", "ServerDatacenter", "Windows Server 2022 Datacenter"},
     "Windows2022 Server(Datacenter)", "7300000"},
    {"S25",
     {"6.3", 10, "26100", "ServerNT", "Server", "ServerStandardEval", "Windows Server 2025 Standard Evaluation"},
     "Windows2025 Server(Std)", "1390000"},
};

// A system volume whose SOFTWARE and SYSTEM hives hold what that Windows writes about itself.
void MakeVolume(const std::string& root, const SCurrentWindows& w) {
    // Builds both hives in memory and then writes them as files under Windows/System32/config. The
    // SystemRoot value set here is the path that ends the scan's OS row.
    CMemoryRegistry r;
    DescribeModernWindows(r, w.windows);
    r.SetString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", "C:\\Windows");
    r.SetDword("SYSTEM\\Select", "Current", 1);
    const std::string config = root + "/Windows/System32/config";
    fs::create_directories(config);
    std::string error;
    // A failed ASSERT returns only from this helper, so the caller goes on to run against an
    // incomplete volume.
    ASSERT_TRUE(CHiveBuilder::Write(r, "SOFTWARE", config + "/SOFTWARE", error)) << error;
    ASSERT_TRUE(CHiveBuilder::Write(r, "SYSTEM", config + "/SYSTEM", error)) << error;
}

} // namespace

// Windows 7 to 11 and Server 2012 R2 to 2025: sysinfo and the scan's OS row give the same name, priced
// by the sample osprice.dat.
TEST(CmdScan, CurrentWindowsAreNamedAndPricedInTheOsRow) {
    unsetenv("VESKAR_HOME");
    TempDir home;
    const std::string samples = std::string(VESKAR_SOURCE_DIR) + "/samples/refdata/";
    // Packs the sample checklist and price list into the home, so that prices come from
    // osprice.dat.
    for (const std::string name : {"checklist", "osprice"}) {
        ASSERT_EQ(RunVeskar(home, {"refdata", "pack", samples + name + ".txt", home / (name + ".dat")}).code, 0);
    }
    TempDir volumes;
    for (const SCurrentWindows& w : kCurrent) {
        // Failures in each iteration are labelled with the row's id.
        SCOPED_TRACE(w.id);
        const std::string root = volumes / w.id;
        MakeVolume(root, w);
        const SRun info = RunVeskar(home, {"sysinfo", "--root", root});
        EXPECT_NE(info.out.find(std::string("OsName\t") + w.osName + "\nOsPrice\t" + w.price +
                                "\nOsPriceFrom\tosprice.dat\n"),
                  std::string::npos)
            << info.out;

        // The scan writes CheckOut/IPT/<group>_<name>.ipt in the home, which is the file loaded
        // below.
        const SRun scan =
            RunVeskar(home, {"scan", "--root", root, "--group", "전산실", "--pc-kind", "assembled", "--name", w.id});
        ASSERT_EQ(scan.code, 0) << scan.err;
        CIptFile ipt;
        ASSERT_TRUE(ipt.Load(home / (std::string("CheckOut/IPT/전산실_") + w.id + ".ipt")));
        // Row 0 joined by tabs: "0", five "-" columns, the publisher, the name, the price and the
        // system root.
        EXPECT_EQ(ipt.GetSwTable()->JoinRow(0),
                  std::string("0\t-\t-\t-\t-\t-\tMicrosoft\t") + w.osName + "\t" + w.price + "\tC:\\Windows");
    }
}
