// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/CExportSheet.h"
#include "core/CTextCodec.h"
#include "support/TempDir.h"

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

// The .csv export is RFC 4180 in UTF-8 with a byte-order mark: commas and quotes are quoted, every line has
// the widest row's number of fields, and the formula rule of the text export holds as well.
TEST(ExportSheet, CsvQuotesWhatNeedsItAndPadsShortRows) {
    CExportSheet sheet;
    sheet.AddHeader({"순번", "프로그램", "비고"});
    sheet.AddRow({"1", "Office, Standard", "say \"hi\""});
    sheet.AddRow({"2", "=1+1", "-5"});
    sheet.AddRow({"합계"});
    sheet.AddRow({});
    EXPECT_EQ(sheet.ToCsv(), "\xEF\xBB\xBF"
                             "순번,프로그램,비고\r\n"
                             "1,\"Office, Standard\",\"say \"\"hi\"\"\"\r\n"
                             "2,'=1+1,-5\r\n"
                             "합계,,\r\n"
                             ",,\r\n");
}

TEST(ExportSheet, TheOutputNameChoosesCsvOrTabSeparatedText) {
    const std::pair<const char*, bool> cases[] = {
        {"out.csv", true}, {"OUT.CSV", true}, {"dir.csv/out.Csv", true}, {".csv", true},
        {"out.txt", false}, {"out.xls", false}, {"outcsv", false}, {"csv", false}, {"out.csv.txt", false},
    };
    for (const auto& [path, csv] : cases) EXPECT_EQ(CExportSheet::IsCsvPath(path), csv) << path;
}

TEST(ExportSheet, WriteTextWritesCsvForACsvNameAndCp949TextOtherwise) {
    TempDir dir;
    CExportSheet sheet;
    sheet.AddRow({"한글", "a,b"});
    std::string error;
    ASSERT_TRUE(sheet.WriteText(dir / "out.CSV", error)) << error;
    ASSERT_TRUE(sheet.WriteText(dir / "out.xls", error)) << error;
    EXPECT_EQ(ReadFileBytes(dir / "out.CSV"), "\xEF\xBB\xBF한글,\"a,b\"\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "out.xls"), Utf8ToCp949("한글\ta,b\r\n"));
}
