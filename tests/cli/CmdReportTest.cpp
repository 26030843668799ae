// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cli/CliCommand.h"
#include "core/CDataTable.h"
#include "core/CTextCodec.h"
#include "result/CRstFile.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// SRun holds what one in-process run of the program gave back: its exit code, and everything it
// wrote to standard output and to standard error.
struct SRun {
    int code;
    std::string out, err;
};

// Every test gets a fresh home folder and work folder. SetUp saves one small result into the work
// folder before each test. It has one header row, one PC, one program and one installation of it.
class CmdReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable is cleared so that the --home option added by Run is the only home. A value
        // inherited from the environment cannot send the pages somewhere else.
        unsetenv("VESKAR_HOME");
        CRstFile rst;
        rst.FindTable(CRstFile::kHeader)->AddRowText("1", "\t");
        rst.FindTable(CRstFile::kUserInfo)->AddRow({"G", "PC-1", "U", "-", "-", "-", "-"});
        // The ampersand in the maker's name lets the tests check that each page writes it escaped,
        // as "&amp;".
        rst.FindTable(CRstFile::kSwList)
            ->AddRow({"301", "1", "1", "Maker & Co", "Editor", "1.0", "ed.exe", "1", "0", "1000", "1", "N"});
        rst.FindTable(CRstFile::kHistory)->AddRow({"0", "0", "ed.exe", "C:\\Ed", "N"});
        m_rstPath = m_work / "audit.rst";
        ASSERT_TRUE(rst.Save(m_rstPath));
    }

    // Run puts "--home <temp home> report" in front of the given arguments. It runs VeskarMain on
    // string streams, so output and exit code are checked without starting a process.
    SRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", m_home.Path(), "report"});
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(args, io);
        return {code, out.str(), err.str()};
    }

    // Rst gives a path in the default page folder under the home. Rst("") is that folder itself,
    // with its trailing slash, which lets a test check that the folder was never made.
    std::string Rst(const std::string& name) const { return m_home.Path() + "/CheckOut/RST/" + name; }

    TempDir m_home;
    TempDir m_work;
    std::string m_rstPath;
};

} // namespace

TEST_F(CmdReportTest, EachKindWritesItsPageAndPrintsThePath) {
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"sheet", "SW 점검결과 확인표.html"},
        {"sheet-prices", "SW 점검결과 확인표(소비자가포함).html"},
        {"by-program", "SW별 사용현황.html"},
        {"by-pc", "PC별 사용현황.html"},
        {"by-group", "부서별 사용현황.html"},
    };
    // Each kind writes exactly its own page and prints that page's path and a newline. The page is
    // converted with Cp949ToUtf8 before the escaped maker name is looked for in it.
    for (const auto& [kind, file] : kinds) {
        SRun r = Run({m_rstPath, "--kind", kind});
        EXPECT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(r.out, Rst(file) + "\n");
        EXPECT_NE(Cp949ToUtf8(ReadFileBytes(Rst(file))).find("Maker &amp; Co"), std::string::npos) << kind;
    }
}

TEST_F(CmdReportTest, AllIsTheDefaultAndWritesTheFivePagesInDialogOrder) {
    SRun r = Run({m_rstPath});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, Rst("SW 점검결과 확인표.html") + "\n" + Rst("SW 점검결과 확인표(소비자가포함).html") + "\n" +
                         Rst("SW별 사용현황.html") + "\n" + Rst("PC별 사용현황.html") + "\n" +
                         Rst("부서별 사용현황.html") + "\n");
    // The option may come before the file: an explicit "--kind all" placed first prints the same
    // five paths as the default.
    EXPECT_EQ(Run({"--kind", "all", m_rstPath}).out, r.out);
}

TEST_F(CmdReportTest, UsageErrorsExitWithTwo) {
    // The cases are: no file, two files, an unknown kind, --kind with no value, and an unknown
    // option. Each must exit with the usage code, print the usage text to standard error and print
    // nothing to standard output.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {m_rstPath, m_rstPath}, {m_rstPath, "--kind", "pdf"}, {m_rstPath, "--kind"}, {m_rstPath, "--x"}}) {
        SRun r = Run(args);
        EXPECT_EQ(r.code, kExitUsage);
        EXPECT_NE(r.err.find("usage: veskar report"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    // --help is no error: it exits with success and prints to standard output, including the by-pc
    // example.
    SRun help = Run({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("--kind by-pc"), std::string::npos);
}

TEST_F(CmdReportTest, AFileThatIsNoResultFailsWithTheOpenMessage) {
    SRun missing = Run({m_work / "none.rst"});
    EXPECT_EQ(missing.code, kExitFailure);
    EXPECT_NE(missing.err.find("해당 파일이 존재하지 않거나 손상되었습니다."), std::string::npos);
    // The damaged file starts with a header marker but is not a whole result. It fails like a
    // missing file, and no page folder is made for it.
    SRun damaged = Run({m_work.Write("bad.rst", "#HEADER_START\r\r\n1\r\r\n")});
    EXPECT_EQ(damaged.code, kExitFailure);
    EXPECT_FALSE(std::filesystem::exists(Rst("")));
}

TEST_F(CmdReportTest, APageThatCannotBeWrittenFailsWithTheReason) {
    // A non-empty directory stands where the third page must go, so writing that page fails. The
    // first two pages are already written and printed, and standard error names the blocked path
    // followed by ": " and a reason.
    std::filesystem::create_directories(Rst("SW별 사용현황.html/blocked"));
    SRun r = Run({m_rstPath, "--kind", "all"});
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_EQ(r.out, Rst("SW 점검결과 확인표.html") + "\n" + Rst("SW 점검결과 확인표(소비자가포함).html") + "\n");
    EXPECT_NE(r.err.find("인쇄 페이지 생성에 실패하였습니다. " + Rst("SW별 사용현황.html") + ": "), std::string::npos);
}

// Two results' reports side by side: each into its own folder (made when missing), the default folder
// untouched.
TEST_F(CmdReportTest, OutPutsThePagesIntoTheGivenFolder) {
    const std::string first = m_work / "reports/first";
    // The trailing slash is kept on purpose. The printed path joins the page name without a second
    // slash, while "first" has no slash and gets one added.
    const std::string second = m_work / "reports/second/";
    SRun a = Run({m_rstPath, "--kind", "sheet", "--out", first});
    ASSERT_EQ(a.code, kExitOk) << a.err;
    EXPECT_EQ(a.out, first + "/SW 점검결과 확인표.html\n");
    SRun b = Run({m_rstPath, "--kind", "by-pc", "--out", second});
    ASSERT_EQ(b.code, kExitOk) << b.err;
    EXPECT_EQ(b.out, second + "PC별 사용현황.html\n");
    EXPECT_FALSE(FileExists(Rst("SW 점검결과 확인표.html")));

    // An --out that names an existing plain file fails, and the message names it. An empty --out
    // is a usage error, not a failure.
    m_work.Write("a-file", "x");
    SRun blocked = Run({m_rstPath, "--out", m_work / "a-file"});
    EXPECT_EQ(blocked.code, kExitFailure);
    EXPECT_NE(blocked.err.find(m_work / "a-file"), std::string::npos) << blocked.err;
    EXPECT_EQ(Run({m_rstPath, "--out", ""}).code, kExitUsage);
}

// A copy of the program without the printing module beside it (and none installed where it looks)
// writes the HTML pages as ever, and fails for a PDF with a message that names the module.
TEST_F(CmdReportTest, PdfWithoutThePrintingModuleFailsWithAMessage) {
    TempDir folder;
    // The program is copied into an empty folder and run there as a separate process, so no
    // printing module lies beside it.
    const std::string copy = folder / "veskar";
    std::filesystem::copy_file(VESKAR_EXE, copy);
    const std::string veskar = ShellQuote(copy) + " --home " + ShellQuote(m_home.Path()) + " report " +
                               ShellQuote(m_rstPath);
    const SProgramRun html = RunProgram(veskar + " --kind sheet");
    EXPECT_EQ(html.code, kExitOk) << html.err;

    const std::string pdf = m_work / "sheet.pdf";
    const SProgramRun run = RunProgram(veskar + " --kind sheet --pdf " + ShellQuote(pdf));
    EXPECT_EQ(run.code, kExitFailure);
    EXPECT_EQ(run.out, "");
    // Only the start of the message and its closing ")\n" are compared. The text after the second
    // folder path is left unchecked.
    const std::string said = "veskar report: cannot find the printing module veskar-print.so (looked in " +
                             folder.Path() + " and " + folder.Path() + "/";
    EXPECT_EQ(run.err.substr(0, said.size()), said);
    EXPECT_EQ(run.err.substr(run.err.size() - 2), ")\n");
    EXPECT_FALSE(FileExists(pdf));
}
