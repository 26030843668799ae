// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliCommand.h"
#include "cli/CmdScan.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "platform/CPeWriter.h"
#include "refdata/RefdataTestKit.h"
#include "scan/CIptFile.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Result of one VeskarMain call: its exit code and everything written to standard output and
// standard error, kept so each test can compare them exactly.
struct SRun {
    int code;
    std::string out, err;
};

// Two checklist products: Writer 5 (id 101) and Sys 1 (id 102). SetUp scrambles the text with the
// default key into checklist.dat, the form the command reads. The later expected product rows
// repeat these columns and add the folder the file was found in.
const char* const kCheckList =
    "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n"
    "101\tAcme\tAcme Writer\t5\tWRITER.EXE\twriter.exe\tAcme\tWriter 5\t1000\n"
    "102\tAcme\tAcme Sys\t1\tSYS.EXE\tsys.exe\tAcme\tSys 1\t10\n"
    "#CHECKLIST_END\n";

// An offline Windows system as a Wine prefix: drive_c and the prefix's system.reg, whose App Paths name
// "C:\Program Files\Gana\gana.exe" (quoted) and a WORDPAD.EXE that is not there.
class CmdScanTest : public ::testing::Test {
protected:
    // VESKAR_HOME is unset so only --home chooses the home folder. The prefix gets system.reg from
    // the test data and four executables. renamed.exe carries SYS.EXE as its original name but a
    // different file name; the detail test finds it only with --detail or the DetailSearch
    // setting.
    void SetUp() override {
        unsetenv("VESKAR_HOME");
        m_home.Write("checklist.dat", refdata_test::ScrambleWithDefaultKey(refdata_test::PlainBytes(kCheckList)));
        fs::create_directories(m_prefix / "drive_c");
        fs::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", m_prefix / "system.reg");
        Exe("Program Files/Writer/writer.exe", SVersionSpec::Simple("Acme", "Acme Writer", "5.0.2", "WRITER.EXE"));
        Exe("Program Files/Gana/gana.exe", SVersionSpec::Simple("가나소프트", "가나 편집기", "3.1", "GANA.EXE"));
        Exe("windows/sys.exe", SVersionSpec::Simple("Acme", "Acme Sys", "1", "SYS.EXE"));
        Exe("Tools/renamed.exe", SVersionSpec::Simple("Acme", "Acme Sys", "1.2", "SYS.EXE"));
    }
    // Clears any folder hook so the SIGINT raised in the interrupt test cannot reach later tests.
    void TearDown() override { SetScanFolderHook(nullptr); }

    // Creates the parent folders under drive_c and writes a PE file with the given version
    // resource. ASSERT_TRUE in this void helper returns only from the helper, so the calling test
    // still goes on after a failed write.
    void Exe(const std::string& path, const SVersionSpec& spec) {
        fs::create_directories(fs::path(Root() + "/" + path).parent_path());
        ASSERT_TRUE(CPeWriter().SetVersion(spec).Write(Root() + "/" + path));
    }
    std::string Root() const { return m_prefix / "drive_c"; }
    // Scans write to CheckOut/IPT under the home, naming each file group_name.ipt.
    std::string Ipt(const std::string& name) const { return m_home.Path() + "/CheckOut/IPT/" + name; }

    // Prepends --home so every command reads reference data and settings from this test's folder
    // and writes its output there.
    SRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", m_home.Path()});
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(args, io);
        return {code, out.str(), err.str()};
    }
    // A scan of drive_c for group 영업부 as a brand PC. Callers add --name, --detail or --force.
    // Without --name, the file name is built from the computer name and a date.
    SRun Scan(std::vector<std::string> extra) {
        std::vector<std::string> args = {"scan", "--root", Root(), "--group", "영업부", "--pc-kind", "brand"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    // Home folder: checklist.dat, VskSetting.ini and the IPT output.
    TempDir m_home;
    // The Wine prefix: drive_c plus system.reg.
    TempDir m_prefix;
};

} // namespace

// "products: 1" counts only the Writer match; the SW table also holds the OS row with id 0, so it
// has 2 rows. gana.exe, which is in no list, is reported once as a registry program. The
// WORDPAD.EXE named in App Paths does not exist, so it adds nothing.
TEST_F(CmdScanTest, ScansAnOfflineSystemIntoTheIptFolder) {
    SRun r = Scan({"--name", "first"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::string path = Ipt("영업부_first.ipt");
    EXPECT_EQ(r.out, path + "\nOS: WindowsXP(Pro), products: 1, registry programs: 1\n");
    EXPECT_EQ(r.err, ""); // no progress when standard error is not a terminal

    CIptFile ipt;
    ASSERT_TRUE(ipt.Load(path));
    EXPECT_EQ(ipt.GetHeaderTable()->GetCell(0, "VeskarVer"), "1");
    EXPECT_THAT(*ipt.GetUserTable()->GetRow(0),
                ElementsAre("영업부", "WINEPC", "-", "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz", "WindowsXP(Pro)", "0", "-"));
    ASSERT_EQ(ipt.GetSwTable()->GetCount(), 2);
    EXPECT_EQ(ipt.GetSwTable()->JoinRow(0), "0\t-\t-\t-\t-\t-\tMicrosoft\tWindowsXP(Pro)\t405000\tC:\\windows");
    EXPECT_EQ(ipt.GetSwTable()->JoinRow(1),
              "101\tAcme\tAcme Writer\t5\tWRITER.EXE\twriter.exe\tAcme\tWriter 5\t1000\tC:\\Program Files\\Writer");
    ASSERT_EQ(ipt.GetKeyTable()->GetCount(), 1);
    // Version 3.1 is stored as 3, just as Writer's 5.0.2 is stored as 5 in its product row.
    EXPECT_EQ(ipt.GetKeyTable()->JoinRow(0), "가나소프트\t가나 편집기\t3\tGANA.EXE\tgana.exe\tC:\\Program Files\\Gana");
}

// Only the leading "2" of the date part is checked, so the test does not depend on today's date.
TEST_F(CmdScanTest, DefaultNameIsComputerAndDateAndDetailFindsRenamedFiles) {
    SRun r = Scan({"--detail"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_THAT(r.out, StartsWith(Ipt("영업부_WINEPC_2")));
    EXPECT_THAT(r.out, HasSubstr(".ipt\nOS: WindowsXP(Pro), products: 2, registry programs: 1\n"));

    // The DetailSearch setting does the same when --detail is not given.
    m_home.Write("VskSetting.ini", "[Setting]\r\nDetailSearch=1\r\n");
    // DetailSearch=1 in the settings file turns on the detail search without --detail, again
    // giving 2 products.
    r = Scan({"--name", "setting"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_THAT(r.out, HasSubstr("products: 2,"));
}

// Checks the messages for a missing group, a group containing a slash, a missing PC kind and a "."
// or ".." name.
TEST_F(CmdScanTest, RefusesWithTheDialogsMessages) {
    struct SCase {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const std::string root = Root();
    const SCase cases[] = {
        {{"scan", "--root", root, "--pc-kind", "brand"}, kExitFailure, "회사(그룹)명을 입력해 주세요\n"},
        {{"scan", "--root", root, "--group", "a/b", "--pc-kind", "brand"},
         kExitFailure,
         "회사(그룹)명에 / 나 \\ 문자는 쓸 수 없습니다.\n"},
        {{"scan", "--root", root, "--group", "g"}, kExitFailure, "PC 종류를 선택해 주세요\n"},
        {{"scan", "--root", root, "--group", "g", "--pc-kind", "brand", "--name", ".."},
         kExitFailure,
         "파일명으로 \".\" 이나 \"..\" 은 쓸 수 없습니다.\n"},
        {{"scan", "--root", root, "--group", "g", "--pc-kind", "laptop"}, kExitUsage, ""},
        {{"scan", "--root", root, "extra"}, kExitUsage, ""},
        {{"scan", "--root", m_prefix / "missing", "--group", "g", "--pc-kind", "brand"},
         kExitFailure,
         "veskar scan: " + m_prefix / "missing" + ": no such folder\n"},
    };
    // Standard error is compared only when a message is expected. For the usage errors (the
    // unknown kind laptop and an extra argument), only the exit code is checked.
    for (const SCase& c : cases) {
        SRun r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
    }
    // None of the refused runs may have left a file behind.
    EXPECT_FALSE(fs::exists(m_home / "CheckOut/IPT/g_x.ipt"));

    // With no checklist the scan fails with the update hint. A checklist with no rows is refused
    // with the same message plus a line naming the empty section.
    fs::remove(m_home / "checklist.dat");
    SRun r = Scan({});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_EQ(r.err, "체크리스트 파일이 없습니다.\n체크리스트 파일을 갱신해 주십시요(CTRL+U)\n"
                     "(명령줄에서는: veskar refdata update)\n");
    // One without products would find nothing: refused, with the reason.
    m_home.Write("checklist.dat", refdata_test::ScrambleWithDefaultKey(refdata_test::PlainBytes(
                                      "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n#CHECKLIST_END\n")));
    r = Scan({});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("체크리스트 파일이 없습니다.\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  #CHECKLIST HAS NO ROWS : "), std::string::npos) << r.err;
}

// The first scan creates the file, and the test then overwrites it with "old". A second scan
// without --force must fail with the replace prompt and leave "old" untouched. With --force the
// contents change.
TEST_F(CmdScanTest, ReplacesAnExistingFileOnlyWithForce) {
    ASSERT_EQ(Scan({"--name", "x"}).code, kExitOk);
    const std::string path = Ipt("영업부_x.ipt");
    m_home.Write("CheckOut/IPT/영업부_x.ipt", "old");
    SRun r = Scan({"--name", "x"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_THAT(r.err, StartsWith(path + "는(은) 이미 있습니다.\n바꾸시겠습니까?"));
    EXPECT_EQ(ReadFileBytes(path), "old");
    r = Scan({"--name", "x", "--force"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(ReadFileBytes(path), "old");
}

// The hook raises SIGINT from inside the folder walk. The run must fail with the "not completed"
// message, print nothing and leave neither the IPT file nor a .tmp file beside it.
TEST_F(CmdScanTest, InterruptStopsTheScanAndSavesNothing) {
    // Ctrl-C arrives while the walk is in a folder: the handler is the one the command installed.
    SetScanFolderHook([](const std::string&) { std::raise(SIGINT); });
    SRun r = Scan({"--name", "stopped"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_EQ(r.err, "점검을 완료하지 못했습니다.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(Ipt("영업부_stopped.ipt")));
    EXPECT_FALSE(fs::exists(Ipt("영업부_stopped.ipt.tmp")));
}

TEST_F(CmdScanTest, AddShowAndExportAnIptFile) {
    ASSERT_EQ(Scan({"--name", "pc"}).code, kExitOk);
    const std::string path = Ipt("영업부_pc.ipt");

    // A file added by hand takes the next row number, 004, after the three scanned rows, and has
    // kind 3. Adding the same file again is refused with that number. A PE file without version
    // information, or a missing file, also fails.
    SRun r = Run({"add", path, Root() + "/Tools/renamed.exe"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "004\t3\tAcme\tAcme Sys\t1\tSYS.EXE\trenamed.exe\t" + Root() + "/Tools\n");
    r = Run({"add", path, Root() + "/Tools/renamed.exe"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_EQ(r.err, "이미 등록되어 있습니다. (004)\n");
    m_home.Write("plain.exe", "");
    ASSERT_TRUE(CPeWriter().Write(m_home / "plain.exe"));
    r = Run({"add", path, m_home / "plain.exe"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_EQ(r.err, "파일 정보가 없습니다.\n");
    EXPECT_EQ(Run({"add", path, m_home / "none.exe"}).code, kExitFailure);

    // show lists the header, then the row counts per list, then every row with its kind: 1
    // product, 2 registry program, 3 added.
    r = Run({"show", path});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_THAT(r.out, HasSubstr("그룹명\tPC명\t사용자명\tPC기종\tOS명\tPC종류\n"
                                 "영업부\tWINEPC\t-\tIntel(R) Core(TM) i5-8400 CPU @ 2.80GHz\tWindowsXP(Pro)\t브랜드 PC\n"));
    EXPECT_THAT(r.out, HasSubstr("#SWLIST: 2, #KEYLIST: 1, #ADDLIST: 1\n"));
    EXPECT_THAT(r.out, HasSubstr("순번\t구분\t저작권사\t프로그램명\t버전\t원본파일명\t실행파일명\t파일경로\n"
                                 "001\t1\tMicrosoft\tWindowsXP(Pro)\t-\t-\t-\tC:\\windows\n"
                                 "002\t1\tAcme\tWriter 5\t5\tWRITER.EXE\twriter.exe\tC:\\Program Files\\Writer\n"
                                 "003\t2\t가나소프트\t가나 편집기\t3\tGANA.EXE\tgana.exe\tC:\\Program Files\\Gana\n"
                                 "004\t3\tAcme\tAcme Sys\t1\tSYS.EXE\trenamed.exe\t"));

    const std::string out = m_home / "pc.txt";
    // The export is decoded from CP949 before comparing, and its lines end in CRLF.
    r = Run({"export", path, out});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::string text = Cp949ToUtf8(ReadFileBytes(out));
    EXPECT_THAT(text, StartsWith("그룹명\tPC명\t사용자명\tPC기종\tOS명\tPC종류\r\n"));
    EXPECT_THAT(text, HasSubstr("2\t가나소프트\t가나 편집기\t3\tGANA.EXE\tgana.exe\tC:\\Program Files\\Gana\t\r\n"));
}

// An unknown extension, or export with no output path, is a usage error. A damaged or missing file
// of a known kind is a failure, and its message begins with the name of the command that was run.
TEST_F(CmdScanTest, ShowAndExportTellFilesApartByExtension) {
    m_home.Write("a.doc", "x");
    SRun r = Run({"show", m_home / "a.doc"});
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_THAT(r.err, HasSubstr("not an .ipt, .tls or .rst file"));
    EXPECT_EQ(Run({"export", m_home / "a.doc", m_home / "a.txt"}).code, kExitUsage);
    EXPECT_EQ(Run({"export", m_home / "a.ipt"}).code, kExitUsage);
    // A damaged or missing file of a known kind is a failure, not a usage error.
    m_home.Write("bad.ipt", "garbage\r\n");
    // Each names the command that was given.
    for (const char* name : {"bad.ipt", "none.tls", "none.rst"}) {
        SRun failed = Run({"show", m_home / name});
        EXPECT_EQ(failed.code, kExitFailure) << name;
        EXPECT_EQ(failed.err.rfind("veskar show: ", 0), 0u) << failed.err;
        SRun exported = Run({"export", m_home / name, m_home / "out.txt"});
        EXPECT_EQ(exported.err.rfind("veskar export: ", 0), 0u) << exported.err;
    }
}

// A program added by hand to the scan of an offline system is stored under its Windows path, as the
// scanned programs are, whether it is named by where the system is mounted or by its Windows path.
TEST_F(CmdScanTest, AddOnAnOfflineSystemStoresTheWindowsPath) {
    // With --root, a file is added by its Windows path. A path under the mount maps to C:\Tools.
    // The Windows path is matched without regard to case ("C:\tools\sub dir\OTHER.EXE") but stored
    // with the case found on disk: other.exe in C:\Tools\Sub Dir, as row 005.
    ASSERT_EQ(Scan({"--name", "pc"}).code, kExitOk);
    const std::string path = Ipt("영업부_pc.ipt");
    Exe("Tools/Sub Dir/other.exe", SVersionSpec::Simple("Baro", "Baro Tool", "2.1", "BARO.EXE"));

    const struct {
        std::string exe, out;
    } added[] = {
        {Root() + "/Tools/renamed.exe", "004\t3\tAcme\tAcme Sys\t1\tSYS.EXE\trenamed.exe\tC:\\Tools\n"},
        {"C:\\tools\\sub dir\\OTHER.EXE", "005\t3\tBaro\tBaro Tool\t2\tBARO.EXE\tother.exe\tC:\\Tools\\Sub Dir\n"},
    };
    for (const auto& a : added) {
        SRun r = Run({"add", "--root", Root(), path, a.exe});
        ASSERT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(r.out, a.out);
    }
    // Written so: "veskar show" reads the rows back from the file.
    EXPECT_NE(Run({"show", path}).out.find("other.exe\tC:\\Tools\\Sub Dir\n"), std::string::npos);

    // A file outside the root is refused with a message naming the root, and a root that does not
    // exist fails.
    m_home.Write("outside.exe", "");
    ASSERT_TRUE(CPeWriter().SetVersion(SVersionSpec::Simple("X", "X", "1", "X.EXE")).Write(m_home / "outside.exe"));
    SRun outside = Run({"add", "--root", Root(), path, m_home / "outside.exe"});
    EXPECT_EQ(outside.code, kExitFailure);
    EXPECT_EQ(outside.err, "veskar add: " + m_home / "outside.exe" + " is not on the system under " + Root() + "\n");
    EXPECT_EQ(Run({"add", "--root", m_home / "nowhere", path, m_home / "outside.exe"}).code, kExitFailure);
}
