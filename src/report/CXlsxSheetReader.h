// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

// The cells of a workbook's (.xlsx) first sheet as texts, read with the zip library (minizip) and an XML
// parser (expat), both loaded when the first workbook is read. A shared or inline string is its text, a
// number its text as stored, a number in a date format the date as YYYY-MM-DD, TRUE and FALSE as such.
class CXlsxSheetReader {
public:
    using Rows = std::vector<std::vector<std::string>>;

    // rows[i] is the sheet's row i + 1, rows[i][j] its column j + 1; cells and rows the sheet leaves out
    // are empty. FALSE with the reason in error.
    static bool ReadFirstSheet(const std::string& path, Rows& rows, std::string& error);

    // Rows as CSV (RFC 4180): every field in quotes, a line break inside a cell made a blank, one line per
    // row, so that line n is the sheet's row n.
    static std::string ToCsv(const Rows& rows);

    // An Excel serial day (days since 1899-12-30) as YYYY-MM-DD; empty when it is not one.
    static std::string SerialDate(const std::string& number);
};
