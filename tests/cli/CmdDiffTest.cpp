// SPDX-License-Identifier: Apache-2.0
// `veskar diff` and `veskar export --installations`, run in-process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "cli/CliCommand.h"
#include "core/CDataTable.h"
#include "core/CTextCodec.h"
#include "result/CRstFile.h"
#include "support/TempDir.h"

namespace {

// Kept inside the anonymous namespace so that it cannot clash with an SRun of the same shape
// declared elsewhere: the exit code of one in-process run and all it wrote to each stream.
struct SRun {
    int code;
    std::string out, err;
};

// Each test gets two result files in m_work, saved once in SetUp, and an empty m_home. The home is
// only passed to VeskarMain and holds nothing these commands read.
class CmdDiffTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared so that a value in the test runner's environment cannot reach VeskarMain; the
        // home then comes only from the --home that Run adds.
        unsetenv("VESKAR_HOME");
        // Last year: two PCs. This year: PC-2 gone, PC-3 new, the editor's licences bought, a viewer on PC-1.
        m_old =
            Save("2023.rst", {{"영업부", "PC-1"}, {"영업부", "PC-2"}},
                 {{"Maker & Co", "Editor", "2", "0"}, {"Zip Co", "Zip", "1", "0"}}, {{0, 0}, {0, 1}, {1, 1}});
        // Row positions matter. PC-1 is row 0 in the old file but row 1 in the new one, so the
        // same history pairs describe different machines. Old: Editor on PC-1 and PC-2, Zip on
        // PC-2. New: Editor on PC-3 and PC-1, Viewer on PC-1.
        m_new = Save("2024.rst", {{"개발부", "PC-3"}, {"영업부", "PC-1"}},
                     {{"Maker & Co", "Editor", "2", "2"}, {"New Co", "Viewer", "1", "0"}},
                     {{0, 0}, {0, 1}, {1, 1}});
    }

    // One program row: the installed and genuine counts are kept as text because they go straight
    // into the row's cells.
    struct SProgram {
        const char *company, *product, *installed, *genuine;
    };

    // Builds a result file in memory and saves it under m_work, returning the path. Each history
    // pair is (index into programs, index into pcs), counted from 0 in the order given.
    std::string Save(const std::string& name, const std::vector<std::pair<const char*, const char*>>& pcs,
                     const std::vector<SProgram>& programs, const std::vector<std::pair<int, int>>& history) {
        CRstFile rst;
        // The header gets one tab-split row holding just "1".
        rst.FindTable(CRstFile::kHeader)->AddRowText("1", "\t");
        for (const auto& [group, pc] : pcs)
            rst.FindTable(CRstFile::kUserInfo)->AddRow({group, pc, "U", "-", "-", "-", "-"});
        for (const SProgram& p : programs) {
            // Version "6" and price "1000" match the expected comparison. The old file has 3
            // copies not genuine (2+1), and 3 × 1000 gives the 3,000 unowned amount. The new file
            // has 1 such copy, which gives 1,000. The installed count goes into two cells of the
            // row.
            rst.FindTable(CRstFile::kSwList)
                ->AddRow({"301", "1", "1", p.company, p.product, "6", "ed.exe", p.installed, p.genuine,
                          "1000", p.installed, "N"});
        }
        // One history row per (program, PC) pair. Every row names the same executable and folder,
        // so only the indexes tell the rows apart.
        for (const auto& [sw, pc] : history) {
            rst.FindTable(CRstFile::kHistory)
                ->AddRow({std::to_string(sw), std::to_string(pc), "ed.exe", "C:\\Program Files\\Ed", "N"});
        }
        const std::string path = m_work / name;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void. A failed save is reported and the test goes on to fail on the missing
        // file.
        EXPECT_TRUE(rst.Save(path));
        return path;
    }

    // Only --home is added, so each test names the subcommand ("diff" or "export") itself.
    SRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", m_home.Path()});
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(args, io);
        return {code, out.str(), err.str()};
    }

    TempDir m_home;
    TempDir m_work;
    std::string m_old, m_new;
};

}  // namespace

// Totals traced from SetUp: copies go from 3 to 3−2=1, and the rate from 3/3=100 to 1/3, printed
// as 34. PC-3 is the one PC added and PC-2 the one deleted. PC-1 counts as changed because Viewer
// joined Editor on it.
TEST_F(CmdDiffTest, PrintsTheTotalsAndTheChangedProgramsLargestFirst) {
    const SRun r = Run({"diff", m_old, m_new});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "이전 결과 : " + m_old + "\n이번 결과 : " + m_new +
                         "\n\n항목\t이전\t이번\t증감\n"
                         "PC 수량(대)\t2\t2\t0\n"
                         "프로그램(종)\t2\t2\t0\n"
                         "설치수량\t3\t3\t0\n"
                         "정품수량\t0\t2\t+2\n"
                         "복제수량\t3\t1\t-2\n"
                         "불법복제율(%)\t100\t34\t-66\n"
                         "미보유 금액(원)\t3,000\t1,000\t-2,000\n\n"
                         "PC : 추가 1대, 삭제 1대, 설치 변동 1대\n"
                         "프로그램 : 추가 1종, 삭제 1종, 변경 1종\n\n"
                         "변동\t저작권사\t프로그램명\t버전\t구분\t설치(이전)\t설치(이번)\t정품(이전)\t정품("
                         "이번)\t복제(이전)"
                         "\t복제(이번)\n"
                         "변경\tMaker & Co\tEditor\t6\t1\t2\t2\t0\t2\t2\t0\n"
                         "추가\tNew Co\tViewer\t6\t1\t0\t1\t0\t0\t0\t1\n"
                         "삭제\tZip Co\tZip\t6\t1\t1\t0\t0\t0\t1\t0\n");
}

// Comparing a file with itself gives all-zero counts. The per-program table, heading included, is
// left out when there are no changes.
TEST_F(CmdDiffTest, AResultAgainstItselfHasNoChanges) {
    const SRun r = Run({"diff", m_new, m_new});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.out.find("PC : 추가 0대, 삭제 0대, 설치 변동 0대\n프로그램 : 추가 0종, 삭제 0종, 변경 0종\n"),
              std::string::npos);
    EXPECT_EQ(r.out.find("변동\t저작권사"), std::string::npos);
}

// With a trailing "/" the argument names a folder. The program picks the file name inside it,
// creates the folder, and prints the page's path on a line of its own.
TEST_F(CmdDiffTest, OutWritesTheComparisonPageInCp949) {
    const std::string folder = m_work / "pages";
    const SRun r = Run({"diff", m_old, m_new, "--out", folder + "/"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::string path = folder + "/결과 비교.html";
    EXPECT_NE(r.out.find("\n" + path + "\n"), std::string::npos);
    // The page is written in CP949, so it is decoded before matching the UTF-8 text in the test.
    const std::string page = Cp949ToUtf8(ReadFileBytes(path));
    EXPECT_NE(page.find("charset=euc-kr"), std::string::npos);
    EXPECT_NE(page.find("Maker &amp; Co"), std::string::npos);
    EXPECT_NE(
        page.find("align='center'>추가</td>    <td width='30%' height='30' align='center'>개발부</td>    "
                  "<td width='25%' height='30' align='center'>PC-3</td>"),
        std::string::npos);                                       // the PC added
    EXPECT_NE(page.find("PC-1<br>(영업부)"), std::string::npos);  // the PC whose programs changed
    EXPECT_NE(page.find("Viewer 6"), std::string::npos);          // installed on PC-1 since
    // No raw "Maker & Co" anywhere means every occurrence of the company name in the page was
    // escaped.
    EXPECT_EQ(page.find("Maker & Co"), std::string::npos);
}

// A workbook starts with "PK" because xlsx is a zip archive.
TEST_F(CmdDiffTest, WorkbookAndUsageErrors) {
    const std::string xlsx = m_work / "compare.xlsx";
    SRun r = Run({"diff", m_old, m_new, "--xlsx", xlsx});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(ReadFileBytes(xlsx).substr(0, 2), "PK");

    // Each of these is a usage error (exit 2): fewer or more than two result files, --out together
    // with --pdf, --xlsx with no path, or an unknown option.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"diff"},
                                               {"diff", m_old},
                                               {"diff", m_old, m_new, m_new},
                                               {"diff", m_old, m_new, "--out", "a", "--pdf", "b"},
                                               {"diff", m_old, m_new, "--xlsx"},
                                               {"diff", m_old, m_new, "--bogus"}}) {
        r = Run(args);
        EXPECT_EQ(r.code, kExitUsage) << args.size();
        EXPECT_NE(r.err.find("usage: veskar diff"), std::string::npos);
    }
    // A file that is missing is a failure (exit 1) rather than a usage error, and the message
    // names that file.
    r = Run({"diff", m_old, m_work / "missing.rst"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_NE(r.err.find("missing.rst"), std::string::npos);
}

// The old file has three history rows, so three installation rows. The option only accepts an
// .xlsx destination and a result file as the source; a .txt output or a .tls input is refused as
// usage.
TEST_F(CmdDiffTest, ExportInstallationsWritesOneRowPerInstallation) {
    const std::string xlsx = m_work / "rows.xlsx";
    SRun r = Run({"export", m_old, xlsx, "--installations"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "installations 3\n");
    EXPECT_EQ(ReadFileBytes(xlsx).substr(0, 2), "PK");
    r = Run({"export", m_old, m_work / "rows.txt", "--installations"});
    EXPECT_EQ(r.code, kExitUsage);
    r = Run({"export", m_work / "x.tls", xlsx, "--installations"});
    EXPECT_EQ(r.code, kExitUsage);
}
