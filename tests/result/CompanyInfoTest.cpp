// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "result/CCompanyInfo.h"
#include "result/CRstFile.h"
#include "support/TempDir.h"

namespace {

CCompanyInfo Filled() {
    CCompanyInfo info;
    info.m_strCheckDept = "감사팀";
    info.m_strChecker = "홍길동";
    info.m_strConfirmDept = "전산실";
    info.m_strConfirmer = "김철수";
    info.m_strPcCount = "3";
    info.m_strMemo = "첫 줄\r\n둘째\t줄";
    return info;
}

// Saves the fields in a result, writes the file, loads it again and reads the fields back.
CCompanyInfo ThroughAFile(const CCompanyInfo& info, const TempDir& dir) {
    CRstFile rst;
    info.StoreIn(rst);
    EXPECT_TRUE(rst.Save(dir / "c.rst"));
    CRstFile again;
    EXPECT_TRUE(again.Load(dir / "c.rst"));
    CCompanyInfo loaded;
    loaded.LoadFrom(again);
    return loaded;
}

// The line is tab-separated with the fields at fixed positions, and the memo's CR LF and tab
// become "<BR>" and "<TAB>" so it stays in one cell. StoreIn puts the check department in
// CORP_NAME, the checker in CEO_NAME, the confirmer in IDENTIFIER_NAME and the confirming
// department in IDENTIFIER_POSITION. Base-info columns the form does not fill get "-" for text and
// "0" for PEOPLE_COUNT.
TEST(CompanyInfo, BaseInfoLineHoldsTheFieldsInTheirColumns) {
    CCompanyInfo info = Filled();
    EXPECT_EQ(info.BuildBaseInfoLine(),
              "\t\t\t\t\t\t\t\t\t감사팀\t\t홍길동\t\t김철수\t전산실\t\t3\t\t\t첫 줄<BR>둘째<TAB>줄\t0");
    CRstFile rst;
    info.StoreIn(rst);
    CSingleTable* base = rst.GetBaseInfoTable();
    EXPECT_EQ(base->GetCell(0, "CORP_NAME"), "감사팀");
    EXPECT_EQ(base->GetCell(0, "CEO_NAME"), "홍길동");
    EXPECT_EQ(base->GetCell(0, "IDENTIFIER_NAME"), "김철수");
    EXPECT_EQ(base->GetCell(0, "IDENTIFIER_POSITION"), "전산실");
    EXPECT_EQ(base->GetCell(0, "PC_COUNT"), "3");
    EXPECT_EQ(base->GetCell(0, "PEOPLE_COUNT"), "0");
    EXPECT_EQ(base->GetCell(0, "AREA"), "-");
    EXPECT_EQ(base->GetCell(0, "CORP_ADDRESS"), "-");
}

TEST(CompanyInfo, FieldsSurviveAFile) {
    TempDir dir;
    CCompanyInfo info = Filled();
    info.m_strChecker = "홍\r\n길\t동";   // pasted line break and tab: one line of spaces
    info.m_strConfirmer = "-";          // the stored form of nothing
    info.m_strPcCount = "";
    info.m_strMemo = "a\tb\r\nc\nd";   // a Linux line break is a line break too
    // After the round trip, the checker's pasted break and tab are single spaces and the stored
    // "-" reads back as empty. The empty PC count stays empty, and the memo keeps its tab while
    // its lone LF comes back as CR LF.
    CCompanyInfo loaded = ThroughAFile(info, dir);
    EXPECT_EQ(loaded.m_strCheckDept, "감사팀");
    EXPECT_EQ(loaded.m_strChecker, "홍 길 동");
    EXPECT_EQ(loaded.m_strConfirmer, "");
    EXPECT_EQ(loaded.m_strConfirmDept, "전산실");
    EXPECT_EQ(loaded.m_strPcCount, "");
    EXPECT_EQ(loaded.m_strMemo, "a\tb\r\nc\r\nd");
}

TEST(CompanyInfo, ANewResultCountsItsPcsAndASavedOneShowsTheStoredCount) {
    CRstFile rst;
    for (int pc = 0; pc < 4; ++pc) rst.GetUserTable()->AddRowText("G\tPC\tU\tC\tO\t0\t-", "\t");
    CCompanyInfo info = Filled();
    // With no base info stored yet, LoadFrom counts the four user rows for the PC count. It clears
    // the checker and memo that Filled had set instead of keeping them.
    info.LoadFrom(rst);
    EXPECT_EQ(info.m_strPcCount, "4");
    EXPECT_EQ(info.m_strChecker, "");
    EXPECT_EQ(info.m_strMemo, "");

    CCompanyInfo stored = Filled();
    stored.m_strPcCount = "9";
    // Once StoreIn has written base info, LoadFrom takes the stored count "9" over the four rows
    // the user table holds.
    stored.StoreIn(rst);
    info.LoadFrom(rst);
    EXPECT_EQ(info.m_strPcCount, "9");
    EXPECT_EQ(info.m_strMemo, "첫 줄\r\n둘째\t줄");
}

// Validate checks the names in a fixed order: check department, checker, confirming department,
// confirmer. A name of only spaces or tabs counts as missing. It returns the first missing field
// with its message, and kNone with an empty message when all four are given.
TEST(CompanyInfo, TheFirstMissingNameIsReported) {
    struct SCase {
        const char *dept, *checker, *confirmDept, *confirmer;
        CCompanyInfo::EField field;
        const char* message;
    };
    const SCase cases[] = {
        {"", "", "", "", CCompanyInfo::kCheckDept, "점검부서를 입력해 주세요"},
        {"감사팀", "  ", "", "", CCompanyInfo::kChecker, "점검자명을 입력해 주세요"},
        {"감사팀", "홍", " \t", "김", CCompanyInfo::kConfirmDept, "확인부서를 입력해 주세요"},
        {"감사팀", "홍", "전산실", " ", CCompanyInfo::kConfirmer, "확인자명을 입력해 주세요"},
        {"감사팀", "홍", "전산실", "김", CCompanyInfo::kNone, ""},
    };
    for (const SCase& c : cases) {
        CCompanyInfo info;
        info.m_strCheckDept = c.dept;
        info.m_strChecker = c.checker;
        info.m_strConfirmDept = c.confirmDept;
        info.m_strConfirmer = c.confirmer;
        // Each case shows that Validate overwrites this starting text, even when it accepts.
        std::string message = "stale";
        EXPECT_EQ(info.Validate(message), c.field) << c.message;
        EXPECT_EQ(message, c.message);
    }
}

// Validate trims the fields in place, and keeps the trimmed text even when it refuses: "  감사팀 "
// becomes "감사팀" and "   " becomes "".
TEST(CompanyInfo, ARefusalShowsTheNamesTrimmed) {
    CCompanyInfo info;
    info.m_strCheckDept = "  감사팀 ";
    info.m_strChecker = "   ";
    std::string message;
    ASSERT_EQ(info.Validate(message), CCompanyInfo::kChecker);
    EXPECT_EQ(info.m_strCheckDept, "감사팀");
    EXPECT_EQ(info.m_strChecker, "");
}

} // namespace
