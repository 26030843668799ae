// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class CDataFile;
class CExportSheet;

// The spreadsheet export of an IPT, TLS or RST file as an Excel workbook (.xlsx): the cells of the
// tab-separated export on one sheet, the header rows bold and frozen, whole numbers stored as numbers,
// each column as wide as its longest text. The workbook is written to a temporary file beside the target
// and renamed over it, so a failure never leaves a half-written file under the chosen name.
class CWorkbookExport {
public:
    // The most characters a spreadsheet cell holds; a longer text is cut to it, with a line in the log.
    static constexpr size_t kMaxCellLength = 32767;

    // FALSE when the file kind has no export or the workbook cannot be written; error then says why
    // (the system's reason where there is one) and the activity log has the kind's failure line.
    static bool Write(CDataFile& file, const std::string& path, std::string& error);
    static bool Write(const CExportSheet& sheet, const std::string& path, std::string& error);

    // TRUE when a name asks for a workbook: it ends in ".xlsx", in any letter case.
    static bool IsWorkbookPath(std::string_view path);

    // A cell text stored as a number: a whole number that reads back as the same text (no sign but
    // "-", no leading zero, at most 15 digits, which a spreadsheet's numbers hold exactly).
    static bool IsWholeNumber(std::string_view text);
    // The text as a workbook's XML can hold it: a character that is not valid UTF-8 (a byte kept from a
    // file that was not clean CP949) becomes U+FFFD.
    static std::string CellText(std::string_view text);
    // The width a text takes in a column, counting a wide (Korean, CJK) character as two.
    static size_t DisplayWidth(std::string_view utf8);
};
