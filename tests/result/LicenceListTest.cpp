// SPDX-License-Identifier: Apache-2.0
// Reading licence lists: the two forms told apart, CSV records as RFC 4180 has them, dates and names.
// Applying them to a result is tested through `veskar result set --licences` (tests/cli).
#include <gtest/gtest.h>

#include "result/CLicenceList.h"

// NormalDate takes year, month and day joined by one separator ("-", "." or "/") used throughout.
// It allows outer blanks and a trailing dot, pads month and day to two digits, and checks the day
// exists: 1900 is no leap year, 2000 is. Any other text, a blank inside, another order or extra
// characters gives "".
TEST(LicenceList, DatesInTheThreeWrittenFormsAndNothingElse) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-06-30", "2024-06-30"},
        {"2024.6.3", "2024-06-03"},
        {"2024/12/31", "2024-12-31"},
        {" 2024.01.31. ", "2024-01-31"},
        {"2024-02-29", "2024-02-29"},
        {"2023-02-29", ""},
        {"1900-02-29", ""},
        {"2000-02-29", "2000-02-29"},
        {"2024-13-01", ""},
        {"2024-00-10", ""},
        {"2024-04-31", ""},
        {"2024-06/30", ""},
        {"31/12/2024", ""},
        {"20240630", ""},
        {"2024-06-30x", ""},
        {"2024- 6-30", ""},
        {"", ""},
        {"-", ""},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(CLicenceList::NormalDate(text), date) << text;
}

// MatchKey trims the name, makes each run of spaces or tabs one space and lowers ASCII letters
// only, so "Windows   XP\tPro" and "windows xp pro" match.
TEST(LicenceList, NamesMatchIgnoringCaseAndRunsOfBlanks) {
    EXPECT_EQ(CLicenceList::MatchKey("  Windows   XP\tPro "), "windows xp pro");
    EXPECT_EQ(CLicenceList::MatchKey("한글  2005 (MAC)"), "한글 2005 (mac)");
    EXPECT_EQ(CLicenceList::MatchKey("ÄB"), "Äb");  // only ASCII letters change case
}

// A purchase list is told by its first non-blank line: after a UTF-8 byte order mark, quotes and
// blanks, it must name a program column and a count column, in Korean or English. Lines of the
// form "name = count" or tab-separated pairs are not one.
TEST(LicenceList, AHeaderNamingProgramAndCountMakesAPurchaseList) {
    const std::pair<std::string, bool> cases[] = {
        {"program,count\nA,1\n", true},
        {"\xEF\xBB\xBF프로그램명,수량,만료일\r\nA,1,\r\n", true},
        {"\n\n Product Name , Qty \nA,1\n", true},
        {"\"SW명\",\"라이선스 수량\"\nA,1\n", true},
        {"program,vendor\nA,B\n", false},  // no count column
        {"Windows XP = 3\n", false},
        {"Office, Pro = 3\n", false},
        {"한글 2005\t1\n", false},
        {"", false},
    };
    for (const auto& [text, purchases] : cases)
        EXPECT_EQ(CLicenceList::IsPurchaseList(text), purchases) << text;
}

// Blank lines and rows of only empty cells are skipped. Each lineNo counts physical lines, and the
// unclosed quote on the last line gives kMalformed. Cells stay as written: the count "1,200" and
// the expiry date "2026.1.1" are not converted.
TEST(LicenceList, CsvRecordsWithQuotesCommasAndLineBreaks) {
    const std::string text =
        "Vendor,Program Name,Count,Order No,Purchase Date,Expiry Date,Note\r\n"
        "\"Han, Bit\",\"한글 \"\"2005\"\"\",\"1,200\",A-1,2023-01-05,2026.1.1,x\r\n"
        "\r\n"
        "MS,\"Windows\nXP\",3,,,,\r\n"
        "MS,Office,2\n"
        ",,\n"
        "MS,\"Broken,1\n";
    const std::vector<CLicenceList::SLine> lines = CLicenceList::Parse(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].purchase);
    EXPECT_EQ(lines[0].lineNo, 2);
    EXPECT_EQ(lines[0].name, "한글 \"2005\"");
    EXPECT_EQ(lines[0].count, "1,200");
    EXPECT_EQ(lines[0].vendor, "Han, Bit");
    EXPECT_EQ(lines[0].order, "A-1");
    EXPECT_EQ(lines[0].purchaseDate, "2023-01-05");
    EXPECT_EQ(lines[0].expiryDate, "2026.1.1");
    EXPECT_EQ(lines[0].outcome, CLicenceList::kApplied);
    EXPECT_EQ(lines[1].lineNo, 4);
    EXPECT_EQ(lines[1].name, "Windows\nXP");
    EXPECT_EQ(lines[2].lineNo, 6);  // the quoted line break counts as a line
    EXPECT_EQ(lines[2].name, "Office");
    EXPECT_EQ(lines[2].count, "2");
    EXPECT_EQ(lines[3].lineNo, 8);
    EXPECT_EQ(lines[3].outcome, CLicenceList::kMalformed);
}
