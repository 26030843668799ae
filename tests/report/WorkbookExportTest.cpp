// SPDX-License-Identifier: Apache-2.0
// The workbook writer's own rules and its failures. Whether a workbook holds the same cells as the text
// export is checked by reading it back with openpyxl (tests/export/check_workbook.py).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/CExportSheet.h"
#include "report/CWorkbookExport.h"
#include "support/CaptureLog.h"
#include "support/TempDir.h"

namespace {

size_t FilesIn(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

CExportSheet SmallSheet() {
    CExportSheet sheet("TLS EXCEL CREATE FAIL : ");
    sheet.AddHeader({"구분", "저작권사", "설치갯수"});
    sheet.AddRow({"1", "한빛소프트", "12"});
    return sheet;
}

}  // namespace

TEST(WorkbookExport, OnlyWholeNumbersThatReadBackTheSameBecomeNumbers) {
    const std::pair<const char*, bool> cases[] = {
        {"0", true},    {"7", true},    {"450000", true}, {"-5", true},  {"123456789012345", true},
        {"", false},    {"-", false},   {"007", false},   {"-0", false}, {"1234567890123456", false},
        {"1.5", false}, {"1e3", false}, {"+1", false},    {" 1", false}, {"12a", false},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(CWorkbookExport::IsWholeNumber(text), number) << text;
}

TEST(WorkbookExport, XlsxInAnyLetterCaseAsksForAWorkbook) {
    for (const char* path : {"a.xlsx", "a.XLSX", "폴더/결과.XlSx", ".xlsx"}) {
        EXPECT_TRUE(CWorkbookExport::IsWorkbookPath(path)) << path;
    }
    for (const char* path : {"a.xls", "a.txt", "a.xlsx.txt", "xlsx", "a.xlsxx", ""}) {
        EXPECT_FALSE(CWorkbookExport::IsWorkbookPath(path)) << path;
    }
}

TEST(WorkbookExport, KoreanCharactersCountTwiceInAColumnsWidth) {
    EXPECT_EQ(CWorkbookExport::DisplayWidth("abc"), 3u);
    EXPECT_EQ(CWorkbookExport::DisplayWidth("한글 워드"), 9u);
    EXPECT_EQ(CWorkbookExport::DisplayWidth("C:\\\xED\xB3\xBFx"), 5u);  // a kept stray byte is one place
}

TEST(WorkbookExport, AFolderThatCannotBeWrittenSaysWhyAndLeavesNothing) {
    TempDir folder;
    const std::string blocker = folder.Write("file", "not a folder");
    CaptureLog log;
    const std::pair<std::string, const char*> cases[] = {
        {blocker + "/out.xlsx", "Not a directory"},
        {folder / "missing/out.xlsx", "No such file or directory"},
        {folder.Path(), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        std::string error;
        EXPECT_FALSE(CWorkbookExport::Write(SmallSheet(), path, error)) << path;
        EXPECT_EQ(error, reason) << path;
        EXPECT_TRUE(log.Has(std::string("TLS EXCEL CREATE FAIL : ") + reason)) << path;
    }
    EXPECT_EQ(FilesIn(folder.Path()), 1u);
}

TEST(WorkbookExport, AFailureHalfWayKeepsThePreviousFileAndNoTemporary) {
    TempDir folder;
    const std::string path = folder.Write("out.xlsx", "the previous export");
    CExportSheet sheet = SmallSheet();
    // A sheet has 16,384 columns; the library refuses a cell past the last while writing.
    sheet.AddRow(CExportSheet::Row(16385, "x"));
    std::string error;
    EXPECT_FALSE(CWorkbookExport::Write(sheet, path, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(path), "the previous export");
    EXPECT_EQ(FilesIn(folder.Path()), 1u);

    ASSERT_TRUE(CWorkbookExport::Write(SmallSheet(), path, error)) << error;
    EXPECT_EQ(ReadFileBytes(path).substr(0, 2), "PK");  // replaced by a workbook (a zip archive)
    EXPECT_EQ(FilesIn(folder.Path()), 1u);
}

// A spreadsheet cell holds at most 32,767 characters (UTF-16 units): a longer text (a hand-made file) is
// cut there with a line in the log, and the export goes on with every other cell.
TEST(WorkbookExport, AnOverlongCellIsCutWithALogLineAndTheExportGoesOn) {
    TempDir folder;
    CaptureLog log;
    CExportSheet sheet = SmallSheet();
    const std::string korean = "가";                // three bytes, one character
    const std::string astral = "\xF0\x9F\x98\x80";  // four bytes, two units
    sheet.AddRow({"1", std::string(40000, 'x'), "1"});
    sheet.AddRow({"2",
                  [&] {
                      std::string text;
                      for (size_t i = 0; i < CWorkbookExport::kMaxCellLength; ++i) text += korean;
                      return text;
                  }(),
                  "2"});
    std::string astralText;
    for (size_t i = 0; i < CWorkbookExport::kMaxCellLength / 2 + 1; ++i) astralText += astral;
    sheet.AddRow({"3", astralText, "3"});
    std::string error;
    ASSERT_TRUE(CWorkbookExport::Write(sheet, folder / "out.xlsx", error)) << error;
    EXPECT_EQ(ReadFileBytes(folder / "out.xlsx").substr(0, 2), "PK");
    EXPECT_TRUE(log.Has("XLSX CELL CUT : row 3, column 2, 32767 characters kept"));
    EXPECT_FALSE(log.HasPrefix("XLSX CELL CUT : row 4"));  // exactly at the limit: whole
    EXPECT_TRUE(log.Has("XLSX CELL CUT : row 5, column 2, 32767 characters kept"));
    EXPECT_EQ(log.Count("XLSX CELL CUT : row 3, column 2, 32767 characters kept"), 1u);
}
