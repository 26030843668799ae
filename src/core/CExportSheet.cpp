// SPDX-License-Identifier: Apache-2.0
#include "core/CExportSheet.h"

#include <algorithm>

#include "core/CControlText.h"
#include "core/CLogSink.h"
#include "core/CSafeFile.h"
#include "core/CTextCodec.h"

namespace {

// A cell of a loaded file may hold what a hand-made or damaged file put there: a tab or a line break
// would shift the text export's cells, a NUL would cut the workbook's.
void CleanCells(CExportSheet::Row& row) {
    // Cells are cleaned in place before the row is stored, so ToText, ToCsv and the workbook all
    // see the cleaned text.
    for (std::string& cell : row) CControlText::Clean(cell);
}

// A plain number, such as a negative count of copies, which a spreadsheet reads as the number it is.
bool IsNumber(std::string_view cell) {
    // One leading sign is allowed, then digits alone, or digits, a dot and digits. "-12" and
    // "+3.5" are numbers; a lone "-", "-.5" and "1." are not, because each side of the dot needs a
    // digit.
    if (!cell.empty() && (cell.front() == '-' || cell.front() == '+')) cell.remove_prefix(1);
    const size_t dot = cell.find('.');
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dot == std::string_view::npos) return digits(cell);
    return digits(cell.substr(0, dot)) && digits(cell.substr(dot + 1));
}

}  // namespace

bool CExportSheet::ReadsAsFormula(std::string_view cell) {
    // A lone "-" must be excluded here, since IsNumber rejects a bare sign and the cell would
    // otherwise count as a formula.
    if (cell.empty() || cell == "-") return false;
    const char first = cell.front();
    // Examples: "=SUM(A1)" and "-x" give TRUE; "-12" gives FALSE.
    return (first == '=' || first == '+' || first == '-' || first == '@') && !IsNumber(cell);
}

void CExportSheet::AddHeader(Row row) {
    CleanCells(row);
    m_rows.push_back(std::move(row));
    m_header.push_back(true);
    // Each header sets the frozen count to the rows so far, so data rows added between two headers
    // are frozen too.
    m_frozenRows = m_rows.size();
}

void CExportSheet::AddRow(Row row) {
    CleanCells(row);
    m_rows.push_back(std::move(row));
    m_header.push_back(false);
}

// An index past the end gives FALSE instead of reading beyond m_header.
bool CExportSheet::IsHeader(size_t row) const { return row < m_header.size() && m_header[row]; }

std::string CExportSheet::ToText() const {
    std::string bytes;
    std::string line;
    for (const Row& row : m_rows) {
        line.clear();
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) line += '\t';
            if (ReadsAsFormula(row[c])) line += '\'';
            line += row[c];
        }
        // Only lines with non-ASCII bytes are converted; ASCII bytes are the same in CP949.
        bytes += IsAsciiText(line) ? line : Utf8ToCp949(line);
        bytes += "\r\n";
    }
    return bytes;
}

std::string CExportSheet::ToCsv() const {
    size_t width = 0;
    // The widest row sets the field count for every line. A one-cell row in a three-wide sheet
    // writes "a,,".
    for (const Row& row : m_rows) width = std::max(width, row.size());
    std::string bytes = "\xEF\xBB\xBF";
    std::string field;
    for (const Row& row : m_rows) {
        for (size_t c = 0; c < width; ++c) {
            if (c > 0) bytes += ',';
            if (c >= row.size()) continue;
            field.clear();
            if (ReadsAsFormula(row[c])) field += '\'';
            field += row[c];
            // The apostrophe is added before the quoting test, so a quoted field keeps it inside
            // the quotes.
            if (field.find_first_of(",\"\r\n") == std::string::npos) {
                bytes += field;
                continue;
            }
            bytes += '"';
            for (char ch : field) {
                // Each quote is doubled: a"b becomes "a""b".
                if (ch == '"') bytes += '"';
                bytes += ch;
            }
            bytes += '"';
        }
        bytes += "\r\n";
    }
    return bytes;
}

bool CExportSheet::IsCsvPath(std::string_view path) {
    if (path.size() < 4) return false;
    std::string_view tail = path.substr(path.size() - 4);
    // OR-ing 0x20 lowers an ASCII capital, so ".CSV" and ".Csv" match; the dot itself must match
    // exactly.
    return tail[0] == '.' && (tail[1] | 0x20) == 'c' && (tail[2] | 0x20) == 's' && (tail[3] | 0x20) == 'v';
}

bool CExportSheet::WriteText(const std::string& path, std::string& error) const {
    error.clear();
    CSafeFile file;
    // The chain stops at the first failing step, and the error is taken from the same file object,
    // whichever step failed.
    if (file.Open(path) && file.Write(IsCsvPath(path) ? ToCsv() : ToText()) && file.Commit()) return true;
    error = file.Error();
    LogWrite(m_failureText + error);
    return false;
}
