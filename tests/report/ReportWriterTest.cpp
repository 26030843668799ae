// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "ResultBuilder.h"
#include "app/CWorkFolders.h"
#include "core/CTextCodec.h"
#include "report/CReportPages.h"
#include "report/CReportWriter.h"
#include "support/TestSupport.h"

TEST(ReportWriter, MakesTheResultFolderAndOverwritesTheOldPage) {
    TempDir home(true);
    ResultBuilder b;
    b.AddProgram({.product = "First"});
    CReportWriter writer(b.Rst());
    EXPECT_EQ(writer.GetFolder(), home.Path() + "/CheckOut/RST");
    const std::string path = writer.WriteUsageBySw();
    ASSERT_EQ(path, home.Path() + "/CheckOut/RST/SW별 사용현황.html") << writer.GetLastError();
    EXPECT_NE(Cp949ToUtf8(ReadFileBytes(path)).find(">First<"), std::string::npos);

    b.AddProgram({.product = "Second"});
    ASSERT_EQ(writer.WriteUsageBySw(), path);
    EXPECT_EQ(Cp949ToUtf8(ReadFileBytes(path)), CReportPages(b.Rst()).UsageBySw());
}

TEST(ReportWriter, EachKindGoesToItsOwnFile) {
    TempDir folder;
    ResultBuilder b;
    CReportWriter writer(b.Rst(), folder.Path());
    EXPECT_EQ(writer.WriteResultSheet(false), folder / "SW 점검결과 확인표.html");
    EXPECT_EQ(writer.WriteResultSheet(true), folder / "SW 점검결과 확인표(소비자가포함).html");
    EXPECT_EQ(writer.WriteUsageBySw(), folder / "SW별 사용현황.html");
    EXPECT_EQ(writer.WriteUsageByPc(), folder / "PC별 사용현황.html");
}

TEST(ReportWriter, AFolderThatCannotBeMadeGivesNoPathAndNoMessage) {
    TempDir folder;
    const std::string blocker = folder.Write("CheckOut", "a file where the folder should be");
    ResultBuilder b;
    CReportWriter writer(b.Rst(), blocker + "/RST");
    EXPECT_EQ(writer.WriteResultSheet(false), "");
    EXPECT_EQ(writer.GetLastError(), "");
}

TEST(ReportWriter, APageThatCannotBeCreatedGivesNoPathAndTheSystemsReason) {
    TempDir folder;
    // A folder in the way of the page's name: nothing can be renamed over it.
    std::filesystem::create_directories(folder / "PC별 사용현황.html/inside");
    ResultBuilder b;
    CReportWriter writer(b.Rst(), folder.Path());
    EXPECT_EQ(writer.WriteUsageByPc(), "");
    EXPECT_NE(writer.GetLastError().find(folder / "PC별 사용현황.html"), std::string::npos);
    EXPECT_GT(writer.GetLastError().size(), (folder / "PC별 사용현황.html: ").size());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "PC별 사용현황.html/inside"));
    // The next page is not affected.
    EXPECT_NE(writer.WriteUsageBySw(), "");
    EXPECT_EQ(writer.GetLastError(), "");
}

// A page of thousands of PCs is handed over in pieces; the file must still hold exactly the page, with
// no Korean character cut at a piece's edge, and no piece may grow with the number of PCs.
TEST(ReportWriter, TheUsageByPcPageIsWrittenInBoundedPiecesAndStaysWhole) {
    TempDir folder;
    ResultBuilder b;
    const int tool = b.AddProgram({.company = "한글과컴퓨터 & Co", .product = "한글 <2005>"});
    const int viewer = b.AddProgram({.company = "Acme", .product = "뷰어"});
    // Bytes a CP949 file could not decode (carried as U+DC80+byte), a character CP949 lacks, and bytes
    // that are no UTF-8: the page converted as it is made must give what converting it whole gives.
    const int odd = b.AddProgram({.company = "\xED\xB2\x81Soft \xE2\x82\xAC", .product = "X\xC0\xAF"});
    for (int pc = 0; pc < 4000; ++pc) {
        const int u = b.AddPc("영업부 " + std::to_string(pc % 7), "PC-" + std::to_string(pc),
                              pc % 5 == 0 ? "\xB0\xA1사용자" : "사용자");
        b.AddHistory(tool, u);
        if (pc % 3 == 0) b.AddHistory(viewer, u);
        if (pc % 4 == 0) b.AddHistory(odd, u);
    }
    const CReportPages pages(b.Rst());
    std::vector<std::string> pieces;
    pages.UsageByPc([&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    ASSERT_GT(pieces.size(), 3u);
    for (const std::string& piece : pieces) EXPECT_LT(piece.size(), 80u * 1024);

    // Larger than two of the pieces the writer takes as they are, with a part piece after them.
    ASSERT_GT(Utf8ToCp949(pages.UsageByPc()).size(), 2u << 20);

    CReportWriter writer(b.Rst(), folder.Path());
    const std::string path = writer.WriteUsageByPc();
    ASSERT_FALSE(path.empty()) << writer.GetLastError();
    EXPECT_EQ(ReadFileBytes(path), Utf8ToCp949(pages.UsageByPc()));
}

// A line feed in a value stands as CR LF on disk, wherever it falls among the blocks the page is written
// in: the page here is larger than one block, with a line feed in every PC's row.
TEST(ReportWriter, LineFeedsInValuesBecomeCrLfThroughoutALargePage) {
    TempDir folder;
    ResultBuilder b;
    const int tool = b.AddProgram({.company = "회사", .product = "도구"});
    for (int pc = 0; pc < 4000; ++pc) b.AddHistory(tool, b.AddPc("부서", "PC-" + std::to_string(pc), "이름\n둘째 줄"));
    const std::string page = CReportPages(b.Rst()).UsageByPc();
    ASSERT_GT(page.size(), 1u << 20);
    std::string expected;
    for (char c : Utf8ToCp949(page)) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    CReportWriter writer(b.Rst(), folder.Path());
    const std::string path = writer.WriteUsageByPc();
    ASSERT_FALSE(path.empty()) << writer.GetLastError();
    EXPECT_EQ(ReadFileBytes(path), expected);
}
