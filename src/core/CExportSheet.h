// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The cells a file kind exports for a spreadsheet, row by row, in UTF-8. The tab-separated text and the
// workbook are both written from one sheet, so the two exports of a file can never disagree.
class CExportSheet {
public:
    using Row = std::vector<std::string>;

    // failureText starts the activity-log line of a failed text export ("IPT EXCEL CREATE FAIL : ").
    explicit CExportSheet(std::string failureText = {}) : m_failureText(std::move(failureText)) {}

    // A row the workbook shows in bold. Every row down to the last header stays in view when scrolling.
    void AddHeader(Row row);
    // A row of cells; an empty row is a blank line. Control characters in a cell become spaces.
    void AddRow(Row row);

    const std::vector<Row>& GetRows() const { return m_rows; }
    bool IsHeader(size_t row) const;
    // The number of rows above the scrolling part: every row down to the last header.
    size_t GetFrozenRows() const { return m_frozenRows; }
    const std::string& GetFailureText() const { return m_failureText; }

    // The tab-separated text: cells joined by tabs, CP949, each line ending in CR LF as a text-mode
    // stream on the Windows clients writes it. A cell that a spreadsheet would run as a formula gets a
    // leading apostrophe, which makes it text.
    std::string ToText() const;
    // Begins with = + - or @ and is neither a number (a negative count) nor the lone "-" of an empty
    // value. The workbook needs no such care: it stores every text cell as text.
    static bool ReadsAsFormula(std::string_view cell);
    // RFC 4180 comma-separated values in UTF-8 with a byte-order mark (which a spreadsheet program needs to
    // read Korean text as UTF-8): every line has as many fields as the widest row, a field holding a comma,
    // a quote or a line break is quoted with its quotes doubled, lines end in CR LF. A cell that would run
    // as a formula gets the same leading apostrophe as in ToText().
    std::string ToCsv() const;
    // OUT ending in .csv (any letter case): the export is ToCsv(), else ToText().
    static bool IsCsvPath(std::string_view path);
    // Writes ToText() (ToCsv() for a .csv path) through a temporary file renamed over path. On failure error holds the system's
    // reason, the activity log gets the failure line, and path is untouched.
    bool WriteText(const std::string& path, std::string& error) const;

private:
    std::vector<Row> m_rows;
    std::vector<bool> m_header;  // parallel to m_rows
    size_t m_frozenRows = 0;
    std::string m_failureText;
};
