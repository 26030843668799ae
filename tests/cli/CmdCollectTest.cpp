// SPDX-License-Identifier: Apache-2.0
// "veskar collect" run in-process against a temporary home: which files it takes, where it writes, what
// it prints, and how it fails.
#include <gtest/gtest.h>
#include <unistd.h>
#include <stdlib.h>

#include <filesystem>
#include <cctype>
#include <chrono>
#include <sstream>

#include "cli/CliCommand.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "refdata/RefdataTestKit.h"
#include "support/TempDir.h"

namespace {

struct SRun {
    int code;
    std::string out, err;
};

// One PC's IPT file: the user row, "#SWLIST" rows and "#KEYLIST" rows, CP949 with CR CR LF.
std::string IptBytes(const std::string& pc, const std::vector<std::string>& sw,
                     const std::vector<std::string>& key = {}, const std::string& scanTime = "20240102_030405") {
    std::string text = "#HEADER_START\r\r\n1\t" + scanTime + "\t-\r\r\n#HEADER_END\r\r\n";
    text += "#USERINFO_START\r\r\n본사\t" + pc + "\t사용자\tIntel\tWindows XP\t0\t-\r\r\n#USERINFO_END\r\r\n";
    text += "#SWLIST_START\r\r\n";
    for (const std::string& row : sw) text += row + "\r\r\n";
    text += "#SWLIST_END\r\r\n#KEYLIST_START\r\r\n";
    for (const std::string& row : key) text += row + "\r\r\n";
    text += "#KEYLIST_END\r\r\n#ADDLIST_START\r\r\n#ADDLIST_END\r\r\n";
    return Utf8ToCp949(text);
}

// DB_ID, COMPANY, PRODUCT, VERSION, ORIGINAL_FILE, EXE_FILE, DISP_COMPANY, DISP_PRODUCT, PRICE, PATH
std::string Sw(const std::string& dbId, const std::string& company, const std::string& product) {
    return dbId + "\t" + company + "\t" + product + "\t1\tapp.exe\tapp.exe\t" + company + "\t" + product +
           "\t100\tC:\\App";
}

class CmdCollectTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VESKAR_HOME");
        // Products 12 and 57 together are the package 900's edition "Pro".
        m_home.Write("package.dat", refdata_test::ScrambleWithDefaultKey(refdata_test::PlainBytes(
                                        "#HEADER_START\n2024.06.01\n#HEADER_END\n"
                                        "#PACKAGE_START\n900\tMaker\tSuite\t12;57;\n#PACKAGE_END\n"
                                        "#SUB_START\n900\tPro\t500\t12;57;\n#SUB_END\n")));
    }

    std::string Ipt(const std::string& name, const std::string& bytes) {
        return m_home.Write("CheckOut/IPT/" + name, bytes);
    }
    // Two PCs with the package, a product, the operating system and a registry program.
    void WriteTwoPcs() {
        m_a = Ipt("a.ipt", IptBytes("PC-A", {Sw("12", "Maker", "Word"), Sw("57", "Maker", "Calc"),
                                             Sw("5", "Acme", "Tool"), Sw("0", "Microsoft", "Windows")},
                                    {"Vim\tgvim\t7\tgvim.exe\tgvim.exe\tC:\\Vim"}));
        m_b = Ipt("b.ipt", IptBytes("PC-B", {Sw("5", "Acme", "Tool"), Sw("12", "Maker", "Word")}));
    }

    SRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", m_home.Path(), "collect"});
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(args, io);
        return {code, out.str(), err.str()};
    }

    TempDir m_home;
    std::string m_a, m_b;
};

} // namespace

TEST_F(CmdCollectTest, MergesTheGivenFilesInOrderAndPrintsThePathAndASummary) {
    WriteTwoPcs();
    const std::string out = m_home / "out.tls";
    SRun r = Run({m_b, m_a, "-o", out});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, out + "\nPCs: 2, packages: 1, products: 3, registry programs: 1, hand-added programs: 0\n");
    EXPECT_EQ(r.err, "");

    CTlsFile tls;
    ASSERT_TRUE(tls.Load(out));
    EXPECT_EQ(tls.GetHeaderTable()->GetCell(0, "VeskarVer"), "1");
    // The files in the order given; the vendor's product first.
    EXPECT_EQ(tls.GetUserTable()->GetCell(0, "PC_NAME"), "PC-B");
    EXPECT_EQ(tls.GetSwTable()->GetCell(0, "DISP_COMPANY"), "Microsoft");
    // PC-B has only one member: its product 12 counts alone; PC-A's pair is the package.
    EXPECT_EQ(tls.GetPackageTable()->JoinRow(0), "900\tMaker\tSuite(Pro)\t500\t1");
    EXPECT_EQ(tls.GetSwTable()->GetCell(1, "DISP_PRODUCT"), "Word");
    EXPECT_EQ(tls.GetSwTable()->GetCell(1, "COUNT"), "1");
    EXPECT_EQ(tls.GetSwTable()->GetCell(2, "DISP_PRODUCT"), "Tool");
    EXPECT_EQ(tls.GetSwTable()->GetCell(2, "COUNT"), "2");
}

TEST_F(CmdCollectTest, AllTakesEveryIptFileOfTheWorkFolderAndWritesToTheTlsFolderByDefault) {
    WriteTwoPcs();
    Ipt("C.IPT", IptBytes("PC-C", {Sw("5", "Acme", "Tool")}));
    Ipt("notes.txt", "not an IPT file");
    Ipt("old.ipt.bak", "not an IPT file");
    SRun r = Run({"--all"});
    ASSERT_EQ(r.code, kExitOk) << r.err;

    // The path printed is the TLS folder's, named by the time stamp "YYYYMMDD_HHMMSS".
    const std::string prefix = m_home.Path() + "/CheckOut/TLS/";
    const size_t at = r.out.find(prefix);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string stamp = r.out.substr(at + prefix.size(), 15);
    ASSERT_EQ(r.out.substr(at + prefix.size() + 15, 5), ".tls\n") << r.out;
    for (size_t i = 0; i < stamp.size(); ++i) {
        EXPECT_TRUE(i == 8 ? stamp[i] == '_' : std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
    }
    CTlsFile tls;
    ASSERT_TRUE(tls.Load(prefix + stamp + ".tls"));
    // By name: C.IPT, a.ipt, b.ipt.
    EXPECT_EQ(tls.GetUserTable()->GetCount(), 3);
    EXPECT_EQ(tls.GetUserTable()->GetCell(0, "PC_NAME"), "PC-C");
    EXPECT_EQ(tls.GetUserTable()->GetCell(2, "PC_NAME"), "PC-B");
}

TEST_F(CmdCollectTest, AFileThatCannotBeMergedStopsWithoutSavingUnlessToldToGoOn) {
    WriteTwoPcs();
    const std::string bad = Ipt("bad.ipt", "#HEADER_START\r\r\n1\r\r\n");
    // A collection there already, which --force lets a finished collect replace.
    const std::string out = m_home.Write("out.tls", "previous collection");

    SRun stopped = Run({m_a, bad, m_b, "-o", out, "--force"});
    EXPECT_EQ(stopped.code, kExitFailure);
    EXPECT_EQ(stopped.err.rfind("veskar collect: " + bad + " 파일을 취합할 수 없습니다. (damaged", 0), 0u) << stopped.err;
    EXPECT_EQ(stopped.out, "");
    EXPECT_EQ(ReadFileBytes(out), "previous collection");

    SRun goingOn = Run({m_a, bad, m_b, "-o", out, "--force", "--keep-going"});
    ASSERT_EQ(goingOn.code, kExitOk);
    EXPECT_EQ(goingOn.err, stopped.err);
    EXPECT_EQ(goingOn.out, out + "\nPCs: 2, packages: 1, products: 3, registry programs: 1, hand-added programs: 0, "
                                 "files not collected: 1\n");
    CTlsFile tls;
    ASSERT_TRUE(tls.Load(out));
    EXPECT_EQ(tls.GetUserTable()->GetCell(1, "PC_NAME"), "PC-B");
}

TEST_F(CmdCollectTest, AFileGivenTwiceStopsWithoutSavingUnlessToldToGoOn) {
    WriteTwoPcs();
    const std::string out = m_home.Write("out.tls", "previous collection");
    const std::string message = m_a + " 파일은 이미 취합한 " + m_a + " 파일과 같아 취합하지 않습니다.\n";

    SRun stopped = Run({m_a, m_b, m_a, "-o", out, "--force"});
    EXPECT_EQ(stopped.code, kExitFailure);
    EXPECT_EQ(stopped.err, message);
    EXPECT_EQ(ReadFileBytes(out), "previous collection");

    SRun goingOn = Run({m_a, m_b, m_a, "-o", out, "--force", "--keep-going"});
    ASSERT_EQ(goingOn.code, kExitOk) << goingOn.err;
    EXPECT_EQ(goingOn.err, message);
    EXPECT_NE(goingOn.out.find("PCs: 2,"), std::string::npos) << goingOn.out;
    EXPECT_NE(goingOn.out.find("files not collected: 1"), std::string::npos) << goingOn.out;
}

// Two files of one PC would count it and its installations twice: refused with the list unless the
// newest scan of each PC, or every file, is asked for. Nothing is written before the choice.
TEST_F(CmdCollectTest, ScansOfOnePcAreRefusedUnlessTheNewestOrEveryScanIsAskedFor) {
    WriteTwoPcs(); // PC-A and PC-B, scanned 2024-01-02
    const std::string later = Ipt("a-again.ipt", IptBytes("pc-a", {Sw("5", "Acme", "Tool")}, {}, "20250301_090000"));
    const std::string copy = Ipt("a-copy.ipt", ReadFileBytes(m_a));
    const std::string sameTime = Ipt("b-again.ipt", IptBytes("PC-B", {Sw("7", "Acme", "Other")}));
    const std::string unnamed1 = Ipt("u1.ipt", IptBytes("-", {Sw("5", "Acme", "Tool")}));
    const std::string unnamed2 = Ipt("u2.ipt", IptBytes("-", {Sw("7", "Acme", "Other")}));
    // The same scan time: the file written later is the newer.
    const auto now = std::filesystem::last_write_time(m_b);
    std::filesystem::last_write_time(sameTime, now + std::chrono::seconds(5));
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string choice;
        int code;
        std::vector<std::string> pcs; // the collection's PCs, in order; empty: nothing written
        std::string err;              // a line the error output holds
    } cases[] = {
        {"another day, names differing in case", {m_a, m_b, later}, "", kExitFailure, {},
         "pc-a\n  a-again.ipt (2025-03-01 09:00:00)\n  a.ipt (2024-01-02 03:04:05)\n"},
        {"another day, newest", {m_a, m_b, later}, "--newest", kExitOk, {"PC-B", "pc-a"}, m_a + ": an older scan of pc-a"},
        {"another day, every scan", {m_a, m_b, later}, "--every-scan", kExitOk, {"PC-A", "PC-B", "pc-a"}, ""},
        {"a copy under another name", {m_a, copy}, "", kExitFailure, {}, "  a-copy.ipt (2024-01-02 03:04:05)\n"},
        {"a copy, newest", {m_a, copy, m_b}, "--newest", kExitOk, {"PC-A", "PC-B"}, ""},
        {"one scan time, file time decides", {sameTime, m_b}, "--newest", kExitOk, {"PC-B"}, m_b + ": an older scan"},
        {"no PC name is no PC", {unnamed1, unnamed2}, "", kExitOk, {"-", "-"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = m_home / "out.tls";
        std::filesystem::remove(out);
        std::vector<std::string> args = c.files;
        args.insert(args.end(), {"-o", out});
        if (!c.choice.empty()) args.push_back(c.choice);
        SRun r = Run(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.pcs.empty()) {
            EXPECT_NE(r.err.find("--newest"), std::string::npos) << r.err;
            EXPECT_FALSE(FileExists(out));
            continue;
        }
        CTlsFile tls;
        ASSERT_TRUE(tls.Load(out));
        std::vector<std::string> pcs;
        for (int i = 0; i < tls.GetUserTable()->GetCount(); ++i) pcs.push_back(tls.GetUserTable()->GetCell(i, "PC_NAME"));
        EXPECT_EQ(pcs, c.pcs);
    }
    EXPECT_EQ(Run({m_a, "--newest", "--every-scan"}).code, kExitUsage);
}

TEST_F(CmdCollectTest, FailuresBeforeAndAfterTheMergeExitWithOne) {
    WriteTwoPcs();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool removePackage;
        std::string err;
    } cases[] = {
        {"no package file", {m_a, "-o", m_home / "x.tls"}, true,
         "패키지 파일이 없습니다.\n패키지파일을 갱신해 주십시요(CTRL+U)\n(명령줄에서는: veskar refdata update)\n"},
        {"the TLS file cannot be written", {m_a, "-o", m_home / "no/such/x.tls"}, false,
         m_home / "no/such/x.tls" + " 파일을 저장할 수 없습니다.\n"},
        // Last: it removes the IPT files.
        {"no IPT file in the work folder", {"--all", "-o", m_home / "x.tls"}, false, "취합할 대상이 없습니다.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removePackage) std::filesystem::rename(m_home / "package.dat", m_home / "package.away");
        if (std::string(c.name).find("work folder") != std::string::npos) {
            std::filesystem::remove(m_a);
            std::filesystem::remove(m_b);
        }
        SRun r = Run(c.args);
        EXPECT_EQ(r.code, kExitFailure);
        EXPECT_EQ(r.err, c.err);
        // A failed save is never announced as a written file.
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(FileExists(m_home / "x.tls"));
        if (c.removePackage) std::filesystem::rename(m_home / "package.away", m_home / "package.dat");
    }
    EXPECT_FALSE(FileExists(m_home / "CheckOut/TLS"));
}

TEST_F(CmdCollectTest, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--all", "a.ipt"}, {"a.ipt", "--bogus"}, {"a.ipt", "-o"}, {"--keep-going"},
    };
    for (const auto& args : cases) {
        SRun r = Run(args);
        EXPECT_EQ(r.code, kExitUsage) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage: veskar collect"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    SRun help = Run({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("--keep-going"), std::string::npos);
}

// Each file that cannot be collected says why, under the command's prefix; a bare name is looked up in
// CheckOut/IPT when the current folder does not have it.
TEST_F(CmdCollectTest, AFileThatCannotBeCollectedSaysWhyAndBareNamesComeFromTheIptFolder) {
    WriteTwoPcs();
    const std::string notIpt = m_home.Write("notes.ipt", "plain notes, not a scan\n");
    const std::string damaged = Ipt("damaged.ipt", "#HEADER_START\r\r\n1\r\r\n");
    // The test moves into the home for relative names; the folder goes away with the test.
    struct SLeave {
        ~SLeave() {
            if (chdir("/") != 0) perror("chdir");
        }
    } leave;
    ASSERT_EQ(chdir(m_home.Path().c_str()), 0);
    const struct {
        std::string given, shown, reason;
    } cases[] = {
        {m_home / "gone.ipt", m_home / "gone.ipt", "(no such file)"},
        {notIpt, notIpt, "(not an IPT file"},
        {"damaged.ipt", damaged, "(damaged"},
        {m_home.Path(), m_home.Path(), "(not a regular file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        SRun r = Run({"a.ipt", c.given, "-o", m_home / "out.tls"});
        EXPECT_EQ(r.code, kExitFailure);
        EXPECT_EQ(r.err.rfind("veskar collect: " + c.shown + " 파일을 취합할 수 없습니다. " + c.reason, 0), 0u) << r.err;
        EXPECT_FALSE(FileExists(m_home / "out.tls"));
    }
    // Both bare names found in CheckOut/IPT.
    SRun bare = Run({"a.ipt", "b.ipt", "-o", m_home / "out.tls"});
    ASSERT_EQ(bare.code, kExitOk) << bare.err;
}
