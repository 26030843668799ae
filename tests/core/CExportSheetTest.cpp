// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/CExportSheet.h"
#include "core/CTextCodec.h"

// A spreadsheet opening the tab-separated export runs a cell that begins with = + - or @ as a formula;
// an apostrophe in front makes it text. Numbers (a negative count of copies) and the lone "-" of an empty
// value stay as they are, so ordinary exports do not change.
TEST(ExportSheet, CellsThatWouldRunAsFormulasGetAnApostrophe) {
    const std::pair<const char*, bool> cases[] = {
        {"=1+1", true},        {"=HYPERLINK(\"http://x\")", true},
        {"+SUM(A1:A9)", true}, {"-2+3", true},
        {"@SUM(A1)", true},    {"=cmd|' /C calc'!A0", true},
        {"-", false},          {"-5", false},
        {"-12.5", false},      {"+7", false},
        {"0", false},          {"", false},
        {"a=b", false},        {"한글", false},
        {" =1", false},
    };
    for (const auto& [cell, formula] : cases) {
        EXPECT_EQ(CExportSheet::ReadsAsFormula(cell), formula) << cell;
        CExportSheet sheet;
        sheet.AddRow({"1", cell, "x"});
        EXPECT_EQ(sheet.ToText(), Utf8ToCp949(std::string("1\t") + (formula ? "'" : "") + cell + "\tx\r\n")) << cell;
    }
}

// A loaded file may hold anything: a tab or a line break in a cell would shift the row, a NUL cut it.
TEST(ExportSheet, ControlCharactersInCellsBecomeSpacesInBothExports) {
    using namespace std::string_literals;
    CExportSheet sheet;
    sheet.AddHeader({"a\tb", "c"});
    sheet.AddRow({"x\0y"s, "line\r\nbreak", "=\x1b[2J"});
    EXPECT_EQ(sheet.GetRows()[0], (CExportSheet::Row{"a b", "c"}));
    EXPECT_EQ(sheet.GetRows()[1], (CExportSheet::Row{"x y", "line break", "= [2J"}));
    EXPECT_EQ(sheet.ToText(), "a b\tc\r\nx y\tline break\t'= [2J\r\n");
}
