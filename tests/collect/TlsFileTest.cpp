// SPDX-License-Identifier: Apache-2.0
// The TLS file on its own: reading, writing, history lookup and the spreadsheet export.
#include <gtest/gtest.h>

#include "IptFixture.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "support/TestSupport.h"

namespace {

// The seven TLS sections in file order. TlsText writes them in this order, and FindTable is
// checked against each.
const char* const kSections[] = {"#HEADER",  "#PACKAGE",  "#SWLIST",   "#KEYLIST",
                                 "#ADDLIST", "#USERINFO", "#PCHISTORY"};

// A TLS file's text with the given rows per section (UTF-8, lines joined by lineEnd).
std::string TlsText(const std::vector<std::vector<std::string>>& rows, const std::string& lineEnd) {
    // TlsText always writes all seven sections. Any section without an entry in rows gets only its
    // start and end markers, so TlsText({}, ...) gives seven empty sections.
    std::string out;
    for (size_t s = 0; s < 7; ++s) {
        out += std::string(kSections[s]) + "_START" + lineEnd;
        if (s < rows.size()) {
            for (const std::string& row : rows[s]) out += row + lineEnd;
        }
        out += std::string(kSections[s]) + "_END" + lineEnd;
    }
    return out;
}

// FillSample puts rows into every table, including Korean text that must pass through CP949 when
// saved or exported.
void FillSample(CTlsFile& tls) {
    tls.GetHeaderTable()->AddRowText("1", "\t");
    tls.GetPackageTable()->AddRowText("7\tOffice Maker\tOffice Suite(Pro)\t500000\t2", "\t");
    // In a product row, fields 7 and 8 hold the maker and product name that the export lists,
    // field 5 the version, field 6 the exe and field 10 the count.
    tls.GetSwTable()->AddRowText("0\t1\tMicrosoft\tWindows XP\t5\t-\tMicrosoft\tWindows XP Pro\t200000\t2",
                                 "\t");
    tls.GetSwTable()->AddRowText("12\t2\t한글과컴퓨터\t한글\t7\thwp.exe\t한글과컴퓨터\t한글 2007\t100000\t1",
                                 "\t");
    tls.GetSwTable()->AddRowText("0\t1\tFonts\tGulim\t1\tGULIM.TTC\tFonts\tGulim\t0\t1", "\t");
    tls.GetKeyTable()->AddRowText("Vim\tgvim\t7\tgvim.exe\t1", "\t");
    tls.GetAddTable()->AddRowText("Tool\tTool\t1\ttool.exe\t1", "\t");
    tls.GetUserTable()->AddRowText("본사\tPC-01\t홍길동\tIntel\tWindows XP\t0\t-", "\t");
    tls.GetUserTable()->AddRowText("본사\tPC-02\t김철수\tIntel\tWindows XP\t1\t-", "\t");
    tls.GetHistoryTable()->AddRowText("1\t0\t0\texplorer.exe\tC:\\WINDOWS", "\t");
    tls.GetHistoryTable()->AddRowText("1\t0\t1\texplorer.exe\tC:\\WINDOWS", "\t");
    tls.GetHistoryTable()->AddRowText("2\t0\t1\tgvim.exe\tC:\\Vim", "\t");
}

}  // namespace

// Saving and loading again must give the same tables. The byte checks in between pin down the
// encoding and line ends.
TEST(TlsFile, SaveAndLoadGiveTheSameTablesAndTheFileIsCp949WithCrCrLf) {
    TempDir dir;
    CTlsFile tls;
    FillSample(tls);
    ASSERT_TRUE(tls.Save(dir / "a.tls"));
    EXPECT_TRUE(tls.IsLoaded());

    std::string bytes = ReadFileBytes(dir / "a.tls");
    // The first 20 bytes are "#HEADER_START" (13) plus CR CR LF (3), then "1" (1) plus CR CR LF
    // (3).
    EXPECT_EQ(bytes.substr(0, 20), "#HEADER_START\r\r\n1\r\r\n");
    // The Korean text is found as CP949 bytes, not as UTF-8.
    EXPECT_NE(bytes.find(Utf8ToCp949("12\t2\t한글과컴퓨터\t한글\t7\thwp.exe")), std::string::npos);
    // "#PCHISTORY_END" is 14 bytes and its line end 3, so the file ends right after this marker
    // line.
    EXPECT_EQ(bytes.find("#PCHISTORY_END\r\r\n"), bytes.size() - 17);

    CTlsFile back;
    ASSERT_TRUE(back.Load(dir / "a.tls"));
    EXPECT_TRUE(back.IsLoaded());
    EXPECT_EQ(DumpTables(back), DumpTables(tls));
}

// Only three sections get entries; the other four are empty in every variant.
TEST(TlsFile, LoadAcceptsEveryLineEndAndEmptySections) {
    TempDir dir;
    std::vector<std::vector<std::string>> rows = {{"1"}, {}, {"5\t1\tA\tB\t1\tb.exe\tA\tB\t10\t3"}};
    for (const char* lineEnd : {"\r\n", "\r\r\n", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        CTlsFile tls;
        ASSERT_TRUE(tls.Load(dir.Write("x.tls", TlsText(rows, lineEnd))));
        EXPECT_EQ(Rows(tls, "#SWLIST"), std::vector<std::string>{"5\t1\tA\tB\t1\tb.exe\tA\tB\t10\t3"});
        // No history rows were given, so the history table stays empty whatever the line ends.
        EXPECT_EQ(tls.GetHistoryTable()->GetCount(), 0);
    }
    CTlsFile empty;
    // A file whose seven sections are all empty still loads, and it adds no rows.
    EXPECT_TRUE(empty.Load(dir.Write("e.tls", TlsText({}, "\r\r\n"))));
    EXPECT_TRUE(DumpTables(empty).empty());
}

// A file with one missing start marker is refused as a whole, even though its earlier sections are
// well formed.
TEST(TlsFile, MissingStartMarkerIsDamageAndAddsNothing) {
    TempDir dir;
    CaptureLog log;
    std::string text = TlsText({{"1"}, {"7\tA\tP\t1\t1"}}, "\r\r\n");
    // The 19 erased bytes are "#PCHISTORY_START" (16) plus its CR CR LF (3).
    text.erase(text.find("#PCHISTORY_START\r\r\n"), 19);
    CTlsFile tls;
    EXPECT_FALSE(tls.Load(dir.Write("d.tls", text)));
    EXPECT_TRUE(log.Has("TLS DAMAGED"));
    EXPECT_TRUE(DumpTables(tls).empty());
    EXPECT_FALSE(tls.IsLoaded());

    // A missing file is refused with an open-failure log line instead of the damage line.
    EXPECT_FALSE(tls.Load(dir / "missing.tls"));
    EXPECT_TRUE(log.HasPrefix("TLS FILE OPEN FAIL : "));
}

// A three-field #KEYLIST row is refused, but the load still succeeds and keeps the five-field row.
TEST(TlsFile, RowOfTheWrongWidthIsLoggedTwiceAndSkipped) {
    TempDir dir;
    CaptureLog log;
    CTlsFile tls;
    ASSERT_TRUE(
        tls.Load(dir.Write("w.tls", TlsText({{"1"}, {}, {}, {"A\tB\tC", "A\tB\tC\tD\t2"}}, "\r\r\n"))));
    EXPECT_EQ(Rows(tls, "#KEYLIST"), std::vector<std::string>{"A\tB\tC\tD\t2"});
    EXPECT_TRUE(log.Has("MULTI TABLE ADD FALSE : A\tB\tC"));
    // The refusal is logged twice: first by the table, then by the TLS reader with its own prefix.
    EXPECT_TRUE(log.Has("TLS KEYLIST INSERT FALE : A\tB\tC"));
}

TEST(TlsFile, FindTableIsCaseSensitive) {
    CTlsFile tls;
    // FindTable returns the table whose GetName equals the section name exactly.
    for (const char* name : kSections) EXPECT_EQ(tls.FindTable(name)->GetName(), name);
    EXPECT_EQ(tls.FindTable("#swlist"), nullptr);
    EXPECT_EQ(tls.FindTable("SWLIST"), nullptr);
}

// GetHistory compares the first two fields with the arguments as text, so "03" does not match "3".
// It returns the history table's whole row count, not the number of matches.
TEST(TlsFile, GetHistoryMatchesStatusAndListIdAsTextAndAnswersTheRowCount) {
    CTlsFile tls;
    CMultiTable& history = *tls.GetHistoryTable();
    history.AddRowText("1\t3\t0\ta.exe\tC:\\A", "\t");
    history.AddRowText("2\t3\t1\tk.exe\tC:\\K", "\t");
    history.AddRowText("1\t03\t2\tz.exe\tC:\\Z", "\t");
    history.AddRowText("1\t3\t4\tb.exe\tC:\\B", "\t");
    history.AddRowText("1\t3\tx\tc.exe\tC:\\C", "\t");

    std::vector<int> users;
    CStringArray exes, paths;
    EXPECT_EQ(tls.GetHistory("1", "3", users, exes, paths), 5);
    // The matching rows in table order are 0, 4 and x. The third field is read as a number, and
    // "x" gives -1.
    EXPECT_EQ(users, (std::vector<int>{0, 4, -1}));
    EXPECT_EQ(exes, (CStringArray{"a.exe", "b.exe", "c.exe"}));
    EXPECT_EQ(paths, (CStringArray{"C:\\A", "C:\\B", "C:\\C"}));

    EXPECT_EQ(tls.GetHistory("3", "3", users, exes, paths), 5);
    // With no row matching, the three output lists come back empty rather than keeping the
    // previous answer.
    EXPECT_TRUE(users.empty() && exes.empty() && paths.empty());

    // Rows added or changed after a question are seen by the next one.
    history.AddRowText("3\t3\t9\td.exe\tC:\\D", "\t");
    (*history.GetRow(0))[1] = "4";
    // The table now holds six rows. Only the new row matches ("3", "3"), and the changed row 0 has
    // moved from ("1", "3") to ("1", "4").
    EXPECT_EQ(tls.GetHistory("3", "3", users, exes, paths), 6);
    EXPECT_EQ(users, std::vector<int>{9});
    tls.GetHistory("1", "3", users, exes, paths);
    // Row 0 no longer matches, so only 4 and -1 remain.
    EXPECT_EQ(users, (std::vector<int>{4, -1}));
}

// The export writes a header line, then package rows with kind 0, product rows 1, key rows 2 and
// add rows 3. Each line has kind, maker, product, version, exe, count and remark.
TEST(TlsFile, ExportListsEveryKindWithRemarksInCp949) {
    TempDir dir;
    CTlsFile tls;
    FillSample(tls);
    ASSERT_TRUE(tls.ExportExcel(dir / "x.xls"));
    std::string expected =
        "구분\t저작권사\t프로그램명\t버전\t원본파일명\t설치갯수\t비고\r\n"
        "0\tOffice Maker\tOffice Suite(Pro)\t-\t-\t2\t\r\n"
        "1\tMicrosoft\tWindows XP Pro\t5\t-\t2\tOS\r\n"
        "1\t한글과컴퓨터\t한글 2007\t7\thwp.exe\t1\tMAC\r\n"
        "1\tFonts\tGulim\t1\tGULIM.TTC\t1\t\r\n"
        "2\tVim\tgvim\t7\tgvim.exe\t1\t\r\n"
        "3\tTool\tTool\t1\ttool.exe\t1\t\r\n";
    // The whole file is compared as CP949 bytes with CR LF line ends, unlike the CR CR LF that
    // Save writes.
    EXPECT_EQ(ReadFileBytes(dir / "x.xls"), Utf8ToCp949(expected));
    // Exporting does not set the file's path, and this object was never saved or loaded.
    EXPECT_EQ(tls.GetPath(), "");

    // Without packages the list starts with the products right after the header line.
    CTlsFile noPackage;
    noPackage.GetSwTable()->AddRowText("0\t1\tMicrosoft\tWindows\t5\t-\tMicrosoft\tWindows\t0\t1", "\t");
    ASSERT_TRUE(noPackage.ExportExcel(dir / "y.txt"));
    std::string text = Cp949ToUtf8(ReadFileBytes(dir / "y.txt"));
    // The text after the first CR LF is the product row alone, with no package line before it.
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), "1\tMicrosoft\tWindows\t5\t-\t1\tOS\r\n");
}

TEST(TlsFile, FailedSaveOrExportIsReportedWithTheReason) {
    TempDir dir;
    CaptureLog log;
    CTlsFile tls;
    FillSample(tls);
    ASSERT_TRUE(tls.Save(dir / "keep.tls"));

    // A folder that does not exist: neither the save nor the export can make its file.
    EXPECT_FALSE(tls.Save(dir / "no/such/keep.tls"));
    // A failed Save clears IsLoaded, even though the earlier Save to keep.tls succeeded.
    EXPECT_FALSE(tls.IsLoaded());
    EXPECT_TRUE(log.HasPrefix("TLS CREATE FAIL : "));

    EXPECT_FALSE(tls.ExportExcel(dir / "no/such/x.xls"));
    EXPECT_FALSE(tls.GetErrorText().empty());
    // The reason kept in GetErrorText is the same one written after the log prefix.
    EXPECT_TRUE(log.Has("TLS EXCEL CREATE FAIL : " + tls.GetErrorText()));
    // Neither call creates the missing folder.
    EXPECT_FALSE(FileExists(dir / "no"));
}
