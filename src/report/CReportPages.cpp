// SPDX-License-Identifier: Apache-2.0
#include "report/CReportPages.h"

#include <charconv>
#include <cstdint>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/CDataFile.h"
#include "core/CDataTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "result/CResultTotals.h"

namespace {

// Each title is used twice: in the browser's title element and in the page's title box.
const char* const kSheetTitle = "SW 점검결과 확인표";
const char* const kBySwTitle = "SW별 사용현황";
const char* const kByPcTitle = "PC별 사용현황";
const char* const kByGroupTitle = "부서별 사용현황";

const char* const kCommentStyle =
    "  .comment { font-family: '굴림'; font-size: 12pt; line-height: 15pt; color: #000000; }";
const char* const kTotalStyle = "  .total { font-family: '굴림'; font-size: 15pt; line-height: 20pt; "
                                "color: #000000; font-weight: bold; }";
const char* const kBody = "<body bgcolor='#FFFFFF' text='#000000' cellspacing='0' cellpadding='0'><center>";

const char* const kHeaderTableOpen = "<table width='100%' cellspacing='0' cellpadding='0' border='1' "
                                     "bordercolordark='white' bordercolorlight='black' bgcolor='#E6E6FA'>";
const char* const kDataTableOpen = "<table width='100%' cellspacing='0' cellpadding='0' border='1' "
                                   "bordercolordark='white' bordercolorlight='black'>";
const char* const kSpacer = "<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td "
                            "align='center' height='10'> </td></tr></table><br>";
// A full-width percent sign, written after the genuine and copy rates on the ratio row.
const char* const kFullWidthPercent = "％";

// The pages go to their sink in pieces of about this size, each ending after a whole row: small enough
// to be still in the processor's cache when the sink copies them on.
constexpr size_t kPiece = 64 * 1024;

// Hands the page built so far over once it has grown to a piece.
void HandOverPiece(std::string& page, const CReportPages::TPageSink& sink) {
    // Below kPiece the page keeps growing. At or above it, the whole buffer goes to the sink and
    // is emptied, so a piece can exceed kPiece by up to one appended row. The buffer keeps its
    // capacity, so the next piece reuses that memory.
    if (page.size() < kPiece) return;
    sink(page);
    page.clear();
}

// A page made whole from its pieces.
std::string WholePage(const std::function<void(const CReportPages::TPageSink&)>& build) {
    std::string page;
    // The pieces are joined in the order the builder hands them over; its last sink call carries
    // the closing tags.
    build([&page](std::string_view piece) { page += piece; });
    return page;
}

std::string Num(long long n) { return std::to_string(n); }

void AppendNum(std::string& out, long long n) {
    // 24 bytes hold any long long in decimal, sign included (at most 20 characters), so to_chars
    // cannot run out of room here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), n).ptr;
    out.append(digits, end);
}

// The page head shared by all reports: the report's own opening, the styles, the body and the title box.
std::string PageHead(const std::string& opening, const std::string& furtherStyles, const std::string& title) {
    // The opening must leave the head open, because this function closes it; the callers pass
    // "<html><head><title>…</title>".
    std::string head = opening;
    // The meta tag declares euc-kr whatever bytes follow; only UsageByPc with cp949 set converts
    // the page's text.
    head += "<meta http-equiv='Content-Type' content='text/html; charset=euc-kr'>";
    head += "<style>";
    head += "  td { font-size: 10pt; line-height: 15pt; word-break:break-all; }";
    head += "  .title { font-family: '굴림'; font-size: 22pt; line-height: 25pt; color: #000000; "
            "font-weight: bold; border-bottom-width:3; border-bottom-style:double; border-color:black;}";
    head += furtherStyles;
    head += "</style>";
    head += "</head>";
    head += kBody;
    head += "<table width='100%' height='60' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>";
    head += "  <tr>";
    head += "    <td align='center' colspan='4'>";
    head += "      <table border='0' cellspacing='0' cellpadding='0'>";
    // The title is inserted as given; StandardHead escapes its title before passing it, and the
    // fixed titles contain no markup characters.
    head += "        <tr><td class='title'>&nbsp;" + title + "&nbsp;</td></tr>";
    head += "      </table>";
    head += "    </td>";
    head += "  </tr>";
    head += "</table><br>";
    return head;
}

std::string HeaderTable(const std::string& cells) {
    // Every header cell goes into a single row of the tinted header table.
    return std::string(kHeaderTableOpen) + "  <tr>" + cells + "  </tr>" + "</table>";
}

// Grouped amount; a negative amount (more licences than installations in a hand-made file) keeps its
// sign in front instead of being cut into groups with it.
std::string Money(double x) {
    // The sign is printed before the grouped digits: -1500 becomes "-" followed by 1500's grouped
    // form.
    if (x < 0) return "-" + CUtility::GroupThousands(-x);
    return CUtility::GroupThousands(x);
}

// Escape's text appended to out, the runs between markup characters copied whole. A control character
// (a NUL in a hand-made file) becomes a space: a page must not carry it to the browser or the printer.
void AppendEscaped(std::string& out, std::string_view value) {
    // from is the start of the run that has not been copied yet; runs without special characters
    // are copied in one append.
    size_t from = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char* entity = nullptr;
        switch (value[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&#39;"; break;
        default:
            // Printable bytes are skipped without copying. Bytes from 0x80 up count as printable
            // because of the unsigned cast, so multibyte text passes through untouched; only bytes
            // below 0x20 and 0x7F become spaces.
            if (static_cast<unsigned char>(value[i]) >= 0x20 && value[i] != 0x7F) continue;
            entity = " ";
        }
        // The pending run is copied, then the replacement, and the next run starts after the
        // replaced character. For example, "a<b" becomes "a", "&lt;", "b".
        out.append(value, from, i - from);
        out += entity;
        from = i + 1;
    }
    // The run after the last special character; for a value with none, this single append copies
    // it whole.
    out.append(value, from, value.size() - from);
}

std::string PriceCell(const std::string& text) {
    // The text is inserted as given; callers pass either Money output or "-".
    return "    <td width='10%' align='right' style='font-size:8pt'>" + text + "&nbsp;</td>";
}

std::string TotalLine(long long pcs, long long programs, long long installed) {
    // For example, TotalLine(3, 5, 12) gives "총 3대 PC 5종 SW 12개".
    return "총 " + Num(pcs) + "대 PC " + Num(programs) + "종 SW " + Num(installed) + "개";
}

} // namespace

CReportPages::CReportPages(CDataFile& rst)
    : m_baseInfo(rst.FindTable("#BASEINFO")), m_userInfo(rst.FindTable("#USERINFO")),
      m_swList(rst.FindTable("#SWLIST")), m_history(rst.FindTable("#PCHISTORY")) {
    // Only a CRstFile supplies the history id list. Otherwise, and whenever no list is held,
    // ProgramsByPc reads the two numbers from the history table itself.
    if (const auto* result = dynamic_cast<const CRstFile*>(&rst)) m_historyIds = result->HistoryIds();
}

// The base-info table may be missing, because BaseInfo handles that case. When this is false,
// every page builder returns without a single sink call, so the whole-page forms return an empty
// string.
bool CReportPages::IsValid() const { return m_userInfo && m_swList && m_history; }

// Only the exact value "-" is replaced. For example, n = 2 gives "&nbsp;&nbsp;", and n <= 0 gives
// an empty string.
std::string CReportPages::NbspIfDash(const std::string& value, int n) {
    if (value != "-") return value;
    std::string out;
    for (int i = 0; i < n; ++i) out += "&nbsp;";
    return out;
}

std::string CReportPages::Escape(const std::string& value) {
    std::string out;
    // Escaping only ever grows the text, so the input size is a lower bound for the output.
    out.reserve(value.size());
    AppendEscaped(out, value);
    return out;
}

std::string CReportPages::ResultSheet(bool withPrices) const {
    // Collects every piece the streaming form hands over into one string.
    return WholePage([&](const TPageSink& sink) { ResultSheet(withPrices, sink); });
}

void CReportPages::ResultSheet(bool withPrices, const TPageSink& sink) const {
    // An invalid result yields no output at all, not even the page head.
    if (!IsValid()) return;
    std::string page = PageHead(std::string("<html><head><title>") + kSheetTitle + " - Veskar</title>",
                                kCommentStyle, kSheetTitle);
    if (withPrices) {
        page += "<table width='100%' cellspacing='0' cellpadding='0'>";
        page += "  <tr>";
        page += "    <td>";
        page += "      <td>&nbsp;<font color='red'>※ 프로그램의 가격은 인터넷을 참고하였으며, 저작권사의 "
                "가격정책에 따라 변경 될 수 있습니다.</font></td>";
        page += "    </td>";
        page += "  </tr>";
        page += "</table>";
        page += HeaderTable("    <td width='7%' height='50' align='center'>번호</td>"
                            "    <td width='30%' align='center'>SW명</td>"
                            "    <td width='22%' align='center'>저작사</td>"
                            "    <td width='7%' align='center'>설치</td>"
                            "    <td width='7%' align='center'>정품</td>"
                            "    <td width='7%' align='center'>복제</td>"
                            "    <td width='10%' align='center'>소비자가</td>"
                            "    <td width='10%' align='center'>합계</td>");
    } else {
        page += HeaderTable("    <td width='8%' height='50' align='center'>번호</td>"
                            "    <td width='40%' align='center'>SW명</td>"
                            "    <td width='25%' align='center'>저작사</td>"
                            "    <td width='9%' align='center'>설치</td>"
                            "    <td width='9%' align='center'>정품</td>"
                            "    <td width='9%' align='center'>복제</td>");
    }
    page += kDataTableOpen;
    // AppendSheetRows may hand the earlier part of page to the sink and clear it, so afterwards
    // page holds only the unsent tail, to which the footer is added.
    AppendSheetRows(page, withPrices, sink);
    page += kSpacer;
    page += "<table width='100%' cellspacing='0' cellpadding='0' border='0'>";
    page += "  <tr><td width='100%' height='30' align='center' colspan='3' class='comment'><b>위 점검결과가 "
            "틀림없음을 확인합니다.</b></td></tr>";
    page += "  <tr><td width='100%' height='30' align='center' colspan='3' class='comment'><b>20　　년　　　월"
            "　　　일</b></td></tr>";
    page += "</table><br>";
    // The signature block also closes body and html, so it must be the last thing appended.
    AppendSignatures(page);
    // The final call sends whatever remains, however small it is.
    sink(page);
}

// The program rows, the totals row and the ratio row of the result sheet.
void CReportPages::AppendSheetRows(std::string& page, bool withPrices, const TPageSink& sink) const {
    const CDataTable& sw = *m_swList;
    // These widths must match the header that ResultSheet chose for the same withPrices, or the
    // data columns would not line up with the header table above them.
    const char* numberCell = withPrices ? "    <td width='7%' height='30' align='center'>"
                                        : "    <td width='8%' height='30' align='center'>";
    const char* productCell = withPrices ? "    <td width='30%' align='center'>" : "    <td width='40%' align='center'>";
    const char* companyCell = withPrices ? "    <td width='22%' align='center'>" : "    <td width='25%' align='center'>";
    const char* countCell = withPrices ? "    <td width='7%' align='center'>" : "    <td width='9%' align='center'>";
    const int installedCol = sw.FindColumn("INSTALL_CNT");
    const int genuineCol = sw.FindColumn("RIGHT_CNT");
    const int productCol = sw.FindColumn("PRODUCT");
    const int companyCol = sw.FindColumn("COMPANY");
    const int priceCol = sw.FindColumn("PRICE");
    for (int i = 0; i < sw.GetCount(); ++i) {
        const long long installed = CUtility::ToCount(sw.GetCellText(i, installedCol));
        const long long genuine = CUtility::ToCount(sw.GetCellText(i, genuineCol));
        // copies is negative when more licences than installations are listed, and it is printed
        // as it is.
        const long long copies = installed - genuine;
        page += "  <tr>";
        page += numberCell;
        // Rows are numbered from 1 in table order.
        AppendNum(page, i + 1);
        page += "</td>";
        page += productCell;
        AppendEscaped(page, sw.GetCellText(i, productCol));
        page += "</td>";
        page += companyCell;
        AppendEscaped(page, sw.GetCellText(i, companyCol));
        page += "</td>";
        for (long long count : {installed, genuine, copies}) {
            page += countCell;
            AppendNum(page, count);
            page += "</td>";
        }
        if (withPrices) {
            // A price that is not a number prints "-" and leaves the amount sum alone, rather than
            // printing -1 and subtracting the copies from the sum.
            const double price = CUtility::ToDouble(sw.GetCellText(i, priceCol));
            double amount = 0;
            // When RowAmount fails, both price cells become "-", which keeps the row's column
            // count equal to the other rows.
            if (!CResultTotals::RowAmount(copies, price, amount)) {
                page += PriceCell("-") + PriceCell("-");
            } else {
                page += PriceCell(Money(price)) + PriceCell(Money(amount));
            }
        }
        page += "  </tr>";
        // Handed over only after a whole row, so no piece ends inside a row.
        HandOverPiece(page, sink);
    }
    // The totals are computed from the tables by CResultTotals, not summed from the printed rows;
    // the PC count comes from the user table.
    const SResultTotals totals = CResultTotals::Compute(sw, *m_userInfo);
    page += "  <tr>";
    page += "    <td height='30' align='center' colspan='2'><b>합 계</b></td>";
    // The summary text fills the company column, with the three counts in the count columns after
    // it.
    page += "    <td align='center'><b>" + TotalLine(totals.pcs, totals.programs, totals.installed) + "</b></td>";
    page += "    <td align='center'><b>" + Num(totals.installed) + "</b></td>";
    page += "    <td align='center'><b>" + Num(totals.genuine) + "</b></td>";
    page += "    <td align='center'><b>" + Num(totals.copies) + "</b></td>";
    // colspan 2 spans both the price and the sum columns.
    if (withPrices) page += "    <td colspan='2' align='center'><b>" + Money(totals.unlicensedAmount) + "</b></td>";
    page += "  </tr>";
    page += "  <tr>";
    page += "    <td height='30' align='center' colspan='3' class='comment'><b>비 율</b></td>";
    page += "    <td align='center' class='comment'>&nbsp;</td>";
    // Each rate is printed as Num's integer text, followed by the full-width percent sign.
    page += "    <td align='center' class='comment'><b>" + Num(totals.genuineRate) + kFullWidthPercent + "</b></td>";
    page += "    <td align='center' class='comment'><b>" + Num(totals.copyRate) + kFullWidthPercent + "</b></td>";
    if (withPrices) page += "    <td colspan='2' align='center' class='comment'>&nbsp;</td>";
    page += "  </tr>";
    page += "</table>";
}

// A value of the company row; a result without that row gets empty cells instead of error texts.
std::string CReportPages::BaseInfo(const std::string& column) const {
    // A missing table or one without rows gives a single &nbsp;, so the cell keeps its height;
    // only row 0 is ever read.
    if (!m_baseInfo || m_baseInfo->GetCount() == 0) return NbspIfDash("-", 1);
    // The value is escaped first; a stored "-" still becomes &nbsp; because escaping leaves "-"
    // unchanged.
    return NbspIfDash(Escape(m_baseInfo->GetCell(0, column)), 1);
}

void CReportPages::AppendSignatures(std::string& page) const {
    page += "<table width='100%' cellspacing='0' cellpadding='0' border='0'>";
    page += "  <tr>";
    page += "    <td align='center'>";
    page += "      <table  cellspacing='0' cellpadding='0' border='0'>";
    page += "        <tr>";
    page += "          <td width='80' height='30' class='comment'><b>점 검 자</b></td><td "
            "width='60'>점검부서</td><td width='10'>:</td>";
    page += "          <td width='200'>" + BaseInfo("CORP_NAME") + "</td>";
    page += "          <td width='100'>&nbsp;</td>";
    page += "        </tr>";
    page += "        <tr>";
    page += "          <td height='30' class='comment'>&nbsp;</td><td>점검자명</td><td>:</td>";
    page += "          <td>" + BaseInfo("CEO_NAME") + "</td>";
    page += "          <td>(서명 또는 인)</td>";
    page += "        </tr>";
    page += "        <tr>";
    page += "          <td height='30' class='comment'><b>확 인 자</b></td><td>확인부서</td><td>:</td>";
    page += "          <td>" + BaseInfo("IDENTIFIER_POSITION") + "</td>";
    page += "          <td>&nbsp;</td>";
    page += "        </tr>";
    page += "        <tr>";
    page += "          <td height='30'>&nbsp;</td><td>확인자명</td><td>:</td>";
    page += "          <td>" + BaseInfo("IDENTIFIER_NAME") + "</td>";
    page += "          <td>(서명 또는 인)</td>";
    page += "        </tr>";
    page += "      </table>";
    page += "    </td>";
    page += "  </tr>";
    page += "</table>";
    page += "</center></body></html>";
}

std::string CReportPages::UsageBySw() const {
    return WholePage([&](const TPageSink& sink) { UsageBySw(sink); });
}

void CReportPages::UsageBySw(const TPageSink& sink) const {
    if (!IsValid()) return;
    std::string page = PageHead(std::string("<html><head><title>") + kBySwTitle + " - Veskar</title>",
                                std::string(kCommentStyle) + kTotalStyle, kBySwTitle);
    page += HeaderTable("    <td width='10%' height='50' align='center'>순번</td>"
                        "    <td width='30%' align='center'>저작사명</td>"
                        "    <td width='35%' align='center'>프로그램명</td>"
                        "    <td width='15%' align='center'>설치수량</td>"
                        "    <td width='10%' align='center'>비고</td>");
    page += kDataTableOpen;
    const CDataTable& sw = *m_swList;
    // The sum of the per-row counts as ToCount reads them; this page's total row uses this sum
    // rather than CResultTotals.
    long long installedSum = 0;
    const int installedCol = sw.FindColumn("INSTALL_CNT");
    const int statusCol = sw.FindColumn("STATUS");
    const int kindCol = sw.FindColumn("GUBUN");
    const int dbIdCol = sw.FindColumn("DB_ID");
    const int fileCol = sw.FindColumn("ORIGINAL_FILE");
    const int companyCol = sw.FindColumn("COMPANY");
    const int productCol = sw.FindColumn("PRODUCT");
    for (int i = 0; i < sw.GetCount(); ++i) {
        const long long installed = CUtility::ToCount(sw.GetCellText(i, installedCol));
        installedSum += installed;
        std::string remark;
        // Only rows whose STATUS is exactly "1" get a category label; every other row's remark
        // stays empty.
        if (sw.GetCellText(i, statusCol) == "1") {
            remark = CUtility::GetCategoryLabel(std::string(sw.GetCellText(i, kindCol)),
                                                std::string(sw.GetCellText(i, dbIdCol)),
                                                std::string(sw.GetCellText(i, fileCol)));
        }
        // An empty cell is filled with &nbsp;. The remark is inserted without escaping.
        if (remark.empty()) remark = "&nbsp;";
        page += "  <tr>    <td width='10%' height='30' align='center'>";
        AppendNum(page, i + 1);
        page += "</td>    <td width='30%' align='center'>";
        AppendEscaped(page, sw.GetCellText(i, companyCol));
        page += "</td>    <td width='35%' align='center'>";
        AppendEscaped(page, sw.GetCellText(i, productCol));
        page += "</td>    <td width='15%' align='center'>";
        AppendNum(page, installed);
        page += "</td>    <td width='10%' align='center'>";
        page += remark;
        page += "</td>  </tr>";
        HandOverPiece(page, sink);
    }
    page += "  <tr>";
    page += "    <td height='50' align='center' colspan='5' class='total'>" +
            TotalLine(m_userInfo->GetCount(), sw.GetCount(), installedSum) + "</td>";
    page += "  </tr>";
    page += "</table>";
    page += kSpacer;
    page += "</center></body></html>";
    sink(page);
}

namespace {

// Each PC's programs in history order, gathered in one pass over the history (a PC's list is what a
// search of the whole history for that PC would give). A package is listed once per PC, any other
// program once per history entry. Entries naming no PC or no program are left out.
struct SProgramsByPc {
    // The programs of PC u are programs[first[u]] .. programs[first[u] + count[u] - 1].
    std::vector<int> first;
    // count[u] is the number of list entries PC u keeps after package duplicates are dropped.
    std::vector<int> count;
    // All PCs' lists lie back to back in this one array, ordered by PC number.
    std::vector<int> programs;
};

// ids may be null; the numbers are then read once from the history table's SW_ID and USERINFO_ID
// columns.
SProgramsByPc ProgramsByPc(const CDataTable& users, const CDataTable& sw, const CDataTable& history,
                           const CRstFile::CHistoryIds* ids) {
    const int pcCount = users.GetCount();
    const int swCount = sw.GetCount();
    CRstFile::CHistoryIds fromTable;
    if (ids == nullptr) {
        // A result loaded whole: its history rows' two numbers, read once.
        const int swCol = history.FindColumn("SW_ID");
        const int pcCol = history.FindColumn("USERINFO_ID");
        // When either column is missing, fromTable stays empty and every PC gets an empty list.
        if (swCol >= 0 && pcCol >= 0) {
            fromTable.Reserve(static_cast<size_t>(history.GetCount()));
            for (int h = 0; h < history.GetCount(); ++h) {
                fromTable.Add(CUtility::ToInt(history.GetText(h, swCol)), CUtility::ToInt(history.GetText(h, pcCol)));
            }
        }
        ids = &fromTable;
    }
    // An entry counts only when both numbers index existing rows; the others are skipped in both
    // passes.
    auto valid = [&](int program, int pc) { return pc >= 0 && pc < pcCount && program >= 0 && program < swCount; };

    // Counted first, so that every PC's entries go to one place in one array, in history order.
    SProgramsByPc lists;
    // This is a counting sort. The first pass counts each PC's entries, the prefix sums set each
    // PC's start, and the second pass fills the slots.
    lists.first.assign(static_cast<size_t>(pcCount), 0);
    lists.count.assign(static_cast<size_t>(pcCount), 0);
    ids->ForEach([&](int program, int pc) {
        if (valid(program, pc)) ++lists.count[static_cast<size_t>(pc)];
    });
    int next = 0;
    // Example: counts {2, 0, 3} give first {0, 2, 2} and next = 5, the size of programs.
    for (int u = 0; u < pcCount; ++u) {
        lists.first[static_cast<size_t>(u)] = next;
        next += lists.count[static_cast<size_t>(u)];
        // count is reset so that the second pass can use it as the write position inside each PC's
        // slot; that pass leaves it at the original count again.
        lists.count[static_cast<size_t>(u)] = 0;
    }
    lists.programs.resize(static_cast<size_t>(next));
    ids->ForEach([&](int program, int pc) {
        if (!valid(program, pc)) return;
        const auto u = static_cast<size_t>(pc);
        // Each entry lands at its PC's start plus the number already placed there, so a PC's
        // entries keep the order ForEach visits them in.
        lists.programs[static_cast<size_t>(lists.first[u] + lists.count[u]++)] = program;
    });

    // A package's later entries on the same PC are dropped: seenOn marks the PC a package was last listed for.
    const int statusCol = sw.FindColumn("STATUS");
    // Without a STATUS column no program counts as a package, and nothing is dropped.
    if (statusCol < 0) return lists;
    std::vector<bool> isPackage(static_cast<size_t>(swCount));
    // A package is a program whose STATUS is exactly "0".
    for (int p = 0; p < swCount; ++p) isPackage[static_cast<size_t>(p)] = (*sw.GetRow(p))[statusCol] == "0";
    // seenOn never needs clearing between PCs. PCs are handled in increasing order, so a mark left
    // by an earlier PC never equals the current one. Example: package 4 listed twice on PC 2 is
    // kept the first time, which sets seenOn[4] = 2, and dropped the second time.
    std::vector<int> seenOn(static_cast<size_t>(swCount), -1);
    for (int u = 0; u < pcCount; ++u) {
        int* list = lists.programs.data() + lists.first[static_cast<size_t>(u)];
        int kept = 0;
        for (int k = 0; k < lists.count[static_cast<size_t>(u)]; ++k) {
            const auto p = static_cast<size_t>(list[k]);
            if (isPackage[p]) {
                if (seenOn[p] == u) continue;
                seenOn[p] = u;
            }
            // The list is compacted in place. kept never exceeds k, so no unread entry is
            // overwritten.
            list[kept++] = list[k];
        }
        // The entries past kept stay in the array but are never read, because every reader stops
        // at count.
        lists.count[static_cast<size_t>(u)] = kept;
    }
    return lists;
}

} // namespace

std::string CReportPages::UsageByPc() const {
    return WholePage([&](const TPageSink& sink) { UsageByPc(sink); });
}

// The plain form leaves the text as UTF-8.
void CReportPages::UsageByPc(const TPageSink& sink) const { UsageByPc(sink, false); }

void CReportPages::UsageByPc(const TPageSink& sink, bool cp949) const {
    if (!IsValid()) return;
    // Every text of the page passes through here: in CP949 the repeated pieces are converted once, so
    // the page's bulk (a row per history entry) is never converted at all.
    auto encode = [cp949](std::string text) { return cp949 ? Utf8ToCp949(text) : text; };
    auto appendEncoded = [cp949](std::string& out, std::string_view text) {
        if (cp949) {
            AppendUtf8ToCp949(out, text);
        } else {
            out += text;
        }
    };
    std::string head = PageHead(std::string("<html><head><title>") + kByPcTitle + " - Veskar</title>",
                                kTotalStyle, kByPcTitle);
    head += HeaderTable("    <td width='10%' height='50' align='center'>PC명<br>(그룹명)</td>"
                        "    <td width='10%' align='center'>사용자명</td>"
                        "    <td width='25%' align='center'>저작사</td>"
                        "    <td width='35%' align='center'>SW명</td>");
    head += "<table width='100%' cellspacing='0' cellpadding='0' border='0'>";
    head += "\t<tr><td align='center' height='5' colspan='4'> </td></tr>";
    head += "</table>";
    // The head is converted as a whole, once.
    std::string page = encode(std::move(head));
    const CDataTable& users = *m_userInfo;
    const CDataTable& sw = *m_swList;
    const SProgramsByPc lists = ProgramsByPc(users, sw, *m_history, m_historyIds);
    // A program's row is the same on every PC that has it: made once, not once per history entry. The
    // first row of a PC carries the column widths, the others do not.
    std::vector<std::string> firstRows(static_cast<size_t>(sw.GetCount())), rows(firstRows.size());
    {
        const int companyCol = sw.FindColumn("COMPANY");
        const int productCol = sw.FindColumn("PRODUCT");
        for (int p = 0; p < sw.GetCount(); ++p) {
            std::string company, product;
            // Company and product are escaped while still in UTF-8, before any conversion.
            AppendEscaped(company, sw.GetCellText(p, companyCol));
            AppendEscaped(product, sw.GetCellText(p, productCol));
            firstRows[static_cast<size_t>(p)] = encode("    <td width='25%' align='center'>" + company +
                                                       "</td>    <td width='35%' align='center'>" + product +
                                                       "</td>  </tr>");
            rows[static_cast<size_t>(p)] = encode("  <tr>    <td align='center'>" + company +
                                                  "</td>    <td align='center'>" + product + "</td>  </tr>");
        }
    }
    const std::string sumOpen = encode("  <tr>    <td height='30' colspan='4' align='center'><b>합 계 : ");
    // Closes the PC's table and adds the spacer below it.
    const std::string sumClose = encode(" 개</b></td>  </tr></table>"
                                        "<table width='100%' cellspacing='0' cellpadding='0' border='0'>"
                                        "  <tr><td align='center' height='10'> </td></tr>"
                                        "</table>");
    const int pcNameCol = users.FindColumn("PC_NAME");
    const int groupCol = users.FindColumn("GROUP_NAME");
    const int userCol = users.FindColumn("USER_NAME");
    std::string cell;
    // The cell buffer is reused for every user cell; the text is escaped first and then converted
    // into page.
    auto appendCell = [&](int u, int column) {
        cell.clear();
        AppendEscaped(cell, users.GetCellText(u, column));
        appendEncoded(page, cell);
    };
    // page is cleared at each handover but keeps its capacity, so it is reallocated only when one
    // PC's block is larger than this.
    page.reserve(2 * kPiece);
    long long grandTotal = 0;
    for (int u = 0; u < users.GetCount(); ++u) {
        const int count = lists.count[static_cast<size_t>(u)];
        // A PC without programs gets no table at all.
        if (count == 0) continue;
        const int* programs = lists.programs.data() + lists.first[static_cast<size_t>(u)];
        page += kDataTableOpen;
        // rowspan is the PC's entry count, so the PC and user cells span all of its program rows;
        // the first program's cells share this row.
        page += "  <tr>    <td width='10%' align='center' height='30' rowspan='";
        AppendNum(page, count);
        page += "'>";
        appendCell(u, pcNameCol);
        page += "<br>(";
        appendCell(u, groupCol);
        page += ")</td>    <td width='10%' align='center' rowspan='";
        AppendNum(page, count);
        page += "'>";
        appendCell(u, userCol);
        page += "</td>";
        // count is at least 1 here, so programs[0] exists.
        page += firstRows[static_cast<size_t>(programs[0])];
        for (int k = 1; k < count; ++k) page += rows[static_cast<size_t>(programs[k])];
        page += sumOpen;
        AppendNum(page, count);
        page += sumClose;
        // Entries are counted as listed, so a package counts once per PC.
        grandTotal += count;
        HandOverPiece(page, sink);
    }
    std::string tail = "<br>";
    tail += "<table width='100%' cellspacing='0' cellpadding='0' style='border:1px solid #000000'  bgcolor='#E6E6FA'>";
    tail += "  <tr>";
    tail += "    <td height='40' align='center' class='total'>총 합계 : " + Num(grandTotal) + " 개</td>";
    tail += "  </tr>";
    tail += "</table>";
    tail += "</center>";
    tail += "</body>";
    tail += "</html>";
    // The tail goes through the same conversion; the final sink call sends the rest of the page.
    page += encode(std::move(tail));
    sink(page);
}

std::string CReportPages::StandardHead(const std::string& title) {
    // The title is escaped for both the title element and the title box.
    return PageHead("<html><head><title>" + Escape(title) + " - Veskar</title>", std::string(kCommentStyle) + kTotalStyle,
                    Escape(title));
}

std::string CReportPages::ColumnHeader(const std::string& cells) { return HeaderTable(cells); }

const char* CReportPages::DataTableOpen() { return kDataTableOpen; }

std::string CReportPages::UsageByGroup() const {
    return WholePage([&](const TPageSink& sink) { UsageByGroup(sink); });
}

void CReportPages::UsageByGroup(const TPageSink& sink) const {
    if (!IsValid()) return;
    std::string page = StandardHead(kByGroupTitle);
    page += HeaderTable("    <td width='8%' height='50' align='center'>순번</td>"
                        "    <td width='27%' align='center'>저작사</td>"
                        "    <td width='40%' align='center'>SW명</td>"
                        "    <td width='12%' align='center'>설치수량</td>"
                        "    <td width='13%' align='center'>설치 PC수</td>");
    const CDataTable& users = *m_userInfo;
    const CDataTable& sw = *m_swList;
    // Counted as the usage-by-PC page counts, so that a group's subtotal is the sum of its PCs' totals there.
    const SProgramsByPc lists = ProgramsByPc(users, sw, *m_history, m_historyIds);
    const int groupCol = users.FindColumn("GROUP_NAME");
    const int pcNameCol = users.FindColumn("PC_NAME");
    const int userCol = users.FindColumn("USER_NAME");
    const int companyCol = sw.FindColumn("COMPANY");
    const int productCol = sw.FindColumn("PRODUCT");

    // The groups in the order their first PC is listed.
    std::vector<std::vector<int>> groups;
    // groupNames[g] is the group name of the first PC in groups[g].
    std::vector<std::string_view> groupNames;
    {
        std::unordered_map<std::string_view, size_t> groupOf;
        for (int u = 0; u < users.GetCount(); ++u) {
            const std::string_view name = users.GetCellText(u, groupCol);
            // emplace inserts only a new name, with the index the group is about to get. PCs with
            // the same name are gathered even when they are not adjacent, and an empty name forms
            // a group of its own.
            auto [it, fresh] = groupOf.emplace(name, groups.size());
            if (fresh) {
                groups.emplace_back();
                groupNames.push_back(name);
            }
            groups[it->second].push_back(u);
        }
    }

    // installs, pcs and lastPc are indexed by program. installs and pcs are reset after each
    // printed program, so they are zero when each group starts. lastPc is never reset, because
    // each PC belongs to exactly one group.
    std::vector<long long> installs(static_cast<size_t>(sw.GetCount()), 0);
    std::vector<int> pcs(installs.size(), 0), lastPc(installs.size(), -1);
    std::vector<int> touched;
    long long grandTotal = 0, pcsWithPrograms = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        touched.clear();
        long long subtotal = 0, groupPcsWithPrograms = 0;
        for (int u : groups[g]) {
            const int count = lists.count[static_cast<size_t>(u)];
            if (count > 0) ++groupPcsWithPrograms;
            const int* programs = lists.programs.data() + lists.first[static_cast<size_t>(u)];
            for (int k = 0; k < count; ++k) {
                const auto p = static_cast<size_t>(programs[k]);
                // installs still 0 means the program is new to this group, so it is recorded once
                // in touched.
                if (installs[p] == 0) touched.push_back(programs[k]);
                ++installs[p];
                // A PC's entries come one after another, so comparing with the last PC counts each
                // PC once per program.
                if (lastPc[p] != u) {
                    lastPc[p] = u;
                    ++pcs[p];
                }
            }
            subtotal += count;
        }
        // Sorted by program number, so the group's rows follow the software table's order.
        std::sort(touched.begin(), touched.end());

        page += kDataTableOpen;
        page += "  <tr>    <td height='30' colspan='5' class='comment'>&nbsp;<b>그룹명 : ";
        AppendEscaped(page, groupNames[g]);
        page += "</b> (PC ";
        AppendNum(page, static_cast<long long>(groups[g].size()));
        page += "대)</td>  </tr>  <tr>    <td colspan='5'>&nbsp;";
        // Every PC of the group is listed, with or without programs. Long lists are handed over
        // between names as well.
        for (size_t k = 0; k < groups[g].size(); ++k) {
            const int u = groups[g][k];
            if (k > 0) page += ", ";
            AppendEscaped(page, users.GetCellText(u, pcNameCol));
            page += "(";
            AppendEscaped(page, users.GetCellText(u, userCol));
            page += ")";
            HandOverPiece(page, sink);
        }
        page += "</td>  </tr>";
        int seq = 0;
        for (int p : touched) {
            const auto i = static_cast<size_t>(p);
            page += "  <tr>    <td width='8%' height='30' align='center'>";
            AppendNum(page, ++seq);
            page += "</td>    <td width='27%' align='center'>";
            AppendEscaped(page, sw.GetCellText(p, companyCol));
            page += "</td>    <td width='40%' align='center'>";
            AppendEscaped(page, sw.GetCellText(p, productCol));
            page += "</td>    <td width='12%' align='center'>";
            AppendNum(page, installs[i]);
            page += "</td>    <td width='13%' align='center'>";
            AppendNum(page, pcs[i]);
            page += "</td>  </tr>";
            // The reset that leaves installs and pcs at zero for the next group.
            installs[i] = 0;
            pcs[i] = 0;
            HandOverPiece(page, sink);
        }
        page += "  <tr>    <td height='30' colspan='3' align='center'><b>소 계 : PC ";
        AppendNum(page, static_cast<long long>(groups[g].size()));
        page += "대 SW ";
        // touched holds each program used in the group once, so its size is the number of distinct
        // programs.
        AppendNum(page, static_cast<long long>(touched.size()));
        page += "종</b></td>    <td align='center'><b>";
        AppendNum(page, subtotal);
        page += "</b></td>    <td align='center'><b>";
        // Counts only the group's PCs with at least one program; the PC count printed before it
        // includes all of them.
        AppendNum(page, groupPcsWithPrograms);
        page += "</b></td>  </tr></table>";
        page += "<table width='100%' cellspacing='0' cellpadding='0' border='0'>"
                "  <tr><td align='center' height='10'> </td></tr></table>";
        grandTotal += subtotal;
        pcsWithPrograms += groupPcsWithPrograms;
        HandOverPiece(page, sink);
    }
    page += "<br>";
    page += "<table width='100%' cellspacing='0' cellpadding='0' style='border:1px solid #000000'  bgcolor='#E6E6FA'>";
    page += "  <tr>";
    page += "    <td height='40' align='center' class='total'>총 합계 : " + Num(grandTotal) + " 개 (그룹 " +
            Num(static_cast<long long>(groups.size())) + "개, PC " + Num(users.GetCount()) + "대)</td>";
    page += "  </tr>";
    page += "</table>";
    page += "</center></body></html>";
    sink(page);
}
