// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/CFileLineReader.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "scan/CIptFile.h"
#include "support/CaptureLog.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Reads the file in binary mode, so the CR CR LF endings and CP949 bytes come back exactly as
// written and can be compared with OnDisk output.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode stops the host from changing line endings, and opening for output empties any file
// already there, so each call replaces the whole content.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Joins UTF-8 lines into the on-disk form of a section file: CP949, each line ending CR CR LF.
std::string OnDisk(const std::vector<std::string>& lines, const char* eol = "\r\r\n") {
    std::string bytes;
    // Each line is converted on its own and the ending is appended as raw ASCII, so the last line
    // is also terminated and the endings never go through the codec.
    for (const auto& line : lines) bytes += Utf8ToCp949(line) + eol;
    return bytes;
}

// Copies each row's cells into plain vectors so two whole tables can be compared with == in row
// order, with a readable dump when they differ.
std::vector<std::vector<std::string>> Rows(const CDataTable* table) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < table->GetCount(); ++i)
        rows.emplace_back(table->GetRow(i)->begin(), table->GetRow(i)->end());
    return rows;
}

// Ten tab-separated fields. The first is DB_ID, the seventh DISP_COMPANY and the last PATH, as the
// lookups in the tests below read them.
const std::string kOsRow = "0\t-\t-\t-\t-\t-\tMicrosoft\tWindows XP Professional\t150000\tC:\\WINDOWS";
// The export test shows which fields leave the table: the second and third (company and short
// name) are not written, while the seventh and eighth (company and full program name) are.
const std::string kHwpRow =
    "17\t한글과컴퓨터\t한글\t6\tHwp.exe\thwp.exe\t한글과컴퓨터\t한글 2005\t200000\tC:\\HNC\\Hwp60";

// Each test gets a fresh temporary folder and a log capture, so the tests can check exact files in
// the folder and exact log lines.
class IptFileTest : public ::testing::Test {
protected:
    // Save takes a bare file name and writes it into this folder, so the tests look for saved
    // files here.
    fs::path IptPath(const std::string& name) const { return fs::path(CIptFile::GetIptFolder()) / name; }

    // A scanned PC with one product found: header, user row, OS row and one product.
    static void FillScan(CIptFile& ipt) {
        // Header row with three fields.
        ipt.GetHeaderTable()->AddRowText("1\t20240131_093000\t-", "\t");
        // The sixth field is PC_KINDS. The export test shows "1" written as a kind name, and this
        // row has "0".
        ipt.GetUserTable()->AddRowText("영업부\tPC-01\tkim\tIntel(R) Core(TM) i5\tWindows XP Professional\t0\t-",
                                       "\t");
        ipt.GetSwTable()->AddRowText(kOsRow, "\t");
        ipt.GetSwTable()->AddRowText(kHwpRow, "\t");
    }

    TempDir m_home{true};
    CaptureLog m_log;
};

// Sections are written in the order HEADER, USERINFO, SWLIST, KEYLIST, ADDLIST. An empty table
// still writes its start and end markers: 3 + 3 + 4 + 2 + 2 = 14 lines.
TEST_F(IptFileTest, SaveWritesFourteenLinesOfCp949EndingCrCrLf) {
    CIptFile ipt;
    FillScan(ipt);
    ASSERT_TRUE(ipt.Save("영업부_PC-01.ipt"));

    const fs::path path = IptPath("영업부_PC-01.ipt");
    EXPECT_TRUE(ipt.IsLoaded());
    EXPECT_EQ(fs::path(ipt.GetPath()), path);
    EXPECT_EQ(ReadBytes(path),
              OnDisk({"#HEADER_START", "1\t20240131_093000\t-", "#HEADER_END", "#USERINFO_START",
                      "영업부\tPC-01\tkim\tIntel(R) Core(TM) i5\tWindows XP Professional\t0\t-",
                      "#USERINFO_END", "#SWLIST_START", kOsRow, kHwpRow, "#SWLIST_END", "#KEYLIST_START",
                      "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END"}));
    // Nothing but the file itself is left in the folder (no temporary).
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

// All five tables come back in the same order with the same names and rows. An empty log shows no
// row was refused while reading.
TEST_F(IptFileTest, SaveAndLoadGiveTheSameFiveTables) {
    CIptFile saved;
    FillScan(saved);
    saved.GetKeyTable()->AddRowText("Acme\tPaint\t3\tpaint.exe\tpaint.exe\tC:\\Acme", "\t");
    saved.GetAddTable()->AddRowText("Foo\tBar\t1\t-\tbar.exe\tD:\\Tools", "\t");
    ASSERT_TRUE(saved.Save("g_pc.ipt"));

    CIptFile loaded;
    ASSERT_TRUE(loaded.Load(IptPath("g_pc.ipt").string()));
    EXPECT_TRUE(loaded.IsLoaded());
    ASSERT_EQ(loaded.GetTables().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(loaded.GetTables()[i]->GetName(), saved.GetTables()[i]->GetName());
        EXPECT_EQ(Rows(loaded.GetTables()[i].get()), Rows(saved.GetTables()[i].get())) << i;
    }
    EXPECT_TRUE(m_log.Lines().empty());
}

// A second Save to the same name replaces the file rather than merging into it, so the key row
// from the first save is gone.
TEST_F(IptFileTest, SaveReplacesAnExistingFile) {
    CIptFile first;
    FillScan(first);
    first.GetKeyTable()->AddRowText("Acme\tPaint\t3\tpaint.exe\tpaint.exe\tC:\\Acme", "\t");
    ASSERT_TRUE(first.Save("g_pc.ipt"));
    CIptFile second;
    FillScan(second);
    ASSERT_TRUE(second.Save("g_pc.ipt"));

    CIptFile loaded;
    ASSERT_TRUE(loaded.Load(IptPath("g_pc.ipt").string()));
    EXPECT_EQ(loaded.GetKeyTable()->GetCount(), 0);
}

// A regular file with the folder's name blocks the folder from being made. Save then fails, the
// object stays unloaded, and the log names the target file.
TEST_F(IptFileTest, SaveFailsWhenTheWorkFolderCannotBeMade) {
    WriteBytes(fs::path(m_home.Path()) / "CheckOut", "a file where the folder should be");
    CIptFile ipt;
    FillScan(ipt);
    EXPECT_FALSE(ipt.Save("g_pc.ipt"));
    EXPECT_FALSE(ipt.IsLoaded());
    EXPECT_THAT(m_log.Lines(), ElementsAre("DIRECTORY CREATE FAIL : g_pc.ipt"));
}

// Files written by other clients: line ends, damage, rows the tables refuse.
TEST_F(IptFileTest, LoadAcceptsLfOnlyAndCrLfLineEnds) {
    const std::vector<std::string> lines = {"#HEADER_START", "1\t20240131_093000\t-", "#HEADER_END",
                                            "#USERINFO_START", "g\tpc\tu\tcpu\tos\t1\t-", "#USERINFO_END",
                                            "#SWLIST_START", kOsRow, "#SWLIST_END", "#KEYLIST_START",
                                            "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END"};
    // Reading accepts LF and CR LF as well as CR CR LF. PATH is the last field on its row, so a CR
    // left behind would make that comparison fail.
    for (const char* eol : {"\n", "\r\n"}) {
        const fs::path path = fs::path(m_home.Path()) / "other.ipt";
        WriteBytes(path, OnDisk(lines, eol));
        CIptFile ipt;
        ASSERT_TRUE(ipt.Load(path.string())) << eol;
        EXPECT_EQ(ipt.GetUserTable()->GetCell(0, "PC_KINDS"), "1");
        ASSERT_EQ(ipt.GetSwTable()->GetCount(), 1);
        EXPECT_EQ(ipt.GetSwTable()->GetCell(0, "PATH"), "C:\\WINDOWS");
    }
}

// Only #KEYLIST_START is missing. That is enough for Load to reject the whole file with the single
// log line "IPT DAMAGED".
TEST_F(IptFileTest, LoadWithoutAStartMarkerIsDamaged) {
    const fs::path path = fs::path(m_home.Path()) / "broken.ipt";
    WriteBytes(path, OnDisk({"#HEADER_START", "1\tx\t-", "#HEADER_END", "#USERINFO_START", "#USERINFO_END",
                             "#SWLIST_START", "#SWLIST_END", "#KEYLIST_END", "#ADDLIST_START",
                             "#ADDLIST_END"}));
    CIptFile ipt;
    EXPECT_FALSE(ipt.Load(path.string()));
    EXPECT_FALSE(ipt.IsLoaded());
    EXPECT_THAT(m_log.Lines(), ElementsAre("IPT DAMAGED"));
}

// Without #SWLIST_END, the software section runs to the end of the file. The KEYLIST marker and
// the key row are offered to the software table, refused, and logged with the spelling the code
// uses. The KEYLIST section is still read from its own markers, so the key row lands there once.
TEST_F(IptFileTest, MissingSwlistEndTakesTheRestAndRefusesForeignRows) {
    const fs::path path = fs::path(m_home.Path()) / "noend.ipt";
    WriteBytes(path, OnDisk({"#HEADER_START", "1\tx\t-", "#HEADER_END", "#USERINFO_START", "#USERINFO_END",
                             "#SWLIST_START", kOsRow, "#KEYLIST_START",
                             "Acme\tPaint\t3\tpaint.exe\tpaint.exe\tC:\\Acme", "#KEYLIST_END",
                             "#ADDLIST_START", "#ADDLIST_END"}));
    CIptFile ipt;
    ASSERT_TRUE(ipt.Load(path.string()));
    EXPECT_EQ(ipt.GetSwTable()->GetCount(), 1);
    EXPECT_EQ(ipt.GetKeyTable()->GetCount(), 1);
    EXPECT_THAT(m_log.Lines(), ::testing::Contains("IPT SWLIST INSERT FALE : #KEYLIST_START"));
    EXPECT_THAT(m_log.Lines(),
                ::testing::Contains("IPT SWLIST INSERT FALE : Acme\tPaint\t3\tpaint.exe\tpaint.exe\tC:\\Acme"));
}

// Only the prefix is checked, because the open-failure reason after it comes from the host.
TEST_F(IptFileTest, LoadOfAMissingFileLogsTheReason) {
    CIptFile ipt;
    EXPECT_FALSE(ipt.Load(m_home.Path() + "/nothing.ipt"));
    ASSERT_EQ(m_log.Lines().size(), 1u);
    EXPECT_THAT(m_log.Lines()[0], HasSubstr("IPT FILE OPEN FAIL : "));
}

// Hand-added programs.
TEST_F(IptFileTest, CommitRewritesOnlyTheAddListAndKeepsEarlierBytes) {
    // A file from elsewhere with a stray line between sections: Commit must not touch it.
    const std::string head = OnDisk({"#HEADER_START", "1\t20240131_093000\t-", "#HEADER_END",
                                     "stray line between sections", "#USERINFO_START",
                                     "g\tpc\tu\tcpu\tos\t0\t-", "#USERINFO_END", "#SWLIST_START", kOsRow,
                                     "#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END"},
                                    "\r\n");
    const fs::path path = fs::path(m_home.Path()) / "pc.ipt";
    // The ADDLIST_START line here ends in CR LF. The expected bytes below keep that line as it was
    // and write everything after it with the default CR CR LF. So Commit rewrites the file only
    // from just after that marker line.
    WriteBytes(path, head + OnDisk({"#ADDLIST_START", "Foo\tBar\t1\t-\tbar.exe\tD:\\Tools", "#ADDLIST_END"},
                                   "\r\n"));

    CIptFile ipt;
    ASSERT_TRUE(ipt.Load(path.string()));
    ipt.GetAddTable()->AddRowText("회사\t제품\t2\torig.exe\tprog.exe\tC:\\Program Files\\제품", "\t");
    ASSERT_TRUE(ipt.Commit());

    const std::string expected =
        head + OnDisk({"#ADDLIST_START"}, "\r\n") +
        OnDisk({"Foo\tBar\t1\t-\tbar.exe\tD:\\Tools", "회사\t제품\t2\torig.exe\tprog.exe\tC:\\Program Files\\제품",
                "#ADDLIST_END"});
    EXPECT_EQ(ReadBytes(path), expected);
    // The add table records the offset just past its end marker. Here that equals the new file
    // size, which a second Commit depends on.
    EXPECT_EQ(ipt.GetAddTable()->GetEnd(), expected.size());

    // A second commit extends the same file again, and the file reads back with every row.
    ipt.GetAddTable()->AddRowText("A\tB\t3\tc.exe\tc.exe\tE:", "\t");
    ASSERT_TRUE(ipt.Commit());
    CIptFile again;
    ASSERT_TRUE(again.Load(path.string()));
    EXPECT_EQ(again.GetAddTable()->GetCount(), 3);
    EXPECT_EQ(again.GetAddTable()->GetCell(2, "EXE_FILE"), "c.exe");
    // Only pc.ipt remains in the folder, so neither commit left a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_home.Path()), fs::directory_iterator()), 1);
}

// For a file written by Save, appending rows through Commit gives the same bytes as saving the
// whole object again.
TEST_F(IptFileTest, CommitAfterSaveEqualsASaveOfTheWholeFile) {
    CIptFile ipt;
    FillScan(ipt);
    ASSERT_TRUE(ipt.Save("g_pc.ipt"));
    ipt.GetAddTable()->AddRowText("Foo\tBar\t1\t-\tbar.exe\tD:\\Tools", "\t");
    ASSERT_TRUE(ipt.Commit());
    const std::string committed = ReadBytes(IptPath("g_pc.ipt"));
    ASSERT_TRUE(ipt.Save("whole.ipt"));
    EXPECT_EQ(committed, ReadBytes(IptPath("whole.ipt")));
}

// The object was never loaded or saved, so there is no file for Commit to extend.
TEST_F(IptFileTest, CommitNeedsAnOpenFile) {
    CIptFile ipt;
    FillScan(ipt);
    ipt.GetAddTable()->AddRowText("Foo\tBar\t1\t-\tbar.exe\tD:\\Tools", "\t");
    EXPECT_FALSE(ipt.Commit());
}

// The file is cut down to 5 bytes, fewer than the section offset Commit recorded. Commit refuses,
// leaves the file untouched, and logs exactly one line.
TEST_F(IptFileTest, CommitFailsWithoutTouchingTheFileWhenItShrankUnderneath) {
    CIptFile ipt;
    FillScan(ipt);
    ASSERT_TRUE(ipt.Save("g_pc.ipt"));
    WriteBytes(IptPath("g_pc.ipt"), "short");
    ipt.GetAddTable()->AddRowText("Foo\tBar\t1\t-\tbar.exe\tD:\\Tools", "\t");
    EXPECT_FALSE(ipt.Commit());
    EXPECT_EQ(ReadBytes(IptPath("g_pc.ipt")), "short");
    ASSERT_EQ(m_log.Lines().size(), 1u);
    EXPECT_THAT(m_log.Lines()[0], HasSubstr("IPT CREATE FAIL : "));
}

// Matching is exact and case-sensitive, and the leading '#' is required.
TEST_F(IptFileTest, FindTableMatchesSectionNamesExactly) {
    CIptFile ipt;
    EXPECT_EQ(ipt.FindTable("#SWLIST"), ipt.GetSwTable());
    EXPECT_EQ(ipt.FindTable("#ADDLIST"), ipt.GetAddTable());
    EXPECT_EQ(ipt.FindTable("#HEADER"), ipt.GetHeaderTable());
    EXPECT_EQ(ipt.FindTable("#swlist"), nullptr);
    EXPECT_EQ(ipt.FindTable("SWLIST"), nullptr);
}

// Trace: the major vendors Microsoft (0), Adobe (1), microsoft (3, case ignored) and 한글과컴퓨터 (5)
// move to the front in the order they were found. The other two come out as Tiny Ltd (4) then
// Other Corp (2), which is not their found order.
TEST_F(IptFileTest, OrderByVendorMovesMajorVendorsForwardInFoundOrder) {
    CIptFile ipt;
    CMultiTable* sw = ipt.GetSwTable();
    auto add = [&](const std::string& id, const std::string& company) {
        sw->AddRowText(id + "\t-\t-\t-\t-\t-\t" + company + "\tP\t0\tC:", "\t");
    };
    add("0", "Microsoft");
    add("1", "Adobe");
    add("2", "Other Corp");
    add("3", "microsoft");
    add("4", "Tiny Ltd");
    add("5", "한글과컴퓨터");
    ipt.OrderByVendor();
    std::vector<std::string> ids;
    for (int i = 0; i < sw->GetCount(); ++i) ids.push_back(sw->GetCell(i, "DB_ID"));
    EXPECT_THAT(ids, ElementsAre("0", "1", "3", "5", "4", "2"));
}

// The OS row (Microsoft) already leads. Adobe stays ahead of the later Microsoft row because found
// order is kept among major vendors, and Elsewhere drops to the end.
TEST_F(IptFileTest, OrderByVendorKeepsTheExampleOrder) {
    CIptFile ipt;
    CMultiTable* sw = ipt.GetSwTable();
    sw->AddRowText(kOsRow, "\t");
    sw->AddRowText("1\t-\t-\t-\t-\t-\tAdobe\tP\t0\tC:", "\t");
    sw->AddRowText("2\t-\t-\t-\t-\t-\tElsewhere\tP\t0\tC:", "\t");
    sw->AddRowText("3\t-\t-\t-\t-\t-\tMicrosoft\tP\t0\tC:", "\t");
    ipt.OrderByVendor();
    EXPECT_EQ(sw->GetCell(0, "DB_ID"), "0");
    EXPECT_EQ(sw->GetCell(1, "DISP_COMPANY"), "Adobe");
    EXPECT_EQ(sw->GetCell(2, "DISP_COMPANY"), "Microsoft");
    EXPECT_EQ(sw->GetCell(3, "DISP_COMPANY"), "Elsewhere");
}

// Expected layout: a user header, the user row with PC_KINDS written as a name, an empty line, a
// program header, then the software, key and add rows numbered 1 to 3. Each program row ends in a
// tab, and every line uses CR LF and CP949.
TEST_F(IptFileTest, ExportTextWritesTheSpreadsheetLayout) {
    CIptFile ipt;
    ipt.GetUserTable()->AddRowText("영업부\tPC-01\tkim\tcpu\tWindows XP\t1\t-", "\t");
    ipt.GetSwTable()->AddRowText(kHwpRow, "\t");
    ipt.GetKeyTable()->AddRowText("Acme\tPaint\t3\tpaint.exe\tpaint.exe\tC:\\Acme", "\t");
    ipt.GetAddTable()->AddRowText("Foo\tBar\t1\t-\tbar.exe\tD:\\Tools", "\t");
    const fs::path out = fs::path(m_home.Path()) / "pc.xls";
    ASSERT_TRUE(ipt.ExportText(out.string()));
    EXPECT_EQ(ReadBytes(out),
              OnDisk({"그룹명\tPC명\t사용자명\tPC기종\tOS명\tPC종류", "영업부\tPC-01\tkim\tcpu\tWindows XP\t조립 PC", "",
                      "구분\t저작권사\t프로그램명\t버전\t원본파일명\t실행파일명\t파일경로",
                      "1\t한글과컴퓨터\t한글 2005\t6\tHwp.exe\thwp.exe\tC:\\HNC\\Hwp60\t",
                      "2\tAcme\tPaint\t3\tpaint.exe\tpaint.exe\tC:\\Acme\t", "3\tFoo\tBar\t1\t-\tbar.exe\tD:\\Tools\t"},
                     "\r\n"));
}

// The error text kept on the object is the same text appended to the log line.
TEST_F(IptFileTest, ExportTextReportsWhyItCannotWrite) {
    CIptFile ipt;
    EXPECT_FALSE(ipt.ExportText(m_home.Path() + "/no/such/folder/pc.txt"));
    EXPECT_FALSE(ipt.GetErrorText().empty());
    ASSERT_EQ(m_log.Lines().size(), 1u);
    EXPECT_EQ(m_log.Lines()[0], "IPT EXCEL CREATE FAIL : " + ipt.GetErrorText());
}

} // namespace

namespace {

// A row line beyond what the reader holds is refused as a row, and the rows around it still load.
TEST_F(IptFileTest, ARowLineBeyondTheCapIsRefusedAndTheRestLoads) {
    // The over-long line begins with the end marker text, yet it is not taken as a marker. It is
    // refused as a row, and the log shows only its first kTooLongHeadBytes bytes followed by
    // "...". kHwpRow after it still loads, giving 2 rows.
    const std::string tooLong = "#SWLIST_END" + std::string(CFileLineReader::kMaxLineBytes, 'x');
    const fs::path path = fs::path(m_home.Path()) / "long.ipt";
    WriteBytes(path, OnDisk({"#HEADER_START", "1\tx\t-", "#HEADER_END", "#USERINFO_START", "#USERINFO_END",
                             "#SWLIST_START", kOsRow, tooLong, kHwpRow, "#SWLIST_END", "#KEYLIST_START",
                             "#KEYLIST_END", "#ADDLIST_START", "#ADDLIST_END"}));
    CIptFile ipt;
    ASSERT_TRUE(ipt.Load(path.string()));
    EXPECT_EQ(ipt.GetSwTable()->GetCount(), 2);
    EXPECT_THAT(m_log.Lines(), ElementsAre("IPT SWLIST INSERT FALE : " +
                                           tooLong.substr(0, CFileLineReader::kTooLongHeadBytes) + "..."));
}

} // namespace
