// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>
#include <vector>

// A workbook (.xlsx) of one or more named sheets, each a table under one header row: the header bold,
// frozen and carrying an auto-filter, whole numbers in the number columns stored as numbers, so that a
// sheet is ready for a pivot table. Rows are asked for one at a time and written straight to the file,
// so a sheet of a million rows never stands whole in memory; a sheet longer than a spreadsheet holds
// goes on in further sheets named "NAME (2)", "NAME (3)", each with the header again. Written to a
// temporary file beside the target and renamed over it.
class CSheetWorkbook {
public:
    using Row = std::vector<std::string>;

    struct SSheet {
        std::string name;  // the sheet's tab
        Row header;
        size_t rows = 0;
        // Fills the cells of data row i (0-based), in order.
        std::function<void(size_t i, Row& cells)> row;
        // The columns whose whole numbers are stored as numbers; the others stay text (a version "6" or a
        // PC named "0012" is a name, not an amount).
        std::vector<bool> numberColumns;
    };

    // The rows a sheet holds below its header: a spreadsheet's 1,048,576 rows.
    static constexpr size_t kMaxRows = 1048575;

    // FALSE with the reason in error; the activity log gets failureText followed by it.
    static bool Write(const std::vector<SSheet>& sheets, const std::string& path,
                      const std::string& failureText, std::string& error);
};
