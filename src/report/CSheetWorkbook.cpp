// SPDX-License-Identifier: Apache-2.0
#include "report/CSheetWorkbook.h"

#include <algorithm>

#include "core/CLogSink.h"
#include "core/CSafeFile.h"
#include "report/CWorkbookExport.h"
#include "report/CXlsxLibrary.h"

namespace {

// Column widths are clamped to this range after scaling: a column of 100 characters gives 100 *
// 1.1 + 2 = 112 and is held to 60, and an empty header column gives 2 and is raised to 6.
constexpr double kMaxColumnWidth = 60;
constexpr double kMinColumnWidth = 6;
// Column widths are taken from the header and this many rows: enough to see the usual lengths, and a
// sheet of a million rows is not read twice for them.
constexpr size_t kWidthSample = 2000;
// A cell holds at most this many characters; a longer text is cut rather than failing the workbook.
constexpr size_t kMaxCellChars = 32767;

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so the cut falls just before
// the lead byte of character kMaxCellChars + 1 and never splits a character.
std::string CutToCell(std::string text) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++chars > kMaxCellChars) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// Part 0 keeps the sheet's own name; part 1 becomes "NAME (2)".
std::string PartName(const std::string& name, size_t part) {
    return part == 0 ? name : name + " (" + std::to_string(part + 1) + ")";
}

}  // namespace

bool CSheetWorkbook::Write(const std::vector<SSheet>& sheets, const std::string& path,
                           const std::string& failureText, std::string& error) {
    error.clear();
    // Every failure logs failureText followed by the reason and makes Write answer false.
    const auto fail = [&](const std::string& reason) {
        error = reason;
        LogWrite(failureText + error);
        return false;
    };
    std::string missing;
    const CXlsxLibrary* const xlsx = CXlsxLibrary::Get(missing);
    if (xlsx == nullptr) return fail(missing);
    // The temporary file is opened before the workbook starts, and the workbook is written to its
    // TempPath; nothing reaches path until Commit.
    CSafeFile file;
    if (!file.Open(path)) return fail(file.Error());
    // The target's folder with its trailing slash, or "." when path has no slash: "out/a.xlsx"
    // gives "out/".
    const std::string tempFolder =
        path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to the file as they are written
    options.use_zip64 = LXW_TRUE;        // a million rows pass the plain zip format's limits
    // options.tmpdir takes a non-const pointer, so it points into this copy, which lives until the
    // workbook is closed.
    std::string tmpdir = tempFolder;
    options.tmpdir = tmpdir.data();
    lxw_workbook* workbook = xlsx->workbook_new_opt(file.TempPath().c_str(), &options);
    if (workbook == nullptr) return fail("the workbook could not be started");
    lxw_format* bold = xlsx->workbook_add_format(workbook);
    xlsx->format_set_bold(bold);

    lxw_error status = LXW_NO_ERROR;
    // One cell vector is reused for every row of every sheet, so it keeps its capacity.
    Row cells;
    for (const SSheet& sheet : sheets) {
        const size_t columns = sheet.header.size();
        auto isNumber = [&](size_t c) { return c < sheet.numberColumns.size() && sheet.numberColumns[c]; };
        // Widths come from the header and at most kWidthSample rows; cells past the header's
        // column count are ignored.
        std::vector<size_t> widths(columns, 0);
        for (size_t c = 0; c < columns; ++c) widths[c] = CWorkbookExport::DisplayWidth(sheet.header[c]);
        for (size_t r = 0; r < std::min(sheet.rows, kWidthSample); ++r) {
            cells.clear();
            sheet.row(r, cells);
            for (size_t c = 0; c < std::min(columns, cells.size()); ++c)
                widths[c] = std::max(widths[c], CWorkbookExport::DisplayWidth(cells[c]));
        }
        // The row count divided by kMaxRows, rounded up, with at least one part so an empty sheet
        // still gets its header: 2,000,000 rows make 2 parts.
        const size_t parts = std::max<size_t>(1, (sheet.rows + kMaxRows - 1) / kMaxRows);
        for (size_t part = 0; part < parts && status == LXW_NO_ERROR; ++part) {
            const std::string name = PartName(sheet.name, part);
            lxw_worksheet* worksheet = xlsx->workbook_add_worksheet(workbook, name.c_str());
            if (worksheet == nullptr) {
                xlsx->workbook_close(workbook);
                return fail("the sheet " + name + " could not be added");
            }
            for (size_t c = 0; c < columns; ++c) {
                const double width =
                    std::clamp(static_cast<double>(widths[c]) * 1.1 + 2, kMinColumnWidth, kMaxColumnWidth);
                xlsx->worksheet_set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                           width, nullptr);
            }
            // With 2,000,000 rows, part 1 covers rows 1,048,575 to 1,999,999.
            const size_t from = part * kMaxRows, to = std::min(sheet.rows, from + kMaxRows);
            xlsx->worksheet_freeze_panes(worksheet, 1, 0);
            if (columns > 0) {
                // The filter spans the header row through the part's last data row, whose index is
                // to - from.
                xlsx->worksheet_autofilter(worksheet, 0, 0, static_cast<lxw_row_t>(to - from),
                                           static_cast<lxw_col_t>(columns - 1));
            }
            // Constant-memory mode takes rows only in ascending order, so the header goes first,
            // then the data rows in order.
            for (size_t c = 0; c < columns && status == LXW_NO_ERROR; ++c) {
                status =
                    xlsx->worksheet_write_string(worksheet, 0, static_cast<lxw_col_t>(c),
                                                 CWorkbookExport::CellText(sheet.header[c]).c_str(), bold);
            }
            for (size_t r = from; r < to && status == LXW_NO_ERROR; ++r) {
                cells.clear();
                sheet.row(r, cells);
                // Data rows start below the header, one row lower than their index within the
                // part.
                const auto rowIndex = static_cast<lxw_row_t>(r - from + 1);
                for (size_t c = 0; c < cells.size() && status == LXW_NO_ERROR; ++c) {
                    // An empty cell is left unwritten and stays blank.
                    if (cells[c].empty()) continue;
                    const auto column = static_cast<lxw_col_t>(c);
                    // A whole number has at most 15 digits, so std::stod stores it exactly.
                    if (isNumber(c) && CWorkbookExport::IsWholeNumber(cells[c])) {
                        status = xlsx->worksheet_write_number(worksheet, rowIndex, column,
                                                              std::stod(cells[c]), nullptr);
                    } else {
                        status = xlsx->worksheet_write_string(
                            worksheet, rowIndex, column,
                            CutToCell(CWorkbookExport::CellText(cells[c])).c_str(), nullptr);
                    }
                }
            }
        }
        if (status != LXW_NO_ERROR) break;
    }
    // The workbook is closed before failing, and the reason reported is that of the first failed
    // write.
    if (status != LXW_NO_ERROR) {
        xlsx->workbook_close(workbook);
        return fail(xlsx->lxw_strerror(status));
    }
    // Closing finishes the workbook's file, and its status is checked before Commit.
    status = xlsx->workbook_close(workbook);
    if (status != LXW_NO_ERROR) return fail(xlsx->lxw_strerror(status));
    if (!file.Commit()) return fail(file.Error());
    return true;
}
