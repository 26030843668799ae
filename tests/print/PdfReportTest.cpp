// SPDX-License-Identifier: Apache-2.0
// `veskar report --pdf` as a user runs it, without a display: the text of the PDF read back with
// pdftotext, its sheets counted with pdfinfo.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/CDataTable.h"
#include "report/ResultBuilder.h"
#include "support/TempDir.h"

namespace {

struct SRun {
    int code;
    std::string out;
};

SRun Shell(const std::string& command) {
    SRun run{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

SRun VeskarCommand(const TempDir& home, const std::string& command, const std::string& args) {
    return Shell(std::string("env -u DISPLAY -u QT_QPA_PLATFORM ") + VESKAR_EXE + " --home " + Quote(home.Path()) +
                 " " + command + " " + args);
}

SRun Veskar(const TempDir& home, const std::string& args) { return VeskarCommand(home, "report", args); }

std::string NoBlanks(const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), ""); }

// The PDF's text without blanks and line ends: pdftotext guesses the blanks between words from the
// glyphs' spacing (narrow blanks of bold text go missing), and a name may wrap over two lines.
std::string PdfText(const std::string& pdf, int page = 0) {
    std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return NoBlanks(Shell("pdftotext -enc UTF-8" + range + " " + Quote(pdf) + " -").out);
}

int PdfPages(const std::string& pdf) {
    std::smatch match;
    const std::string info = Shell("pdfinfo " + Quote(pdf)).out;
    if (!std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)"))) return -1;
    return std::stoi(match[1]);
}

std::string SaveGolden(const TempDir& work) {
    ResultBuilder builder;
    BuildGoldenResult(builder);
    const std::string path = work / "golden.rst";
    return builder.Rst().Save(path) ? path : std::string();
}

} // namespace

TEST(PdfReport, GoldenResultPrintsTitleNamesProgramsAndTotals) {
    TempDir home, work;
    const std::string rst = SaveGolden(work);
    ASSERT_FALSE(rst.empty());
    const std::string folder = work / "pdf";
    const SRun run = Veskar(home, Quote(rst) + " --kind all --pdf " + Quote(folder));
    ASSERT_EQ(run.code, 0) << run.out;

    const struct {
        const char* file;
        std::vector<std::string> texts;
    } kPages[] = {
        {"SW 점검결과 확인표.pdf",
         {"SW 점검결과 확인표", "한빛소프트", "Microsoft Corporation", "Free Co", "한빛 오피스 2010",
          "한빛 워드 2010", "Windows 10 Pro", "FreeZip", "총 2대 PC 4종 SW 8개 8 4 4", "50％ 50％", "정보보안팀",
          "박감사", "총무 & 재무", "1 / 1"}},
        {"SW 점검결과 확인표(소비자가포함).pdf",
         {"소비자가", "1,250,000", "700,000", "1,950,000", "총 2대 PC 4종 SW 8개 8 4 4"}},
        {"SW별 사용현황.pdf", {"SW별 사용현황", "한빛 오피스 2010", "FreeZip", "총 2대 PC 4종 SW 8개"}},
        {"PC별 사용현황.pdf",
         {"PC별 사용현황", "PC-001", "(경영지원팀)", "R&D <연구소>", "김철수", "이영희", "합 계 : 4 개",
          "합 계 : 4 개", "총 합계 : 8 개"}},
        {"부서별 사용현황.pdf",
         {"부서별 사용현황", "그룹명 : 경영지원팀", "그룹명 : R&D <연구소>", "PC-001(김철수)", "총 합계 : 8 개"}},
    };
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.file);
        const std::string pdf = folder + "/" + page.file;
        EXPECT_NE(run.out.find(pdf), std::string::npos);
        EXPECT_EQ(PdfPages(pdf), 1);
        const std::string text = PdfText(pdf);
        for (const std::string& expected : page.texts) {
            EXPECT_NE(text.find(NoBlanks(expected)), std::string::npos) << expected << " not in: " << text;
        }
    }
    // A4 portrait, and the Korean fonts travel inside the file.
    const std::string info = Shell("pdfinfo " + Quote(folder + "/PC별 사용현황.pdf")).out;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const std::string fonts = Shell("pdffonts " + Quote(folder + "/PC별 사용현황.pdf")).out;
    EXPECT_NE(fonts.find("Nanum"), std::string::npos) << fonts;
    const std::regex font("\\n\\S+\\s+(Type|CID|TrueType)[^\\n]*?\\s(yes|no)\\s+(yes|no)\\s+(yes|no)");
    int fontsSeen = 0;
    for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), font); it != std::sregex_iterator(); ++it) {
        ++fontsSeen;
        EXPECT_EQ((*it)[2], "yes") << "not embedded: " << (*it)[0]; // emb
        EXPECT_EQ((*it)[4], "yes") << "no Unicode map: " << (*it)[0]; // uni: the text can be copied
    }
    EXPECT_GT(fontsSeen, 0) << fonts;
}

// Three hundred programs run over several sheets: each sheet repeats the column header and carries
// its number, and no program is lost or printed twice at a sheet's edge.
TEST(PdfReport, LongListRepeatsItsHeaderOnEverySheet) {
    TempDir home, work;
    ResultBuilder builder;
    const int pc = builder.AddPc("본사", "PC-1", "사용자");
    for (int i = 1; i <= 300; ++i) {
        const int sw = builder.AddProgram({.company = "Maker" + std::to_string(i),
                                           .product = "Program" + std::to_string(i) + "X", .installed = "1"});
        builder.AddHistory(sw, pc);
    }
    const std::string rst = work / "long.rst";
    ASSERT_TRUE(builder.Rst().Save(rst));

    for (const char* kind : {"by-program", "by-pc"}) {
        SCOPED_TRACE(kind);
        const std::string pdf = work / (std::string(kind) + ".pdf");
        const SRun run = Veskar(home, Quote(rst) + " --kind " + kind + " --pdf " + Quote(pdf));
        ASSERT_EQ(run.code, 0) << run.out;
        const int pages = PdfPages(pdf);
        EXPECT_GE(pages, 6);
        EXPECT_LE(pages, 20);
        const std::string header = std::string(kind) == "by-pc" ? "SW명" : "프로그램명";
        for (int page = 1; page <= pages; ++page) {
            const std::string text = PdfText(pdf, page);
            EXPECT_NE(text.find(header), std::string::npos) << "sheet " << page;
            EXPECT_NE(text.find(std::to_string(page) + "/" + std::to_string(pages)), std::string::npos);
        }
        const std::string all = PdfText(pdf);
        for (int i = 1; i <= 300; ++i) {
            // The X closing each name keeps Program1X from matching inside Program10X.
            const std::string name = "Program" + std::to_string(i) + "X";
            const std::size_t first = all.find(name);
            ASSERT_NE(first, std::string::npos) << name;
            EXPECT_EQ(all.find(name, first + 1), std::string::npos) << name;
        }
    }
}

// Names holding markup or running on for hundreds of characters print as text, wrapped inside their
// column: nothing reaches past the right margin.
TEST(PdfReport, MarkupAndVeryLongNamesStayInsideThePage) {
    TempDir home, work;
    ResultBuilder builder;
    const int pc = builder.AddPc("<b>그룹</b>", "PC-1", "사용자");
    const std::string longName(400, 'W');
    const int a = builder.AddProgram({.company = "<script>alert(1)</script>", .product = longName});
    const int b = builder.AddProgram({.company = "Maker", .product = std::string(120, 'W') + " " + "가나다라마바사"});
    builder.AddHistory(a, pc);
    builder.AddHistory(b, pc);
    const std::string rst = work / "odd.rst";
    ASSERT_TRUE(builder.Rst().Save(rst));
    const std::string folder = work / "pdf";
    ASSERT_EQ(Veskar(home, Quote(rst) + " --pdf " + Quote(folder)).code, 0);

    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string pdf = entry.path().string();
        SCOPED_TRACE(pdf);
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find("<script>alert(1)</script>"), std::string::npos);
        const std::string bbox = Shell("pdftotext -bbox " + Quote(pdf) + " -").out;
        const std::regex xMax("xMax=\"([0-9.]+)\"");
        double widest = 0;
        for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), xMax); it != std::sregex_iterator(); ++it) {
            widest = std::max(widest, std::stod((*it)[1]));
        }
        EXPECT_GT(widest, 0);
        EXPECT_LE(widest, 595.3 - 15 / 25.4 * 72 + 1); // the right margin of A4 is 15 mm
        // Every W of the long names is on the sheet, wrapped rather than clipped.
        if (pdf.find("SW별") != std::string::npos) {
            std::size_t ws = 0;
            for (char c : text) ws += c == 'W';
            EXPECT_GE(ws, longName.size() + 120);
        }
    }
}

TEST(PdfReport, UnwritableTargetFailsWithoutLeavingAFile) {
    TempDir home, work;
    const std::string rst = SaveGolden(work);
    // No such folder for one PDF; a file where the folder of all pages should go.
    const std::string missing = work / "no/such/folder/sheet.pdf";
    SRun run = Veskar(home, Quote(rst) + " --kind sheet --pdf " + Quote(missing));
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("cannot write the PDF"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string file = work.Write("taken", "keep me");
    run = Veskar(home, Quote(rst) + " --pdf " + Quote(file));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(ReadFileBytes(file), "keep me");

    // A folder standing at the PDF's name is not replaced, and nothing is left beside it.
    const std::string folder = work / "held.pdf";
    std::filesystem::create_directories(folder);
    run = Veskar(home, Quote(rst) + " --kind sheet --pdf " + Quote(folder));
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(work.Path())) ++entries;
    EXPECT_EQ(entries, 3u); // golden.rst, taken, held.pdf
}

namespace {

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

// Starts `veskar report` on its own; answers its process id.
pid_t StartVeskar(const TempDir& home, const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child != 0) return child;
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    std::vector<std::string> all = {VESKAR_EXE, "--home", home.Path(), "report"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(VESKAR_EXE, argv.data());
    _exit(127);
}

}  // namespace

// A stop while a PDF is printed leaves neither the PDF nor its temporary file; a kill -9 cannot be
// caught, and the temporary file it leaves is removed by the next PDF of the name.
TEST(PdfReport, AStopLeavesNothingAndAKillIsClearedByTheNextRun) {
    TempDir home, work;
    ResultBuilder builder;
    const int pc = builder.AddPc("본사", "PC-1", "사용자");
    for (int i = 1; i <= 5000; ++i) {
        const int sw = builder.AddProgram(
            {.company = "Maker" + std::to_string(i), .product = "Program" + std::to_string(i)});
        builder.AddHistory(sw, pc);
    }
    const std::string rst = work / "long.rst";
    ASSERT_TRUE(builder.Rst().Save(rst));
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        TempDir out;
        const std::string pdf = out / "by-program.pdf";
        const pid_t child = StartVeskar(home, {rst, "--kind", "by-program", "--pdf", pdf});
        ASSERT_GT(child, 0);
        // Stopped once the temporary file is there, while the sheets are painted.
        bool printing = false;
        for (int wait = 0; wait < 6000 && !printing; ++wait) {
            printing = !Entries(out.Path()).empty();
            if (!printing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(printing);
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "the PDF was done before the stop";
        if (signal != SIGKILL) {
            EXPECT_TRUE(Entries(out.Path()).empty());
            continue;
        }
        EXPECT_EQ(Entries(out.Path()).size(), 1u);  // the killed run's temporary file
        const SRun next = Veskar(home, Quote(rst) + " --kind by-pc --pdf " + Quote(pdf));
        ASSERT_EQ(next.code, 0) << next.out;
        EXPECT_EQ(Entries(out.Path()), std::vector<std::string>{"by-program.pdf"});
    }
}

// The comparison of two results printed as the reports are: the golden result against itself with one
// more licence and one program fewer.
TEST(PdfReport, ComparisonOfTwoResultsPrints) {
    TempDir home, work;
    const std::string before = SaveGolden(work);
    ResultBuilder later;
    BuildGoldenResult(later);
    CDataTable* sw = later.Rst().FindTable(CRstFile::kSwList);
    (*sw->GetRow(1))[CRstFile::kSwRightCnt] = "2";
    later.Rst().DeleteProgram(4);
    const std::string after = work / "later.rst";
    ASSERT_TRUE(later.Rst().Save(after));
    const std::string pdf = work / "compare.pdf";
    const SRun run = VeskarCommand(home, "diff", Quote(before) + " " + Quote(after) + " --pdf " + Quote(pdf));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_GE(PdfPages(pdf), 1);
    const std::string text = PdfText(pdf);
    for (const std::string expected : {"결과 비교", "golden.rst", "later.rst", "정품수량", "변경", "한빛 워드 2010",
                                       "1 → 2", "삭제", "FreeZip"}) {
        EXPECT_NE(text.find(NoBlanks(expected)), std::string::npos) << expected << " not in: " << text;
    }
}
