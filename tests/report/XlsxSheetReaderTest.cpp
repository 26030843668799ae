// SPDX-License-Identifier: Apache-2.0
// The workbook reader's own conversions. Reading real workbooks (written by openpyxl) is checked by
// tests/export/check_installations.py, through `veskar result set --licences LIST.xlsx`.
#include <gtest/gtest.h>

#include "report/CXlsxSheetReader.h"

TEST(XlsxSheetReader, SerialDaysAreDates) {
    const std::pair<const char*, const char*> cases[] = {
        {"45473", "2024-06-30"},
        {"45658.75", "2025-01-01"},
        {"61", "1900-03-01"},
        {"1", "1899-12-31"},
        {"0", ""},
        {"-3", ""},
        {"abc", ""},
        {"", ""},
        {"45473x", ""},
    };
    for (const auto& [number, date] : cases) EXPECT_EQ(CXlsxSheetReader::SerialDate(number), date) << number;
}

TEST(XlsxSheetReader, RowsBecomeCsvLinesOneForOne) {
    const CXlsxSheetReader::Rows rows = {
        {"프로그램명", "수량"}, {}, {"Say \"hi\", twice", "2"}, {"two\nlines", ""}};
    EXPECT_EQ(CXlsxSheetReader::ToCsv(rows),
              "\"프로그램명\",\"수량\"\n\n\"Say \"\"hi\"\", twice\",\"2\"\n\"two lines\",\"\"\n");
}
