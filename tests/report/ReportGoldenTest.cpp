// SPDX-License-Identifier: Apache-2.0
// The report pages of a small fixed result, byte for byte. The golden files were checked by hand, fragment
// by fragment; set VESKAR_UPDATE_GOLDEN=1 to rewrite them after a deliberate change, and check again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "ResultBuilder.h"
#include "app/CWorkFolders.h"
#include "core/CTextCodec.h"
#include "report/CReportWriter.h"
#include "support/TestSupport.h"

namespace {

struct SGolden {
    EReportKind kind;
    const char* file;
};

const SGolden kGoldens[] = {
    {EReportKind::ResultSheet, "sheet.html"},
    {EReportKind::ResultSheetWithPrices, "sheet-prices.html"},
    {EReportKind::UsageBySw, "by-program.html"},
    {EReportKind::UsageByPc, "by-pc.html"},
    {EReportKind::UsageByGroup, "by-group.html"},
};

std::string GoldenPath(const char* file) { return std::string(VESKAR_TEST_DATA) + "/report/" + file; }

} // namespace

TEST(ReportGolden, PagesOfTheFixedResultMatchTheirGoldenBytes) {
    TempDir home(true);
    ResultBuilder builder;
    BuildGoldenResult(builder);
    CReportWriter writer(builder.Rst());
    const bool update = std::getenv("VESKAR_UPDATE_GOLDEN") != nullptr;
    for (const SGolden& golden : kGoldens) {
        SCOPED_TRACE(golden.file);
        const std::string path = writer.Write(golden.kind);
        ASSERT_EQ(path, CWorkFolders::Rst() + "/" + CReportWriter::FileName(golden.kind)) << writer.GetLastError();
        const std::string bytes = ReadFileBytes(path);
        if (update) std::ofstream(GoldenPath(golden.file), std::ios::binary) << bytes;
        EXPECT_EQ(bytes, ReadFileBytes(GoldenPath(golden.file)));
        // One line, CP949 (so it reads back to the same UTF-8), and no raw markup from the data.
        EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos);
        const std::string text = Cp949ToUtf8(bytes);
        EXPECT_EQ(Utf8ToCp949(text), bytes);
        EXPECT_EQ(text.find("<Soft>"), std::string::npos);
        EXPECT_EQ(text.find("<연구소>"), std::string::npos);
        EXPECT_EQ(text.find("& "), std::string::npos);
    }
    // Exactly the pages: no temporary file is left beside them.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(CWorkFolders::Rst())) {
        names.insert(entry.path().filename().string());
    }
    std::set<std::string> expected;
    for (EReportKind kind : CReportWriter::AllKinds()) expected.insert(CReportWriter::FileName(kind));
    EXPECT_EQ(names, expected);
}
