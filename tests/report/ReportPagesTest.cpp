// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "ResultBuilder.h"
#include "core/CDataTable.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "report/CReportPages.h"
#include "result/CRstFile.h"
#include "support/CaptureLog.h"
#include "support/TempDir.h"

namespace {

// Counts matches that do not overlap, because each search restarts just past the whole previous
// match. For example, "aaaa" with "aa" gives 2, not 3.
int Occurrences(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + piece.size())) ++n;
    return n;
}

// Builds the exact centred bold cell the sheet prints for a count or for the totals text, so one
// find checks the markup and the value together.
std::string Bold(const std::string& value) { return "<td align='center'><b>" + value + "</b></td>"; }
// Like Bold, but with the comment class and the full-width percent sign "％" inside the bold, the
// way the ratio row prints it.
std::string Ratio(const std::string& value) {
    return "<td align='center' class='comment'><b>" + value + "％</b></td>";
}

} // namespace

// Only the whole value "-" is replaced, by as many "&nbsp;" as the count asks for. A longer run of
// dashes, an empty value or a dash inside other text passes through unchanged.
TEST(ReportPages, NbspIfDashReplacesOnlyALoneDash) {
    EXPECT_EQ(CReportPages::NbspIfDash("-", 1), "&nbsp;");
    EXPECT_EQ(CReportPages::NbspIfDash("-", 3), "&nbsp;&nbsp;&nbsp;");
    EXPECT_EQ(CReportPages::NbspIfDash("--", 1), "--");
    EXPECT_EQ(CReportPages::NbspIfDash("", 1), "");
    EXPECT_EQ(CReportPages::NbspIfDash("a-b", 1), "a-b");
}

// All five markup characters become entities, the apostrophe as the numeric "&#39;", while the
// Hangul passes through as it is.
TEST(ReportPages, EscapeCoversMarkupCharactersAndLeavesKoreanAlone) {
    EXPECT_EQ(CReportPages::Escape("<a href='x'>\"R&D\"</a> 연구소"),
              "&lt;a href=&#39;x&#39;&gt;&quot;R&amp;D&quot;&lt;/a&gt; 연구소");
}

// Each sheet case names its parameters. totals is the text of the bold totals cell. sums is the
// installed, genuine and difference bold cells joined by four spaces. ratios is the two ratio
// cells joined the same way.
struct SSheetCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> counts; // installed, genuine per program
    int pcs;
    std::string totals;
    std::string sums;
    std::string ratios;
};

class ReportSheetTotals : public testing::TestWithParam<SSheetCase> {};

TEST_P(ReportSheetTotals, TotalsAndRatioRows) {
    const SSheetCase& c = GetParam();
    ResultBuilder b;
    // Every PC goes into group G; only how many there are matters, for the "대 PC" count.
    for (int i = 0; i < c.pcs; ++i) b.AddPc("G", "PC" + std::to_string(i), "U");
    for (const auto& [installed, genuine] : c.counts) {
        // Every program gets the same company and product, and the counts are given as strings,
        // the way the result table holds them.
        b.AddProgram({.company = "C", .product = "P", .installed = installed, .genuine = genuine});
    }
    // Both sheet variants must carry identical totals, sums and ratio rows.
    for (bool withPrices : {false, true}) {
        const std::string page = CReportPages(b.Rst()).ResultSheet(withPrices);
        EXPECT_NE(page.find(Bold(c.totals)), std::string::npos) << page;
        EXPECT_NE(page.find(c.sums), std::string::npos) << page;
        EXPECT_NE(page.find(c.ratios), std::string::npos) << page;
    }
}

// In TwoPcsTwoPrograms, 3+1=4 are installed and 1+1=2 are genuine, leaving 4-2=2, so the genuine
// rate is 2/4=50 and the copy rate is 50. In ThirdsTruncate, 1/3 gives 33 and the copy rate is
// then 100-33=67. With nothing installed, or with no programs and no PCs, both rates print 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportSheetTotals,
    testing::Values(
        SSheetCase{"TwoPcsTwoPrograms", {{"3", "1"}, {"1", "1"}}, 2, "총 2대 PC 2종 SW 4개",
                   Bold("4") + "    " + Bold("2") + "    " + Bold("2"), Ratio("50") + "    " + Ratio("50")},
        // The copy rate is 100 minus the genuine rate, not rounded on its own.
        SSheetCase{"ThirdsTruncate", {{"3", "1"}}, 1, "총 1대 PC 1종 SW 3개",
                   Bold("3") + "    " + Bold("1") + "    " + Bold("2"), Ratio("33") + "    " + Ratio("67")},
        SSheetCase{"NothingInstalled", {{"0", "0"}}, 1, "총 1대 PC 1종 SW 0개",
                   Bold("0") + "    " + Bold("0") + "    " + Bold("0"), Ratio("0") + "    " + Ratio("0")},
        SSheetCase{"EmptyResult", {}, 0, "총 0대 PC 0종 SW 0개",
                   Bold("0") + "    " + Bold("0") + "    " + Bold("0"), Ratio("0") + "    " + Ratio("0")}),
    [](const auto& info) { return std::string(info.param.name); });

// Big has 3 installed and 1 genuine, so its 2 uncovered copies at 1,234,567 give 2,469,134, and
// only that amount reaches the bold total cell.
TEST(ReportPages, PricesAreGroupedAndAPriceThatIsNoNumberPrintsDashAndAddsNothing) {
    ResultBuilder b;
    b.AddPc("G", "PC", "U");
    b.AddProgram({.product = "Big", .installed = "3", .genuine = "1", .price = "1234567"});
    b.AddProgram({.product = "Unpriced", .installed = "5", .genuine = "0", .price = "-"});
    b.AddProgram({.product = "Odd", .installed = "5", .genuine = "0", .price = "12a"});
    const std::string page = CReportPages(b.Rst()).ResultSheet(true);
    // A priced row has two of these cells: the unit price, then the amount, each followed by a
    // non-breaking space.
    const std::string cell = "<td width='10%' align='right' style='font-size:8pt'>";
    EXPECT_NE(page.find(cell + "1,234,567&nbsp;</td>    " + cell + "2,469,134&nbsp;</td>"), std::string::npos);
    // Unpriced ("-") and Odd ("12a") each print a dash in both their unit cell and their amount
    // cell, which makes four dash cells in all.
    EXPECT_EQ(Occurrences(page, cell + "-&nbsp;</td>"), 4);
    EXPECT_NE(page.find("<td colspan='2' align='center'><b>2,469,134</b></td>"), std::string::npos);
    // The text "-1" must appear nowhere on the page, whichever way the two unparsable prices are
    // read.
    EXPECT_EQ(page.find("-1"), std::string::npos);
}

// One installation against two licences leaves 1-2=-1 uncovered copies, so the amount is -123,000
// both in the row and in the bold total, with the sign before the first digit group.
TEST(ReportPages, MoreLicencesThanInstallationsKeepsTheMinusInFrontOfTheGroups) {
    ResultBuilder b;
    b.AddProgram({.product = "Over", .installed = "1", .genuine = "2", .price = "123000"});
    const std::string page = CReportPages(b.Rst()).ResultSheet(true);
    EXPECT_NE(page.find(">-123,000&nbsp;</td>"), std::string::npos);
    EXPECT_NE(page.find("<b>-123,000</b>"), std::string::npos);
}

TEST(ReportPages, SignatureCellsComeFromTheCompanyRowWithDashesAsSpaces) {
    ResultBuilder b;
    // The CEO name "-" must print as a blank, and the position "<총무>" must come out escaped.
    b.SetBaseInfo("감사팀", "-", "홍길동", "<총무>");
    const std::string page = CReportPages(b.Rst()).ResultSheet(false);
    EXPECT_NE(page.find("<td width='200'>감사팀</td>"), std::string::npos);
    // 점검자명 is filled from CEO_NAME, 확인부서 from IDENTIFIER_POSITION and 확인자명 from IDENTIFIER_NAME.
    EXPECT_NE(page.find("<td>점검자명</td><td>:</td>          <td>&nbsp;</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>확인부서</td><td>:</td>          <td>&lt;총무&gt;</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>확인자명</td><td>:</td>          <td>홍길동</td>"), std::string::npos);
}

// No base-info row is added, so the company cell and the three signature value cells fall back to
// &nbsp;, and no error text reaches either sheet.
TEST(ReportPages, WithoutACompanyRowTheSignatureCellsStayEmpty) {
    ResultBuilder b;
    b.AddProgram({.product = "P"});
    for (bool withPrices : {false, true}) {
        const std::string page = CReportPages(b.Rst()).ResultSheet(withPrices);
        EXPECT_EQ(page.find("ERROR"), std::string::npos);
        EXPECT_NE(page.find("<td width='200'>&nbsp;</td>"), std::string::npos);
        EXPECT_EQ(Occurrences(page, "<td>:</td>          <td>&nbsp;</td>"), 3);
    }
}

// The remark is "OS" for a status-1 program with dbId 0 and original file "-", and "MAC" for gubun
// 2. A font with a real file name, a status-2 program and a status-0 program get only &nbsp;.
TEST(ReportPages, UsageBySwRemarkOnlyForChecklistProducts) {
    ResultBuilder b;
    b.AddProgram({.status = "1", .product = "Os", .dbId = "0", .originalFile = "-"});
    b.AddProgram({.status = "1", .product = "Mac", .dbId = "77", .gubun = "2"});
    b.AddProgram({.status = "1", .product = "Font", .dbId = "0", .originalFile = "Gulim.TTC"});
    b.AddProgram({.status = "2", .product = "Registry", .dbId = "0", .originalFile = "-"});
    b.AddProgram({.status = "0", .product = "Suite", .dbId = "0", .originalFile = "-"});
    const std::string page = CReportPages(b.Rst()).UsageBySw();
    const std::string remark = "<td width='10%' align='center'>";
    for (const auto& [product, label] : std::vector<std::pair<std::string, std::string>>{
             {"Os", "OS"}, {"Mac", "MAC"}, {"Font", "&nbsp;"}, {"Registry", "&nbsp;"}, {"Suite", "&nbsp;"}}) {
        EXPECT_NE(page.find(product + "</td>    <td width='15%' align='center'>1</td>    " + remark + label + "</td>"),
                  std::string::npos)
            << product;
    }
    // No PC was added, hence 0대, yet all five programs still count as five kinds.
    EXPECT_NE(page.find("class='total'>총 0대 PC 5종 SW 5개</td>"), std::string::npos);
}

// QUIET has no history and must be left out, while BUSY and OTHER each get one rowspan cell
// covering their rows.
TEST(ReportPages, UsageByPcListsEntriesPerPcWithPackagesOnce) {
    ResultBuilder b;
    const int quiet = b.AddPc("G", "QUIET", "nobody");
    const int busy = b.AddPc("G", "BUSY", "worker");
    const int other = b.AddPc("G", "OTHER", "someone");
    const int suite = b.AddProgram({.status = "0", .product = "Suite"});
    const int tool = b.AddProgram({.product = "Tool"});
    // BUSY gets Tool, Suite, Tool and then Suite again. The second Suite is dropped because Suite
    // has status 0 and a package is listed once per PC, while the repeated Tool stays. OTHER gets
    // Suite and Tool, so there are 3+2=5 rows in all.
    b.AddHistory(tool, busy);
    b.AddHistory(suite, other);
    b.AddHistory(suite, busy);
    b.AddHistory(tool, busy);
    b.AddHistory(suite, busy);
    b.AddHistory(7, busy);       // names no program
    b.AddHistory(tool, 9);       // names no PC
    b.AddHistory(tool, other);
    (void)quiet;
    const std::string page = CReportPages(b.Rst()).UsageByPc();
    EXPECT_EQ(page.find("QUIET"), std::string::npos);
    // Three rows are expected for BUSY and two for OTHER, each headed by the PC name with its
    // group in brackets.
    EXPECT_NE(page.find("rowspan='3'>BUSY<br>(G)</td>"), std::string::npos);
    EXPECT_NE(page.find("rowspan='2'>OTHER<br>(G)</td>"), std::string::npos);
    // BUSY's programs in history order: Tool, Suite, Tool.
    const size_t busyAt = page.find("BUSY");
    const size_t otherAt = page.find("OTHER");
    ASSERT_LT(busyAt, otherAt);
    // Cutting the page from BUSY up to OTHER keeps OTHER's Tool row out of the order checks below.
    const std::string busyTable = page.substr(busyAt, otherAt - busyAt);
    EXPECT_LT(busyTable.find(">Tool<"), busyTable.find(">Suite<"));
    EXPECT_LT(busyTable.find(">Suite<"), busyTable.rfind(">Tool<"));
    EXPECT_NE(busyTable.find("<b>합 계 : 3 개</b>"), std::string::npos);
    EXPECT_NE(page.find("<b>합 계 : 2 개</b>"), std::string::npos);
    // The grand total adds up the per-PC sums: 3+2=5.
    EXPECT_NE(page.find("class='total'>총 합계 : 5 개</td>"), std::string::npos);
    // The PC without history still counts among the PCs of the other pages.
    EXPECT_NE(CReportPages(b.Rst()).UsageBySw().find("총 3대 PC 2종 SW 2개"), std::string::npos);
}

// Gone is deleted after its two history rows exist, and the delete must succeed. Even so, every
// page still lists it: the sheets and the program page show its 2 installed copies, and the PC
// page counts both history rows.
TEST(ReportPages, DeletedProgramsStillPrintUntilTheResultIsSaved) {
    ResultBuilder b;
    const int pc = b.AddPc("G", "PC", "U");
    const int gone = b.AddProgram({.product = "Gone", .installed = "2"});
    b.AddHistory(gone, pc);
    b.AddHistory(gone, pc);
    ASSERT_TRUE(b.Rst().DeleteProgram(gone));
    const CReportPages pages(b.Rst());
    for (const std::string& page : {pages.ResultSheet(false), pages.ResultSheet(true), pages.UsageBySw()}) {
        EXPECT_NE(page.find(">Gone<"), std::string::npos);
        EXPECT_NE(page.find("SW 2개"), std::string::npos);
    }
    EXPECT_NE(pages.UsageByPc().find("총 합계 : 2 개"), std::string::npos);
}

// This is a data file with no result tables whose Load and Save both fail. The pages report
// themselves invalid, and every page comes out as an empty string.
TEST(ReportPages, AFileWithoutResultTablesGivesNoPages) {
    class CEmptyFile : public CDataFile {
    public:
        bool Load(const std::string&) override { return false; }
        bool Save(const std::string&) override { return false; }
    } empty;
    const CReportPages pages(empty);
    EXPECT_FALSE(pages.IsValid());
    EXPECT_EQ(pages.ResultSheet(false), "");
    EXPECT_EQ(pages.UsageBySw(), "");
    EXPECT_EQ(pages.UsageByPc(), "");
}

// The command line loads a result for its reports keeping only the history's two numbers; every page
// must come out as from a full load, whatever the history rows hold, and the same rows logged.
TEST(ReportPages, AResultLoadedForReportsGivesThePagesOfAFullLoad) {
    // Rows are numbered from 0 in file order. So SW_ID 0 is the office bundle and 1 is Tool, while
    // USERINFO_ID 0 and 1 are PC-01 and PC-02.
    const std::vector<std::string> head = {
        "#HEADER_START", "1", "#HEADER_END", "#BASEINFO_START",
        "-\t-\t-\t-\t-\t-\t-\t-\t-\t감사팀\t-\t홍길동\t-\t김철수\t전산실\t-\t3\t-\t-\t메모\t0", "#BASEINFO_END",
        "#SWLIST_START", "0\t0\t1\t한글과컴퓨터\t오피스 묶음\t-\t-\t3\t1\t450000",
        "17\t1\t1\tAcme\tTool\t1.0\ttool.exe\t2\t0\t1000", "#SWLIST_END", "#USERINFO_START",
        "영업부\tPC-01\tkim\tIntel\tWindows\t0\t-", "영업부\tPC-02\tlee\tIntel\tWindows\t1\t-",
        "#USERINFO_END"};
    // Four rows are counted. The bundle counts once on PC-01, with excel.exe dropped as the same
    // package, Tool counts on PC-01 and PC-02, and the bundle counts once on PC-02 through 워드.exe.
    // The three broken rows add nothing.
    const std::vector<std::string> plain = {
        "#PCHISTORY_START",
        "0\t0\tword.exe\tC:\\오피스",        // a package: once per PC
        "0\t0\texcel.exe\tC:\\오피스",
        "1\t0\ttool.exe\tC:\\Acme",
        "1\t1\ttool.exe\tC:\\Acme",
        "\t1\ttool.exe\tC:\\Acme",             // an empty SW_ID reads as "-": no program
        "1\t\ttool.exe\tC:\\Acme",             // an empty USERINFO_ID: no PC
        "x1\t1\ttool.exe\tC:\\Acme",            // no number
        "0\t1\t워드.exe\tC:\\오피스",
        "#PCHISTORY_END"};
    // Of these extra rows, only the one whose CR is dropped survives: a second Tool on PC-02,
    // which is no package and so adds one, for 5.
    std::vector<std::string> odd = plain;
    odd.insert(odd.end() - 1, {
        "1\t1\ttool.exe\tC:\\Acme\t",          // a trailing tab: a fifth cell, refused
        "1\t1\ttool.exe",                        // three cells: refused
        "1\r\t1\ttool.exe\tC:\\Acme",           // a CR inside is dropped
        "0\t1\tword.exe\tC:\\Acme\r\t"});       // dropped CR, then a trailing tab: refused
    // A stray row comes before a second start marker, and the expected total stays 4, so that row
    // must not be counted.
    std::vector<std::string> restarted = {"#PCHISTORY_START", "1\t0\tstray.exe\tC:\\"};
    restarted.insert(restarted.end(), plain.begin(), plain.end());
    struct SCase {
        const char* what;
        std::vector<std::string> history;
        int total;
    };
    for (const SCase& c : {SCase{"rows as saved", plain, 4}, SCase{"rows refused or with a CR inside", odd, 5},
                           SCase{"a second start marker", restarted, 4}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string bytes;
        for (const std::vector<std::string>* part : {&head, &c.history}) {
            // Each line is converted to CP949 and ended with CR CR LF, and the same bytes feed
            // both loads.
            for (const std::string& line : *part) bytes += Utf8ToCp949(line) + "\r\r\n";
        }
        const std::string path = dir.Write("in.rst", bytes);
        // The log is captured around each load in turn, so the report load must log exactly the
        // lines the full load logs.
        CaptureLog log;
        CRstFile full;
        ASSERT_TRUE(full.Load(path));
        const std::vector<std::string> fullLog = log.Lines();
        log.Clear();
        CRstFile light;
        ASSERT_TRUE(light.LoadForReports(path));
        EXPECT_EQ(log.Lines(), fullLog);
        // The report load keeps no history rows, only their ids, with one entry for each row the
        // full load kept; the full load keeps no such list.
        EXPECT_EQ(light.GetHistoryTable()->GetCount(), 0);
        ASSERT_NE(light.HistoryIds(), nullptr);
        EXPECT_EQ(light.HistoryIds()->Size(), static_cast<size_t>(full.GetHistoryTable()->GetCount()));
        EXPECT_EQ(full.HistoryIds(), nullptr);
        // The pages from either load must match byte for byte, and the total pins the count each
        // case expects.
        const CReportPages a(full), b(light);
        EXPECT_EQ(b.ResultSheet(false), a.ResultSheet(false));
        EXPECT_EQ(b.ResultSheet(true), a.ResultSheet(true));
        EXPECT_EQ(b.UsageBySw(), a.UsageBySw());
        EXPECT_EQ(b.UsageByPc(), a.UsageByPc());
        EXPECT_NE(a.UsageByPc().find("총 합계 : " + std::to_string(c.total) + " 개"), std::string::npos);
    }
}
