// SPDX-License-Identifier: Apache-2.0
#include "report/CComparisonPage.h"

#include <memory>

#include "core/CUtility.h"
#include "report/CReportPages.h"
#include "report/CSheetWorkbook.h"

namespace {

// Every value taken from the results passes through this before it enters the HTML; Cell and
// Heading insert their text as given.
std::string E(const std::string& value) { return CReportPages::Escape(value); }

std::string Num(long long n) { return std::to_string(n); }

// An empty table ten pixels high, used as spacing before each heading and once more at the end of
// the page.
const char* const kGap =
    "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td align='center' "
    "height='10'> </td></tr></table>";

// The text is inserted unescaped; every caller passes fixed labels and numbers only.
std::string Heading(const std::string& text) {
    return std::string(kGap) +
           "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td height='30' "
           "class='comment'><b>■ " +
           text + "</b></td></tr></table>";
}

std::string Cell(const std::string& text, const char* width = nullptr) {
    std::string cell = "    <td";
    if (width) cell += std::string(" width='") + width + "'";
    // An empty text becomes "&nbsp;" so the cell still holds something; widths are percentages of
    // the table.
    return cell + " height='30' align='center'>" + (text.empty() ? "&nbsp;" : text) + "</td>";
}

// "3 → 5<br>(+2)", or the one count when it stayed.
std::string FromTo(long long before, long long after) {
    // A drop reads "5 → 3<br>(-2)": Signed adds "+" only to rises, and the minus comes from the
    // number itself.
    if (before == after) return Num(after);
    return Num(before) + " → " + Num(after) + "<br>(" + CComparisonPage::Signed(after - before) + ")";
}

std::string ProgramText(const CResultDiff::SProgram& program) {
    std::string text = E(program.Name());
    // A version of "-" or empty is left off, so "X" with version "2.0" shows "X 2.0" but with "-"
    // just "X".
    if (program.version != "-" && !program.version.empty()) text += " " + E(program.version);
    return text;
}

// a is the previous result and b this one; each row shows before, after and the change from a to
// b.
void AppendTotals(std::string& page, const CResultDiff& diff) {
    const SResultTotals& a = diff.OldTotals();
    const SResultTotals& b = diff.NewTotals();
    page += Heading("합계 비교");
    page += CReportPages::ColumnHeader(Cell("항목", "31%") + Cell("이전 결과", "23%") +
                                       Cell("이번 결과", "23%") + Cell("증감", "23%"));
    page += CReportPages::DataTableOpen();
    auto row = [&](const char* label, const std::string& before, const std::string& after,
                   const std::string& change) {
        page += "  <tr>" + Cell(label, "31%") + Cell(before, "23%") + Cell(after, "23%") +
                Cell(change, "23%") + "  </tr>";
    };
    auto counts = [&](const char* label, long long before, long long after) {
        row(label, Num(before), Num(after), CComparisonPage::Signed(after - before));
    };
    // Count rows show the change through Signed, e.g. 10 PCs before and 12 now give "+2".
    counts("PC 수량(대)", a.pcs, b.pcs);
    counts("프로그램(종)", a.programs, b.programs);
    counts("설치수량", a.installed, b.installed);
    counts("정품수량", a.genuine, b.genuine);
    counts("복제수량", a.copies, b.copies);
    // The copy rate's change is in percentage points, e.g. 30 before and 25 now give "-5%p".
    row("불법복제율(%)", Num(a.copyRate), Num(b.copyRate),
        CComparisonPage::Signed(b.copyRate - a.copyRate) + "%p");
    // Money already puts "-" in front of a drop, so "+" is added only when the amount grew; equal
    // amounts show Money(0) with no sign.
    row("미보유 금액(원)", CComparisonPage::Money(a.unlicensedAmount),
        CComparisonPage::Money(b.unlicensedAmount),
        (b.unlicensedAmount > a.unlicensedAmount ? "+" : "") +
            CComparisonPage::Money(b.unlicensedAmount - a.unlicensedAmount));
    page += "</table>";
}

void AppendPrograms(std::string& page, const CResultDiff& diff) {
    page += Heading("프로그램 변동 : 추가 " + Num(static_cast<long long>(diff.Count(CResultDiff::kAdded))) +
                    "종, 삭제 " + Num(static_cast<long long>(diff.Count(CResultDiff::kRemoved))) +
                    "종, 변경 " + Num(static_cast<long long>(diff.Count(CResultDiff::kChanged))) + "종");
    page += CReportPages::ColumnHeader(Cell("구분", "8%") + Cell("저작사", "20%") +
                                       Cell("프로그램명", "30%") + Cell("설치수량", "14%") +
                                       Cell("정품수량", "14%") + Cell("복제수량", "14%"));
    page += CReportPages::DataTableOpen();
    // Only the first ChangedCount programs are listed: the changed ones come first in Programs(),
    // and the unchanged ones are left to the workbook. When none changed, a single spanning "변동
    // 없음" row keeps the table from being empty.
    if (diff.ChangedCount() == 0)
        page += "  <tr>" + std::string("    <td height='30' align='center' colspan='6'>변동 없음</td>") +
                "  </tr>";
    for (size_t i = 0; i < diff.ChangedCount(); ++i) {
        const CResultDiff::SProgram& p = diff.Programs()[i];
        page += "  <tr>" + Cell(CResultDiff::ChangeLabel(p.change), "8%") + Cell(E(p.company), "20%") +
                Cell(ProgramText(p), "30%") + Cell(FromTo(p.oldInstalled, p.newInstalled), "14%") +
                Cell(FromTo(p.oldGenuine, p.newGenuine), "14%") +
                Cell(FromTo(p.OldCopies(), p.NewCopies()), "14%") + "  </tr>";
    }
    page += "</table>";
}

void AppendPcs(std::string& page, const CResultDiff& diff) {
    page += Heading("PC 변동 : 추가 " + Num(static_cast<long long>(diff.AddedPcs().size())) + "대, 삭제 " +
                    Num(static_cast<long long>(diff.RemovedPcs().size())) + "대");
    page += CReportPages::ColumnHeader(Cell("구분", "10%") + Cell("그룹명", "30%") + Cell("PC명", "25%") +
                                       Cell("사용자명", "20%") + Cell("설치 SW", "15%"));
    page += CReportPages::DataTableOpen();
    // One "변동 없음" row covers the case where no PC was added and none removed.
    if (diff.AddedPcs().empty() && diff.RemovedPcs().empty()) {
        page += "  <tr>    <td height='30' align='center' colspan='5'>변동 없음</td>  </tr>";
    }
    // Added PCs are listed before removed ones. Each pair holds the label and a pointer to its
    // list, so the lists are not copied.
    for (const auto& [label, list] :
         {std::pair{"추가", &diff.AddedPcs()}, std::pair{"삭제", &diff.RemovedPcs()}}) {
        for (const CResultDiff::SPc& pc : *list) {
            page += "  <tr>" + Cell(label, "10%") + Cell(E(pc.group), "30%") + Cell(E(pc.name), "25%") +
                    Cell(E(pc.user), "20%") + Cell(Num(pc.programs), "15%") + "  </tr>";
        }
    }
    page += "</table>";
}

// Each entry points into diff.Programs() by index, and entries are separated by "<br>". A count
// above one is appended, e.g. " ×3". No entries give an empty string, which Cell shows as
// "&nbsp;".
std::string ProgramList(const CResultDiff& diff, const std::vector<CResultDiff::SPcProgram>& entries) {
    std::string text;
    for (const CResultDiff::SPcProgram& entry : entries) {
        if (!text.empty()) text += "<br>";
        text += ProgramText(diff.Programs()[static_cast<size_t>(entry.program)]);
        if (entry.count > 1) text += " ×" + Num(entry.count);
    }
    return text;
}

void AppendPcChanges(std::string& page, const CResultDiff& diff) {
    page += Heading("PC별 설치 변동 : " + Num(static_cast<long long>(diff.PcChanges().size())) + "대");
    page += CReportPages::ColumnHeader(Cell("PC명<br>(그룹명)", "20%") + Cell("사용자명", "14%") +
                                       Cell("설치된 SW", "33%") + Cell("삭제된 SW", "33%"));
    page += CReportPages::DataTableOpen();
    if (diff.PcChanges().empty())
        page += "  <tr>    <td height='30' align='center' colspan='4'>변동 없음</td>  </tr>";
    for (const CResultDiff::SPcChange& change : diff.PcChanges()) {
        // The PC name sits above its group, which is shown in parentheses; both are escaped.
        page += "  <tr>" + Cell(E(change.pc.name) + "<br>(" + E(change.pc.group) + ")", "20%") +
                Cell(E(change.pc.user), "14%") + Cell(ProgramList(diff, change.installed), "33%") +
                Cell(ProgramList(diff, change.removed), "33%") + "  </tr>";
    }
    page += "</table>";
}

}  // namespace

// Only positive changes get a "+"; zero and negatives print as std::to_string gives them, e.g. "0"
// or "-2".
std::string CComparisonPage::Signed(long long change) { return change > 0 ? "+" + Num(change) : Num(change); }

std::string CComparisonPage::Money(double amount) {
    // A negative amount is grouped from its absolute value with "-" in front, so the minus sign
    // never ends up inside the grouping.
    if (amount < 0) return "-" + CUtility::GroupThousands(-amount);
    return CUtility::GroupThousands(amount);
}

std::string CComparisonPage::Page(const CResultDiff& diff, const std::string& oldName,
                                  const std::string& newName) {
    // Sections follow a fixed order: head, the two result names, totals, programs, PCs, then
    // per-PC changes, a closing gap and the closing tags.
    std::string page = CReportPages::StandardHead(kTitle);
    page += "<table width='100%' cellspacing='0' cellpadding='0' border='0'>";
    page += "  <tr><td height='25' class='comment'>이전 결과 : " + E(oldName) + "</td></tr>";
    page += "  <tr><td height='25' class='comment'>이번 결과 : " + E(newName) + "</td></tr>";
    page += "</table>";
    AppendTotals(page, diff);
    AppendPrograms(page, diff);
    AppendPcs(page, diff);
    AppendPcChanges(page, diff);
    page += kGap;
    page += "</center></body></html>";
    return page;
}

namespace {

// A totals figure of the summary sheet: a whole number of won, or the count as it is.
std::string Whole(double amount) {
    // Rounds half away from zero: 2.5 gives 3, -2.5 gives -3, 1.4 gives 1.
    return std::to_string(static_cast<long long>(amount < 0 ? amount - 0.5 : amount + 0.5));
}

// Holds the same rows as the page's totals, but the changes are plain numbers without "+" or "%p",
// and the amounts are rounded to whole won.
CSheetWorkbook::SSheet SummarySheet(const CResultDiff& diff) {
    const SResultTotals& a = diff.OldTotals();
    const SResultTotals& b = diff.NewTotals();
    using Row = CSheetWorkbook::Row;
    auto row = [](const char* label, long long before, long long after) {
        return Row{label, std::to_string(before), std::to_string(after), std::to_string(after - before)};
    };
    const std::vector<Row> rows = {
        row("PC 수량(대)", a.pcs, b.pcs),
        row("프로그램(종)", a.programs, b.programs),
        row("설치수량", a.installed, b.installed),
        row("정품수량", a.genuine, b.genuine),
        row("복제수량", a.copies, b.copies),
        row("불법복제율(%)", a.copyRate, b.copyRate),
        {"미보유 금액(원)", Whole(a.unlicensedAmount), Whole(b.unlicensedAmount),
         Whole(b.unlicensedAmount - a.unlicensedAmount)},
    };
    CSheetWorkbook::SSheet sheet;
    sheet.name = "요약";
    sheet.header = {"항목", "이전 결과", "이번 결과", "증감"};
    sheet.rows = rows.size();
    // The rows are captured by copy, so the sheet still holds them after this function's vector is
    // gone.
    sheet.row = [rows](size_t i, Row& cells) { cells = rows[i]; };
    // Marks which columns hold numbers: the label column is text, the other three are numbers.
    sheet.numberColumns = {false, true, true, true};
    return sheet;
}

// Lists every program, unlike the page, which shows only the changed ones. The row callback
// captures diff by reference, so the sheet must be written while diff is still alive.
CSheetWorkbook::SSheet ProgramSheet(const CResultDiff& diff) {
    CSheetWorkbook::SSheet sheet;
    sheet.name = "프로그램 변동";
    sheet.header = {"변동",      "저작권사",  "프로그램명", "버전",      "구분",
                    "설치 이전", "설치 이번", "설치 증감",  "정품 이전", "정품 이번",
                    "정품 증감", "복제 이전", "복제 이번",  "복제 증감"};
    sheet.rows = diff.Programs().size();
    sheet.row = [&diff](size_t i, CSheetWorkbook::Row& cells) {
        const CResultDiff::SProgram& p = diff.Programs()[i];
        cells = {CResultDiff::ChangeLabel(p.change), p.company, p.Name(), p.version, p.status};
        // Five text cells are followed by three groups of before, after and change, giving
        // fourteen cells to match the header.
        for (auto [before, after] :
             {std::pair{p.oldInstalled, p.newInstalled}, std::pair{p.oldGenuine, p.newGenuine},
              std::pair{p.OldCopies(), p.NewCopies()}}) {
            cells.push_back(std::to_string(before));
            cells.push_back(std::to_string(after));
            cells.push_back(std::to_string(after - before));
        }
    };
    sheet.numberColumns = {false, false, false, false, true, true, true,
                           true,  true,  true,  true,  true, true, true};
    return sheet;
}

CSheetWorkbook::SSheet PcSheet(const CResultDiff& diff) {
    CSheetWorkbook::SSheet sheet;
    sheet.name = "PC 변동";
    sheet.header = {"변동", "그룹명", "PC명", "사용자명", "설치 SW"};
    // Added PCs take the first indexes and removed PCs follow. With 3 added and 2 removed, for
    // example, i = 4 reads RemovedPcs()[1].
    sheet.rows = diff.AddedPcs().size() + diff.RemovedPcs().size();
    sheet.row = [&diff](size_t i, CSheetWorkbook::Row& cells) {
        const bool added = i < diff.AddedPcs().size();
        const CResultDiff::SPc& pc =
            added ? diff.AddedPcs()[i] : diff.RemovedPcs()[i - diff.AddedPcs().size()];
        cells = {added ? "추가" : "삭제", pc.group, pc.name, pc.user, std::to_string(pc.programs)};
    };
    sheet.numberColumns = {false, false, false, false, true};
    return sheet;
}

CSheetWorkbook::SSheet PcChangeSheet(const CResultDiff& diff) {
    // One row per program of a PC's change: (PC, entry) pairs laid out once.
    struct SEntry {
        size_t pc;
        const CResultDiff::SPcProgram* program;
        bool installed;
    };
    // The pairs are laid out once, so the row callback can index them directly. The shared_ptr
    // keeps them alive in every copy of the callback. Their pointers point into diff's lists, so
    // diff must not change before the sheet is written.
    auto entries = std::make_shared<std::vector<SEntry>>();
    for (size_t k = 0; k < diff.PcChanges().size(); ++k) {
        for (const CResultDiff::SPcProgram& p : diff.PcChanges()[k].installed)
            entries->push_back({k, &p, true});
        for (const CResultDiff::SPcProgram& p : diff.PcChanges()[k].removed)
            entries->push_back({k, &p, false});
    }
    CSheetWorkbook::SSheet sheet;
    sheet.name = "PC별 설치 변동";
    sheet.header = {"그룹명", "PC명", "사용자명", "변동", "저작권사", "프로그램명", "버전", "수"};
    sheet.rows = entries->size();
    sheet.row = [&diff, entries](size_t i, CSheetWorkbook::Row& cells) {
        const SEntry& e = (*entries)[i];
        const CResultDiff::SPc& pc = diff.PcChanges()[e.pc].pc;
        // entry.program is an index into diff.Programs(), the same list the page's ProgramList
        // reads.
        const CResultDiff::SProgram& p = diff.Programs()[static_cast<size_t>(e.program->program)];
        cells = {pc.group,  pc.name,  pc.user,   e.installed ? "설치" : "삭제",
                 p.company, p.Name(), p.version, std::to_string(e.program->count)};
    };
    sheet.numberColumns = {false, false, false, false, false, false, false, true};
    return sheet;
}

}  // namespace

bool CComparisonPage::WriteWorkbook(const CResultDiff& diff, const std::string& path, std::string& error) {
    // The four sheets are built here and written within this same call, so their references to
    // diff stay valid while Write runs.
    return CSheetWorkbook::Write({SummarySheet(diff), ProgramSheet(diff), PcSheet(diff), PcChangeSheet(diff)},
                                 path, "RST COMPARISON CREATE FAIL : ", error);
}
