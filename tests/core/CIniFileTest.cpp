// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/CIniFile.h"
#include "support/TempDir.h"

// The section name is matched without regard to case, so "Setting" finds "[setting]" rather than
// the earlier EndClose=1 under "[Other]".
TEST(IniFile, ReadsWithPrivateProfileSemantics) {
    TempDir dir;
    const std::string path = dir.Write("a.ini", "; comment\r\n[Other]\r\nEndClose=1\r\n[setting]\r\n"
                                                " EndClose = 12abc \r\nDetailSearch=abc\r\nName=\"quoted\"\r\n");
    // " EndClose = 12abc " reads as 12, because spaces around the key and value are dropped and
    // the number stops at "abc".
    EXPECT_EQ(CIniFile::GetInt(path, "Setting", "EndClose", 0), 12);
    // A value without leading digits gives 0, not the default; only a missing key, section or file
    // gives the default.
    EXPECT_EQ(CIniFile::GetInt(path, "Setting", "DetailSearch", 5), 0);
    EXPECT_EQ(CIniFile::GetInt(path, "Setting", "Missing", 7), 7);
    EXPECT_EQ(CIniFile::GetInt(path, "Nowhere", "EndClose", 3), 3);
    EXPECT_EQ(CIniFile::GetInt(dir / "none.ini", "Setting", "EndClose", 0), 0);
    EXPECT_EQ(CIniFile::GetString(path, "SETTING", "name", ""), "quoted");
}

TEST(IniFile, WritingKeepsEverythingElse) {
    TempDir dir;
    const std::string path = dir / "b.ini";
    EXPECT_TRUE(CIniFile::WriteString(path, "Setting", "DetailSearch", "1"));
    EXPECT_EQ(ReadFileBytes(path), "[Setting]\r\nDetailSearch=1\r\n");
    dir.Write("b.ini", "[Setting]\r\nDetailSearch=1\r\n\r\n[Other]\r\nx=y\r\n");
    EXPECT_TRUE(CIniFile::WriteString(path, "Setting", "EndClose", "0"));
    EXPECT_TRUE(CIniFile::WriteString(path, "Setting", "DetailSearch", "0"));
    // The new key goes at the end of its own section, before the blank line, and the existing key
    // is changed where it stands.
    EXPECT_EQ(ReadFileBytes(path), "[Setting]\r\nDetailSearch=0\r\nEndClose=0\r\n\r\n[Other]\r\nx=y\r\n");
    EXPECT_FALSE(CIniFile::WriteString(dir / "no/such/c.ini", "Setting", "x", "1"));
}
