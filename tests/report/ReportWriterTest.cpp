#include <gtest/gtest.h>

#include <filesystem>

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
