// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/CSetting.h"
#include "app/CWorkFolders.h"
#include "core/CUtility.h"
#include "support/TempDir.h"

TEST(Setting, DefaultsAreOffWithoutAFile) {
    TempDir home(true);
    // With no VskSetting.ini both values read 0, and reading them does not create the file.
    EXPECT_EQ(CSetting::DetailSearch(), 0);
    EXPECT_EQ(CSetting::EndClose(), 0);
    EXPECT_FALSE(FileExists(home / "VskSetting.ini"));
}

TEST(Setting, SavingWritesBothKeysAsZeroOrOne) {
    TempDir home(true);
    // Any nonzero value is saved as 1: Save(5, 0) writes DetailSearch=1. Both keys sit under
    // [Setting] with CR LF endings.
    ASSERT_TRUE(CSetting::Save(5, 0));
    EXPECT_EQ(ReadFileBytes(home / "VskSetting.ini"), "[Setting]\r\nDetailSearch=1\r\nEndClose=0\r\n");
    EXPECT_EQ(CSetting::DetailSearch(), 1);
    ASSERT_TRUE(CSetting::Save(0, 1));
    EXPECT_EQ(CSetting::DetailSearch(), 0);
    EXPECT_EQ(CSetting::EndClose(), 1);
}

TEST(Setting, ValuesAreReadAtTheMomentOfUse) {
    TempDir home(true);
    struct {
        const char* text;
        int value;
    } cases[] = {{"2", 2}, {"1abc", 1}, {"abc", 0}, {"", 0}, {" 7 ", 7}};
    for (const auto& c : cases) {
        home.Write("VskSetting.ini", std::string("[Setting]\r\nEndClose=") + c.text + "\r\n");
        EXPECT_EQ(CSetting::EndClose(), c.value) << c.text;
        EXPECT_EQ(CSetting::DetailSearch(), 0);
    }
}

TEST(Setting, UnwritableFolderKeepsTheOldValues) {
    TempDir home(true);
    ASSERT_TRUE(CSetting::Save(1, 1));
    // With the program folder pointing at a missing folder, Save fails. Restoring the folder and
    // reading 1 shows the earlier file was kept.
    TheUtility().SetProgramFolder(home / "missing");
    EXPECT_FALSE(CSetting::Save(0, 0));
    TheUtility().SetProgramFolder(home.Path());
    EXPECT_EQ(CSetting::DetailSearch(), 1);
}

TEST(WorkFolders, SubfoldersAreMadeWithTheirParents) {
    TempDir home(true);
    EXPECT_EQ(CWorkFolders::CheckOut(), home / "CheckOut");
    // Make creates the missing CheckOut parent along with RST.
    EXPECT_TRUE(CWorkFolders::Make(CWorkFolders::Rst()));
    EXPECT_TRUE(FileExists(home / "CheckOut/RST"));
    EXPECT_EQ(CWorkFolders::Ipt(), home / "CheckOut/IPT");
    EXPECT_EQ(CWorkFolders::Tls(), home / "CheckOut/TLS");
}
