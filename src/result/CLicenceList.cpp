// SPDX-License-Identifier: Apache-2.0
#include "result/CLicenceList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>

#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CUtility.h"
#include "result/CQuantityRules.h"
#include "result/CRstFile.h"

namespace {

// Fields and lines are trimmed with this set, which, unlike IsBlank, leaves LF out.
const char* const kBlanks = " \t\r\v\f";
// The UTF-8 byte order mark that may come before the first line.
const char* const kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Lowers ASCII only, so the bytes of Korean and other UTF-8 text pass through unchanged whatever
// the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ---- The columns of a purchase list, by the names its header gives them.

enum EColumn { kColName, kColCount, kColPurchase, kColExpiry, kColOrder, kColVendor, kColOther };

// A header as it is looked up: lower case, without blanks and the punctuation people put in names.
std::string HeaderKey(const std::string& text) {
    // Example: "Program Name" and "program_name" both give "programname", and "License (#)" gives
    // "license". Non-ASCII bytes are kept as they are.
    std::string key;
    for (char c : text) {
        if (IsBlank(c) || c == '_' || c == '-' || c == '.' || c == '(' || c == ')' || c == '/' || c == '#')
            continue;
        key += Lower(c);
    }
    return key;
}

EColumn ColumnOf(const std::string& header) {
    // The names people give the columns, as HeaderKey makes them.
    static const std::map<std::string, EColumn> names = [] {
        // The table is built once, on the first call, under the language's rule for function-local
        // statics. Every spelling must already be in HeaderKey form, or no header can ever match
        // it.
        const std::pair<EColumn, std::vector<const char*>> kinds[] = {
            {kColName,
             {"program", "programname", "name", "product", "productname", "software", "softwarename",
              "프로그램", "프로그램명", "제품", "제품명", "소프트웨어", "소프트웨어명", "sw명", "품명"}},
            {kColCount,
             {"count", "quantity", "qty", "licences", "licenses", "licencecount", "licensecount", "seats",
              "수량", "구매수량", "구입수량", "보유수량", "정품수량", "라이선스", "라이센스", "라이선스수",
              "라이센스수", "라이선스수량", "라이센스수량"}},
            {kColPurchase,
             {"purchasedate", "purchased", "dateofpurchase", "구매일", "구매일자", "구입일", "구입일자"}},
            {kColExpiry,
             {"expiry", "expirydate", "expires", "expiration", "expirationdate", "validuntil", "enddate",
              "만료일", "만료일자", "유효기간", "종료일"}},
            {kColOrder,
             {"order", "ordernumber", "orderno", "ordernr", "ponumber", "po", "주문번호", "발주번호",
              "계약번호"}},
            {kColVendor,
             {"vendor", "supplier", "reseller", "seller", "공급사", "공급업체", "공급자", "구매처",
              "판매처"}},
        };
        std::map<std::string, EColumn> byName;
        for (const auto& [column, spellings] : kinds) {
            for (const char* spelling : spellings) byName.emplace(spelling, column);
        }
        return byName;
    }();
    auto it = names.find(HeaderKey(header));
    return it == names.end() ? kColOther : it->second;
}

// ---- RFC 4180 records.

struct SRecord {
    int lineNo = 0;  // the line the record starts on
    std::vector<std::string> fields;
    bool unterminated = false;  // a quoted field still open at the end of the text
};

// Records separated by CR LF or LF; a field in double quotes may hold commas, line breaks and doubled
// quotes. Text after a closing quote up to the next comma is kept, as spreadsheet programs read it.
std::vector<SRecord> ReadCsv(std::string_view text) {
    // Each pass of the outer loop makes one record, and each record holds at least one field. A
    // blank line gives a record with one empty field; a final line break adds no record.
    std::vector<SRecord> records;
    size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        SRecord record;
        record.lineNo = line;
        std::string field;
        bool quoted = false, ended = false;
        while (i < text.size() && !ended) {
            const char c = text[i++];
            if (quoted) {
                if (c == '"') {
                    if (i < text.size() && text[i] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    // A line break inside quotes stays in the field but is still counted, so the
                    // next record's lineNo stays the file's own line.
                    if (c == '\n') ++line;
                    field += c;
                }
            } else if (c == '"' && CUtility::Trim(field, kBlanks).empty()) {
                field.clear();
                quoted = true;
            } else if (c == ',') {
                record.fields.push_back(std::move(field));
                field.clear();
            } else if (c == '\n') {
                ++line;
                ended = true;
            } else if (c != '\r') {
                field += c;
            }
        }
        // A quote still open at the end has taken the rest of the text into this one field. The
        // flag lets ParsePurchases report it.
        record.unterminated = quoted;
        record.fields.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

// A record is empty when every field trims to nothing, such as a blank line or ",,".
bool EmptyRecord(const SRecord& record) {
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& f) { return CUtility::Trim(f, kBlanks).empty(); });
}

std::string_view WithoutBom(std::string_view text) {
    if (text.substr(0, 3) == kBom) text.remove_prefix(3);
    return text;
}

// The columns of a header record; nothing when it does not name both a program and a count.
std::vector<EColumn> HeaderColumns(const SRecord& header) {
    // columns[f] says what field f of every later record holds. The vector is as long as the
    // header, so ParsePurchases ignores any field past it.
    std::vector<EColumn> columns;
    bool name = false, count = false;
    for (const std::string& field : header.fields) {
        const EColumn column = ColumnOf(field);
        // A second column of a kind is ignored: the first one counts.
        const bool taken =
            column != kColOther && std::find(columns.begin(), columns.end(), column) != columns.end();
        // Example: the header "Name,Count,Name" gives {kColName, kColCount, kColOther}.
        columns.push_back(taken ? kColOther : column);
        name = name || column == kColName;
        count = count || column == kColCount;
    }
    // An empty result is how callers learn that the record is no purchase-list header.
    if (!name || !count) columns.clear();
    return columns;
}

// The first record that is not empty, when the text reads as CSV.
const SRecord* FirstRecord(const std::vector<SRecord>& records) {
    // Leading blank records are passed over, so the header may come after blank lines.
    for (const SRecord& record : records) {
        if (!EmptyRecord(record)) return &record;
    }
    return nullptr;
}

std::vector<CLicenceList::SLine> ParsePurchases(const std::vector<SRecord>& records) {
    std::vector<CLicenceList::SLine> lines;
    // Parse calls this only after IsPurchaseList has accepted the same text.
    const SRecord* header = FirstRecord(records);
    const std::vector<EColumn> columns = HeaderColumns(*header);
    for (const SRecord& record : records) {
        // Records are compared by address, so the header and every record before it are skipped,
        // along with empty records.
        if (&record <= header || EmptyRecord(record)) continue;
        CLicenceList::SLine line;
        line.lineNo = record.lineNo;
        line.purchase = true;
        // A record shorter than the header leaves the missing values empty. A longer record has
        // its extra fields ignored.
        for (size_t f = 0; f < record.fields.size() && f < columns.size(); ++f) {
            std::string value = CUtility::Trim(record.fields[f], kBlanks);
            switch (columns[f]) {
                case kColName:
                    line.name = std::move(value);
                    break;
                case kColCount:
                    line.count = std::move(value);
                    break;
                case kColPurchase:
                    line.purchaseDate = std::move(value);
                    break;
                case kColExpiry:
                    line.expiryDate = std::move(value);
                    break;
                case kColOrder:
                    line.order = std::move(value);
                    break;
                case kColVendor:
                    line.vendor = std::move(value);
                    break;
                case kColOther:
                    break;
            }
        }
        // A quote left open is reported even when a name was read. A missing count is not judged
        // here: Apply reports it as not a count.
        if (record.unterminated) {
            line.outcome = CLicenceList::kMalformed;
            line.message = "a quoted field is not closed (a \" is missing)";
        } else if (line.name.empty()) {
            line.outcome = CLicenceList::kMalformed;
            line.message = "no program name in the record";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A count of a purchase record may carry thousands separators ("1,200", quoted in the file).
std::string PlainCount(const std::string& count) {
    // Example: "1,200" gives "1200". A text with no comma, or made only of commas, is returned as
    // it is, and IsCount then judges the original.
    std::string plain;
    for (char c : count) {
        if (c != ',') plain += c;
    }
    return plain.empty() || plain.size() == count.size() ? count : plain;
}

// ---- The nearest names, for a name the result does not list.

std::u32string CodePoints(const std::string& text) {
    // Decodes UTF-8 by the lead byte: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four. A stray continuation byte, an unknown lead, or a sequence cut short by the end becomes
    // one code point with the byte's value, and decoding goes on at the next byte.
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 1;
        char32_t cp = lead;
        if (length > 1 && i + length <= text.size()) {
            // 0x7F >> length keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four.
            cp = lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out += cp;
        i += i + length <= text.size() ? length : 1;
    }
    return out;
}

// Levenshtein distance, where each insertion, deletion or substitution costs 1, kept in a single
// row of the table. diagonal holds the previous row's value at j - 1 before it is overwritten.
// Example: "word" and "ward" give 1.
size_t Distance(const std::u32string& a, const std::u32string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Up to three names of the result nearest to name: within a third of its length in edits, or holding
// it (or held by it) whole.
std::vector<std::string> Closest(const std::string& name, const std::vector<std::string>& names) {
    const std::u32string wanted = CodePoints(CLicenceList::MatchKey(name));
    // The limit is a third of the key's length in code points, and at least 2. A 9-letter key
    // allows 3 edits; a 4-letter key allows 2.
    const size_t limit = std::max<size_t>(2, wanted.size() / 3);
    std::vector<std::pair<size_t, std::string>> near;
    for (const std::string& candidate : names) {
        const std::u32string other = CodePoints(CLicenceList::MatchKey(candidate));
        size_t distance = Distance(wanted, other);
        // Containment lets "office" find "office professional" however many edits apart they are.
        // Empty keys are left out, since the empty string is contained in every key.
        const bool contains =
            !wanted.empty() && !other.empty() &&
            (other.find(wanted) != std::u32string::npos || wanted.find(other) != std::u32string::npos);
        if (distance > limit && !contains) continue;
        near.emplace_back(distance, candidate);
    }
    // Pairs sort by distance and then by name, so ties come out in byte order and the same list
    // gives the same suggestions each time.
    std::sort(near.begin(), near.end());
    std::vector<std::string> out;
    for (size_t k = 0; k < near.size() && k < 3; ++k) out.push_back(near[k].second);
    return out;
}

// The result's live programs by name, exactly and as MatchKey makes it.
class CProgramNames {
public:
    // Only rows whose delete mark is "N" count. Both maps keep every live row with a name, in
    // table order. m_names lists each exact name once, in the order first seen, for Closest.
    explicit CProgramNames(const CRstFile& rst) {
        const CMultiTable& sw = *rst.GetSwTable();
        for (int r = 0; r < sw.GetCount(); ++r) {
            const CStringArray& row = *sw.GetRow(r);
            if (row[CRstFile::kSwDelete] != "N") continue;
            const std::string name = CLicenceList::ProgramName(row);
            std::vector<int>& rows = m_exact[name];
            if (rows.empty()) m_names.push_back(name);
            rows.push_back(r);
            m_loose[CLicenceList::MatchKey(name)].push_back(r);
        }
    }
    // The rows of a name; nullptr when none.
    const std::vector<int>* Find(const std::string& name) const {
        // An exact match is tried before the MatchKey match. So a name that equals one program
        // exactly finds that program, even if it differs from another only in case or spacing.
        if (auto it = m_exact.find(name); it != m_exact.end()) return &it->second;
        if (auto it = m_loose.find(CLicenceList::MatchKey(name)); it != m_loose.end()) return &it->second;
        return nullptr;
    }
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::map<std::string, std::vector<int>> m_exact, m_loose;
    std::vector<std::string> m_names;
};

// Example: for "Editr" with a program "Editor" in the result, the message is: the result lists no
// program "Editr"; closest: "Editor".
std::string UnknownMessage(const std::string& name, const CProgramNames& names) {
    std::string message = "the result lists no program \"" + name + "\"";
    const std::vector<std::string> closest = Closest(name, names.Names());
    for (size_t k = 0; k < closest.size(); ++k)
        message += (k == 0 ? "; closest: \"" : ", \"") + closest[k] + "\"";
    return message;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills local and shares no buffer with other callers.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
    return text;
}

// Keeps a running total of purchased licences from rising above CUtility::kMaxCount.
long long AddCapped(long long a, long long b) { return std::min(a + b, CUtility::kMaxCount); }

// The records of one program summed and set as its genuine count, capped at its installations.
void ApplyPurchases(CQuantityRules& rules, CRstFile& rst, int program,
                    std::vector<CLicenceList::SLine*>& records) {
    // Only records still at kApplied are summed; dates, counts and expiry have already given the
    // others another outcome. A program whose records all expired still gets a genuine count, of
    // 0.
    long long bought = 0;
    for (const CLicenceList::SLine* line : records) {
        if (line->outcome == CLicenceList::kApplied)
            bought = AddCapped(bought, CUtility::ToCount(PlainCount(line->count)));
    }
    const long long installed =
        CUtility::ToCount(rst.GetSwTable()->GetText(program, CRstFile::kSwInstallCnt));
    // Example: records of 10, 5 and 5 with 12 installations give bought 20 and genuine 12. A
    // negative installation count counts as 0.
    const long long genuine = std::min(bought, std::max(installed, 0LL));
    const SQuantityEdit edit = rules.Apply(program, CQuantityRules::kGenuine, std::to_string(genuine));
    // A refusal covers the whole program: every record that was to be counted takes the rules'
    // message, and no note is written.
    if (!edit.accepted) {
        for (CLicenceList::SLine* line : records) {
            if (line->outcome != CLicenceList::kApplied) continue;
            line->outcome = CLicenceList::kRefusedCount;
            line->message = edit.message;
        }
        return;
    }
    // Each counted record notes its own share, such as "+10".
    for (CLicenceList::SLine* line : records) {
        if (line->outcome == CLicenceList::kApplied)
            line->note = "+" + std::to_string(CUtility::ToCount(PlainCount(line->count)));
    }
    std::string summary = "정품수량 " + std::to_string(genuine);
    // Continuing the example, the last record gets "정품수량 12 (surplus 8: 20 licences for 12
    // installations)".
    if (bought > genuine) {
        summary += " (surplus " + std::to_string(bought - genuine) + ": " + std::to_string(bought) +
                   " licences for " + std::to_string(installed) + " installations)";
    }
    // records is never empty, because a program enters purchasesOf together with its first record.
    CLicenceList::SLine& last = *records.back();
    last.note += (last.note.empty() ? "" : ", ") + summary;
}

}  // namespace

bool CLicenceList::IsCount(const std::string& text) {
    // Any length: a number too large for a count is the quantity rules' to refuse, with their message.
    return !text.empty() && CUtility::ToCount(text) >= 0;
}

// Leading and trailing blanks go, each run of blanks inside becomes one space, and only ASCII
// letters are lowered. Example: "  Foo\t Bar " gives "foo bar".
std::string CLicenceList::MatchKey(const std::string& name) {
    std::string key;
    bool blank = false;
    for (char c : name) {
        if (IsBlank(c)) {
            blank = !key.empty();
            continue;
        }
        if (blank) key += ' ';
        blank = false;
        key += Lower(c);
    }
    return key;
}

std::string CLicenceList::NormalDate(const std::string& text) {
    // A trailing dot is dropped, so "2024.12.31." reads like "2024.12.31".
    std::string t = CUtility::Trim(text, kBlanks);
    if (!t.empty() && t.back() == '.') t.pop_back();
    int year = 0, month = 0, day = 0;
    char sep1 = 0, sep2 = 0;
    int used = 0;
    // %4d and %2d cap the digits each piece may take, and %n records how much was consumed, so the
    // check below catches trailing text. Example: "2024/1/5" gives "2024-01-05", while "2024-1.5"
    // fails because its separators differ.
    if (std::sscanf(t.c_str(), "%4d%c%2d%c%2d%n", &year, &sep1, &month, &sep2, &day, &used) != 5) return {};
    if (static_cast<size_t>(used) != t.size() || sep1 != sep2 || (sep1 != '-' && sep1 != '.' && sep1 != '/'))
        return {};
    // Every piece digits only: sscanf would take " 1" or "+1".
    for (char c : t) {
        if (c != sep1 && (c < '0' || c > '9')) return {};
    }
    // The table lets February have 29 days; the leap-year check below then refuses the 29th in
    // other years.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return {};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return {};
    char out[32];
    std::snprintf(out, sizeof(out), "%04d-%02d-%02d", year, month, day);
    return out;
}

// Purchase expiry dates are judged against the result's REGU_DATE when it reads as a date. Failing
// that, the result file's modification day is used, and then today, each as YYYY-MM-DD in local
// time.
std::string CLicenceList::AuditDate(const CRstFile& rst) {
    const CSingleTable* base = rst.GetBaseInfoTable();
    if (base && base->GetCount() > 0) {
        const std::string date = NormalDate(base->GetCell(0, "REGU_DATE"));
        if (!date.empty()) return date;
    }
    struct stat st {};
    // A result with no path, or whose file cannot be stat'ed, falls back to today.
    if (!rst.GetPath().empty() && stat(rst.GetPath().c_str(), &st) == 0) {
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        char text[16];
        std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
        return text;
    }
    return Today();
}

bool CLicenceList::IsPurchaseList(const std::string& text) {
    const std::string_view body = WithoutBom(text);
    // Only the first record is needed: read up to the first line break outside quotes, or a little more.
    const std::vector<SRecord> records = ReadCsv(body.substr(0, std::min<size_t>(body.size(), 64 * 1024)));
    const SRecord* first = FirstRecord(records);
    // A text that fails this test is read in the line format instead.
    return first != nullptr && first->fields.size() >= 2 && !HeaderColumns(*first).empty();
}

std::vector<CLicenceList::SLine> CLicenceList::Parse(const std::string& text) {
    // The whole text is read as CSV. The BOM is removed first so the first header field can match
    // a column name.
    if (IsPurchaseList(text)) return ParsePurchases(ReadCsv(WithoutBom(text)));
    std::vector<SLine> lines;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // getline splits on LF only; a CR left at the end of a line is trimmed with the other blanks.
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = CUtility::Trim(raw, kBlanks);
        // The BOM is looked for on the first line only, and blanks after it are trimmed again.
        if (lineNo == 1 && line.rfind(kBom, 0) == 0) line = CUtility::Trim(line.substr(3), kBlanks);
        // Blank lines and lines starting with # give no entry but still advance lineNo.
        if (line.empty() || line[0] == '#') continue;
        SLine entry;
        entry.lineNo = lineNo;
        // The count is the last field: a program name may itself hold "=" or a tab.
        size_t tab = line.rfind('\t');
        // A tab wins over "=": in "A=B<TAB>3" the name is "A=B". Without a tab the last "=" splits
        // the line, so "X = Y = 4" gives the name "X = Y" and the count "4".
        size_t cut = tab != std::string::npos ? tab : line.rfind('=');
        // A line with neither separator keeps the whole line as its name, so the report can show
        // it.
        if (cut == std::string::npos) {
            entry.name = line;
            entry.outcome = kMalformed;
            entry.message = "expected \"program name<TAB>count\" or \"program name = count\"";
        } else {
            entry.name = CUtility::Trim(line.substr(0, cut), kBlanks);
            entry.count = CUtility::Trim(line.substr(cut + 1), kBlanks);
            if (entry.name.empty()) {
                entry.outcome = kMalformed;
                entry.message = "no program name before the count";
            }
        }
        lines.push_back(entry);
    }
    return lines;
}

// A row whose kSwGubun column is "2" gets " (MAC)" appended, so a list has to name that row with
// the suffix, as in "Editor (MAC)".
std::string CLicenceList::ProgramName(const CStringArray& swRow) {
    std::string name = swRow[CRstFile::kSwProduct];
    if (swRow[CRstFile::kSwGubun] == "2") name += " (MAC)";
    return name;
}

// Matches the exact name only, without MatchKey, over live rows in table order. It scans the table
// on each call rather than building an index.
std::vector<int> CLicenceList::FindPrograms(CRstFile& rst, const std::string& name) {
    std::vector<int> found;
    const CMultiTable& sw = *rst.GetSwTable();
    for (int r = 0; r < sw.GetCount(); ++r) {
        const CStringArray& row = *sw.GetRow(r);
        if (row[CRstFile::kSwDelete] == "N" && ProgramName(row) == name) found.push_back(r);
    }
    return found;
}

void CLicenceList::Apply(CRstFile& rst, std::vector<SLine>& lines) {
    // The audit date is worked out only when some line is a purchase, since AuditDate may stat the
    // result file.
    const bool purchases = std::any_of(lines.begin(), lines.end(), [](const SLine& l) { return l.purchase; });
    Apply(rst, lines, purchases ? AuditDate(rst) : std::string());
}

void CLicenceList::Apply(CRstFile& rst, std::vector<SLine>& lines, const std::string& auditDate) {
    // An index by name: a list as long as the result would otherwise scan the programs once a line.
    const CProgramNames names(rst);
    // appliedOnLine maps a program to the list line that set its count, for the listed-twice
    // message. purchasesOf gathers the purchase records of each program; they are applied after
    // the loop.
    std::map<int, int> appliedOnLine;
    std::map<int, std::vector<SLine*>> purchasesOf;
    CQuantityRules rules(rst);
    for (SLine& line : lines) {
        // Lines that Parse already marked keep their outcome and message.
        if (line.outcome != kApplied) continue;
        // Checks run in the order count, dates, then name, and the first failure decides the
        // line's outcome.
        if (!IsCount(line.purchase ? PlainCount(line.count) : line.count)) {
            line.outcome = kNotACount;
            line.message = "the count must be a number, not \"" + line.count + "\"";
            continue;
        }
        if (line.purchase) {
            bool datesOk = true;
            // Each non-empty date is rewritten in place as YYYY-MM-DD, so the expiry comparison
            // and the report both see the normal form. An empty date is allowed.
            for (auto [date, what] :
                 {std::pair{&line.purchaseDate, "purchase"}, std::pair{&line.expiryDate, "expiry"}}) {
                if (date->empty()) continue;
                const std::string normal = NormalDate(*date);
                if (normal.empty()) {
                    line.outcome = kBadDate;
                    line.message = std::string("the ") + what +
                                   " date must be a date such as 2024-12-31, not \"" + *date + "\"";
                    datesOk = false;
                    break;
                }
                *date = normal;
            }
            if (!datesOk) continue;
        }
        const std::vector<int>* found = names.Find(line.name);
        if (found == nullptr) {
            line.outcome = kUnknownName;
            line.message = UnknownMessage(line.name, names);
            continue;
        }
        // Ambiguity arises from several live rows with the same exact name, or, when nothing
        // matches exactly, from several rows sharing one MatchKey.
        if (found->size() > 1) {
            line.outcome = kAmbiguousName;
            line.message = "\"" + line.name + "\" names " + std::to_string(found->size()) +
                           " programs of the result: set them one by one with --seq";
            continue;
        }
        line.program = found->front();
        if (line.purchase) {
            // The strings compare correctly because both are YYYY-MM-DD. An expired record gets a
            // note rather than a message and is still gathered, so its program's total is still
            // worked out.
            if (!line.expiryDate.empty() && line.expiryDate < auditDate) {
                line.outcome = kExpired;
                line.note =
                    "expired " + line.expiryDate + ", before the audit date " + auditDate + ": not counted";
            }
            purchasesOf[line.program].push_back(&line);
            continue;
        }
        // Two counts for one program are a mistake in the list; a line that was refused does not count.
        if (auto applied = appliedOnLine.find(line.program); applied != appliedOnLine.end()) {
            line.outcome = kListedTwice;
            line.message =
                "\"" + line.name + "\" is listed already on line " + std::to_string(applied->second);
            continue;
        }
        // The quantity rules may refuse the count; their message is passed on unchanged.
        SQuantityEdit edit = rules.Apply(line.program, CQuantityRules::kGenuine, line.count);
        if (!edit.accepted) {
            line.outcome = kRefusedCount;
            line.message = edit.message;
            continue;
        }
        appliedOnLine.emplace(line.program, line.lineNo);
    }
    // Purchase totals are applied after every plain line, in program-row order (std::map). So for
    // a program named by both kinds of line, the purchase total is applied after the plain count.
    for (auto& [program, records] : purchasesOf) ApplyPurchases(rules, rst, program, records);
}

// TRUE when IsRefused holds for no line, and also for an empty list.
bool CLicenceList::AllApplied(const std::vector<SLine>& lines) {
    return std::none_of(lines.begin(), lines.end(), [](const SLine& line) { return IsRefused(line); });
}
