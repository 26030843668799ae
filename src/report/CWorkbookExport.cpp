// SPDX-License-Identifier: Apache-2.0
#include "report/CWorkbookExport.h"

#include <algorithm>
#include <vector>

#include "core/CDataFile.h"
#include "core/CExportSheet.h"
#include "core/CLogSink.h"
#include "core/CSafeFile.h"
#include "report/CXlsxLibrary.h"

namespace {

constexpr double kMaxColumnWidth = 100;  // a long folder path should not push the rest off screen
constexpr double kMinColumnWidth = 4;

// One character of UTF-8 text at text[i]: its length in bytes and whether it is a character XML can
// hold. A stray byte kept from a file that was not clean CP949 reads as a surrogate (three bytes) or as
// a broken sequence (one byte); either is one invalid character.
struct SChar {
    size_t length = 1;
    bool valid = false;
    char32_t cp = 0;
};

SChar DecodeUtf8(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length == 0 || i + length > text.size()) return {};
    char32_t cp = length == 1   ? lead
                  : length == 2 ? (lead & 0x1F)
                  : length == 3 ? (lead & 0x0F)
                                : (lead & 0x07);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = cp >= kSmallest[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    return {length, valid, cp};
}

// A workbook is XML, which cannot hold invalid UTF-8 or a surrogate: such a character becomes U+FFFD, so
// the file opens rather than being refused whole for one odd cell. A cell holds at most
// CWorkbookExport::kMaxCellLength characters as a spreadsheet counts them (UTF-16 units); a longer text
// is cut there, and cut says so.
std::string ValidText(std::string_view text, bool& cut) {
    std::string out;
    out.reserve(text.size());
    size_t units = 0;
    cut = false;
    for (size_t i = 0; i < text.size();) {
        const SChar ch = DecodeUtf8(text, i);
        units += ch.valid && ch.cp > 0xFFFF ? 2 : 1;
        if (units > CWorkbookExport::kMaxCellLength) {
            cut = true;
            break;
        }
        if (ch.valid) {
            out.append(text.substr(i, ch.length));
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += ch.length;
    }
    return out;
}

bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

bool CWorkbookExport::IsWorkbookPath(std::string_view path) {
    constexpr std::string_view kExtension = ".xlsx";
    if (path.size() < kExtension.size()) return false;
    std::string_view tail = path.substr(path.size() - kExtension.size());
    return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool CWorkbookExport::IsWholeNumber(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 15) return false;
    // "007" or "-0" would read back as another text.
    if (text.front() == '0' && (text.size() > 1 || negative)) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string CWorkbookExport::CellText(std::string_view text) {
    bool cut = false; // the caller keeps to the limit itself
    return ValidText(text, cut);
}

size_t CWorkbookExport::DisplayWidth(std::string_view utf8) {
    size_t width = 0;
    for (size_t i = 0; i < utf8.size();) {
        const SChar ch = DecodeUtf8(utf8, i);
        width += ch.valid && IsWide(ch.cp) ? 2 : 1;
        i += ch.length;
    }
    return width;
}

bool CWorkbookExport::Write(CDataFile& file, const std::string& path, std::string& error) {
    CExportSheet sheet;
    if (!file.MakeExportSheet(sheet)) {
        error = "this kind of file has no export";
        return false;
    }
    return Write(sheet, path, error);
}

bool CWorkbookExport::Write(const CExportSheet& sheet, const std::string& path, std::string& error) {
    error.clear();
    const auto fail = [&](const std::string& reason) {
        error = reason;
        LogWrite(sheet.GetFailureText() + error);
        return false;
    };
    std::string missing;
    const CXlsxLibrary* const xlsx = CXlsxLibrary::Get(missing);
    if (xlsx == nullptr) return fail(missing);
    const auto reason = [xlsx](lxw_error status) { return std::string(xlsx->lxw_strerror(status)); };
    // The temporary file is made first: it tells an unwritable folder by the system's own reason.
    CSafeFile file;
    if (!file.Open(path)) return fail(file.Error());

    lxw_workbook* workbook = xlsx->workbook_new(file.TempPath().c_str());
    if (workbook == nullptr) return fail("the workbook could not be started");
    lxw_worksheet* worksheet = xlsx->workbook_add_worksheet(workbook, nullptr);
    lxw_format* bold = xlsx->workbook_add_format(workbook);
    xlsx->format_set_bold(bold);

    std::vector<size_t> widths;
    lxw_error status = LXW_NO_ERROR;
    const std::vector<CExportSheet::Row>& rows = sheet.GetRows();
    for (size_t r = 0; r < rows.size() && status == LXW_NO_ERROR; ++r) {
        lxw_format* format = sheet.IsHeader(r) ? bold : nullptr;
        const CExportSheet::Row& row = rows[r];
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t c = 0; c < row.size() && status == LXW_NO_ERROR; ++c) {
            // An empty cell stays empty, as a spreadsheet reads an empty field of the text export.
            if (row[c].empty()) continue;
            const auto rowIndex = static_cast<lxw_row_t>(r);
            const auto column = static_cast<lxw_col_t>(c);
            if (IsWholeNumber(row[c])) {
                status = xlsx->worksheet_write_number(worksheet, rowIndex, column, std::stod(row[c]), format);
            } else {
                bool cut = false;
                const std::string text = ValidText(row[c], cut);
                // One overlong cell (a hand-made file) would otherwise fail the whole export.
                if (cut) {
                    LogWrite("XLSX CELL CUT : row " + std::to_string(r + 1) + ", column " +
                             std::to_string(c + 1) + ", " + std::to_string(kMaxCellLength) +
                             " characters kept");
                }
                status = xlsx->worksheet_write_string(worksheet, rowIndex, column, text.c_str(), format);
            }
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    }
    if (status != LXW_NO_ERROR) {
        xlsx->workbook_close(workbook);
        return fail(reason(status));
    }
    for (size_t c = 0; c < widths.size(); ++c) {
        if (widths[c] == 0) continue;  // only the empty last cell of tab-ended lines: nothing to size
        // Bold header text and the cell margins need a little more than the character count.
        double width = std::clamp(static_cast<double>(widths[c]) * 1.1 + 2, kMinColumnWidth, kMaxColumnWidth);
        xlsx->worksheet_set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
    }
    if (sheet.GetFrozenRows() > 0)
        xlsx->worksheet_freeze_panes(worksheet, static_cast<lxw_row_t>(sheet.GetFrozenRows()), 0);

    status = xlsx->workbook_close(workbook);
    if (status != LXW_NO_ERROR) return fail(reason(status));
    if (!file.Commit()) return fail(file.Error());
    return true;
}
