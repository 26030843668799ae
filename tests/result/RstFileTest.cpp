// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "core/CFileLineReader.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CUtility.h"
#include "result/CRstFile.h"
#include "RstTestKit.h"
#include "support/CaptureLog.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;

namespace {

// Tests of CRstFile, which reads and writes a tab-separated file of five marked sections (header,
// base info, programs, PCs and history). Each test writes lines through OnDisk into a temporary
// folder, loads them through one of the loaders, and checks tables, written bytes and the captured
// log lines. Load, LoadForReports, LoadHead and LoadLeavingHistory must agree: the lighter loads
// skip or defer the history section, and most of the later tests prove byte for byte that a save
// after them equals a full load and save. The tests also cover odd rows, every offset in a 64-byte
// block and rows cut by a read.
class RstFileTest : public ::testing::Test {
protected:
    // Returns the path of the written file, so a test can load it straight away; OnDisk uses its
    // default line end of three bytes, "\r\r\n", as the row sizes in the last test count.
    std::string WriteSample(const std::vector<std::string>& lines, const char* name = "in.rst") {
        return m_dir.Write(name, OnDisk(lines));
    }
    // The ASSERT only returns from this helper, so a test that calls it goes on even when the load
    // failed.
    void LoadSample(CRstFile& rst) { ASSERT_TRUE(rst.Load(WriteSample(SampleRstLines()))); }
    // A load for the reports keeps of every history row a full load keeps exactly the two numbers the
    // pages read of it, and logs what the full load logs.
    void ExpectTheHistoryIdsOfAFullLoad(const std::string& path, const std::string& what) {
        // The log is cleared before each of the two loads so that each load's lines can be
        // compared on their own.
        m_log.Clear();
        CRstFile full;
        ASSERT_TRUE(full.Load(path)) << what;
        const std::vector<std::string> fullLog = m_log.Lines();
        m_log.Clear();
        CRstFile light;
        // LoadForReports must succeed on every file a full load accepts and log exactly the same
        // lines.
        ASSERT_TRUE(light.LoadForReports(path)) << what;
        EXPECT_EQ(m_log.Lines(), fullLog) << what;
        ASSERT_NE(light.HistoryIds(), nullptr) << what;
        const CMultiTable& history = *full.GetHistoryTable();
        // Size and the number of ForEach calls are both checked, so neither a short count nor a
        // repeated callback can pass.
        ASSERT_EQ(light.HistoryIds()->Size(), static_cast<size_t>(history.GetCount())) << what;
        std::vector<std::pair<int, int>> ids;
        light.HistoryIds()->ForEach([&ids](int program, int pc) { ids.emplace_back(program, pc); });
        ASSERT_EQ(ids.size(), static_cast<size_t>(history.GetCount())) << what;
        for (int h = 0; h < history.GetCount(); ++h) {
            const CStringArray& row = *history.GetRow(h);
            // Both sides go through CUtility::ToInt, so a cell such as "02" compares equal to an
            // id of 2.
            ASSERT_EQ(ids[static_cast<size_t>(h)].first, CUtility::ToInt(row[CRstFile::kHistSwId])) << what << ", row " << h;
            ASSERT_EQ(ids[static_cast<size_t>(h)].second, CUtility::ToInt(row[CRstFile::kHistUserId])) << what << ", row " << h;
        }
        // The program and PC tables of the report load must hold the same rows as the full load,
        // in-memory columns included.
        EXPECT_EQ(Rows(light.GetSwTable()), Rows(full.GetSwTable())) << what;
        EXPECT_EQ(Rows(light.GetUserTable()), Rows(full.GetUserTable())) << what;
    }

    // Each test gets its own folder; "m_dir / name" gives the path string that GetPath is compared
    // with.
    TempDir m_dir;
    // Collects what the code under test logs, for Has, HasPrefix and Lines.
    CaptureLog m_log;
};

// Load appends two columns the file does not hold: every program row gets MAX_CNT, a copy of
// INSTALL_CNT, and DELETE "N", and every history row gets DELETE "N".
TEST_F(RstFileTest, LoadAddsTheInMemoryColumnsAndSetsTheFlags) {
    CRstFile rst;
    LoadSample(rst);
    EXPECT_TRUE(rst.IsLoaded());
    EXPECT_TRUE(rst.IsSaved());
    EXPECT_EQ(rst.GetPath(), m_dir / "in.rst");
    EXPECT_EQ(rst.GetHeaderTable()->GetCell(0, "VeskarVer"), "1");
    // The memo keeps its "<BR>" and "<TAB>" text as written; the loader does not turn it back into
    // a line break or a tab.
    EXPECT_EQ(rst.GetBaseInfoTable()->GetCell(0, "MEMO"), "첫 줄<BR>둘째<TAB>줄");
    ASSERT_EQ(rst.GetSwTable()->GetCount(), 4);
    // Ten cells come from the file; the trailing "2" (MAX_CNT, equal to INSTALL_CNT) and "N" are
    // added by the load.
    EXPECT_THAT(*rst.GetSwTable()->GetRow(1), ElementsAre("17", "1", "1", "한글과컴퓨터", "한글 2005", "6", "Hwp.exe",
                                                          "2", "0", "200000", "2", "N"));
    for (int i = 0; i < rst.GetSwTable()->GetCount(); ++i) {
        EXPECT_EQ(rst.GetSwTable()->GetCell(i, "MAX_CNT"), rst.GetSwTable()->GetCell(i, "INSTALL_CNT"));
    }
    EXPECT_EQ(rst.GetUserTable()->GetCount(), 3);
    ASSERT_EQ(rst.GetHistoryTable()->GetCount(), 9);
    // Five cells: SW_ID, USERINFO_ID, EXE_FILE, PATH and the added DELETE mark.
    EXPECT_THAT(*rst.GetHistoryTable()->GetRow(8), ElementsAre("3", "1", "tool.exe", "C:\\Acme", "N"));
    // The sample is well formed, so a clean load logs nothing.
    EXPECT_TRUE(m_log.Lines().empty());
}

// Save leaves out the in-memory columns, so a load followed by a save writes the file back
// unchanged.
TEST_F(RstFileTest, SaveOfALoadedFileGivesTheSameBytes) {
    std::string original = OnDisk(SampleRstLines());
    CRstFile rst;
    LoadSample(rst);
    ASSERT_TRUE(rst.Save(m_dir / "out.rst"));
    EXPECT_EQ(ReadFileBytes(m_dir / "out.rst"), original);
    EXPECT_TRUE(rst.IsLoaded());
    // A successful save moves the object's path to the file just written.
    EXPECT_EQ(rst.GetPath(), m_dir / "out.rst");
}

TEST_F(RstFileTest, ReadersAcceptEveryLineEnd) {
    // Each line end is tried in turn; the sizes must be the same whatever the line end.
    for (const char* eol : {"\r\n", "\n", "\r\r\n"}) {
        CRstFile rst;
        ASSERT_TRUE(rst.Load(m_dir.Write("eol.rst", OnDisk(SampleRstLines(), eol)))) << eol;
        EXPECT_EQ(rst.GetSwTable()->GetCount(), 4);
        EXPECT_EQ(rst.GetHistoryTable()->GetCount(), 9);
    }
}

TEST_F(RstFileTest, DeletedProgramsAndTheirHistoryAreLeftOutAndTheRestRenumbered) {
    CRstFile rst;
    LoadSample(rst);
    ASSERT_TRUE(rst.DeleteProgram(1));
    (*rst.GetHistoryTable()->GetRow(6))[CRstFile::kHistDelete] = "Y"; // one of the package's entries
    ASSERT_TRUE(rst.Save(m_dir / "out.rst"));

    // Memory keeps its numbering and its marks until the file is loaded again.
    EXPECT_EQ(rst.GetSwTable()->GetCount(), 4);
    EXPECT_EQ(rst.GetHistoryTable()->GetCell(8, "SW_ID"), "3");

    std::vector<std::string> expected = SampleRstLines();
    expected.erase(expected.begin() + 8);       // the deleted program
    // Indices 20 and 21 are now the two history lines of program 1.
    expected.erase(expected.begin() + 20, expected.begin() + 22); // its two history lines
    // Program 2's first row is written as SW_ID 1, since one program before it is gone.
    expected[20] = "1\t0\twinword.exe\tC:\\Program Files\\Microsoft Office\\OFFICE11";
    expected.erase(expected.begin() + 21);      // the entry marked deleted
    expected[21] = "1\t1\twinword.exe\tC:\\Program Files\\Microsoft Office\\OFFICE11";
    // Program 3 is written as SW_ID 2, again one less.
    expected[22] = "2\t1\ttool.exe\tC:\\Acme";
    EXPECT_EQ(ReadFileBytes(m_dir / "out.rst"), OnDisk(expected));

    CRstFile again;
    ASSERT_TRUE(again.Load(m_dir / "out.rst"));
    EXPECT_EQ(again.GetSwTable()->GetCell(2, "PRODUCT"), "Tool");
    // Nine rows less the two of program 1 and the one marked by hand give 6.
    EXPECT_EQ(again.GetHistoryTable()->GetCount(), 6);
    EXPECT_EQ(again.GetHistoryTable()->GetCell(5, "SW_ID"), "2");
    EXPECT_EQ(again.GetUserTable()->GetCount(), 3); // PCs stay, whatever was deleted
}

// Save writes the history grouped by program in program order, keeping table order inside a
// program, and drops any row whose SW_ID is not exactly the text of a program index, so "07", "5"
// and "-" never appear.
TEST_F(RstFileTest, HistoryIsGroupedByProgramAndStrayRowsAreDropped) {
    CRstFile rst;
    CMultiTable* sw = rst.GetSwTable();
    CMultiTable* history = rst.GetHistoryTable();
    for (const char* name : {"A", "B", "C"}) {
        // Twelve cells per program line, as a load would have made them, ending in DELETE "N".
        sw->AddRowText(std::string("1\t1\t1\tM\t") + name + "\t1\tf.exe\t2\t0\t0\t2\tN", "\t");
    }
    for (const char* row : {"2\t0\tc0\tP", "0\t0\ta0\tP", "2\t1\tc1\tP", "07\t1\tx\tP", "5\t1\ty\tP",
                            "-\t0\tz\tP", "0\t1\ta1\tP"}) {
        history->AddRowText(std::string(row) + "\tN", "\t");
    }
    // A program whose every entry is deleted is still written with its counts.
    history->AddRowText("1\t0\tb0\tP\tY", "\t");
    // Empty sections are still written with their start and end markers, and program lines lose
    // their two in-memory cells.
    ASSERT_TRUE(rst.Save(m_dir / "out.rst"));
    EXPECT_EQ(ReadFileBytes(m_dir / "out.rst"),
              OnDisk({"#HEADER_START", "#HEADER_END", "#BASEINFO_START", "#BASEINFO_END", "#SWLIST_START",
                      "1\t1\t1\tM\tA\t1\tf.exe\t2\t0\t0", "1\t1\t1\tM\tB\t1\tf.exe\t2\t0\t0",
                      "1\t1\t1\tM\tC\t1\tf.exe\t2\t0\t0", "#SWLIST_END", "#USERINFO_START", "#USERINFO_END",
                      "#PCHISTORY_START", "0\t0\ta0\tP", "0\t1\ta1\tP", "2\t0\tc0\tP", "2\t1\tc1\tP",
                      "#PCHISTORY_END"}));
}

// Save buckets the history by program; the plain way reads the whole history once per program. Both
// must give the same file, whatever the marks and however odd the SW_IDs.
std::string SaveThePlainWay(CRstFile& rst) {
    std::vector<std::string> lines = {"#HEADER_START"};
    for (int r = 0; r < rst.GetHeaderTable()->GetCount(); ++r) lines.push_back(rst.GetHeaderTable()->JoinRow(r));
    lines.insert(lines.end(), {"#HEADER_END", "#BASEINFO_START"});
    for (int r = 0; r < rst.GetBaseInfoTable()->GetCount(); ++r) lines.push_back(rst.GetBaseInfoTable()->JoinRow(r));
    lines.insert(lines.end(), {"#BASEINFO_END", "#SWLIST_START"});
    CMultiTable* sw = rst.GetSwTable();
    CMultiTable* history = rst.GetHistoryTable();
    std::vector<std::string> historyLines;
    int k = 0;
    for (int i = 0; i < sw->GetCount(); ++i) {
        // Any mark other than exactly "N" counts as deleted.
        if (sw->GetCell(i, "DELETE") != "N") continue;
        std::string line;
        for (const char* c : {"DB_ID", "STATUS", "GUBUN", "COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE",
                              "INSTALL_CNT", "RIGHT_CNT", "PRICE"}) {
            // The ten columns the file holds, in file order, joined by tabs.
            line += (line.empty() ? "" : "\t") + sw->GetCell(i, c);
        }
        lines.push_back(line);
        for (int h = 0; h < history->GetCount(); ++h) {
            // SW_ID is compared as text with the program's index, so a leading zero or a number of
            // no program never matches.
            if (history->GetCell(h, "SW_ID") != std::to_string(i) || history->GetCell(h, "DELETE") != "N") continue;
            // k is the number of live programs written so far, which is the SW_ID the row gets on
            // disk.
            historyLines.push_back(std::to_string(k) + "\t" + history->GetCell(h, "USERINFO_ID") + "\t" +
                                   history->GetCell(h, "EXE_FILE") + "\t" + history->GetCell(h, "PATH"));
        }
        // Only written programs advance k, so the ids close the gaps left by deleted ones.
        ++k;
    }
    lines.insert(lines.end(), {"#SWLIST_END", "#USERINFO_START"});
    for (int r = 0; r < rst.GetUserTable()->GetCount(); ++r) lines.push_back(rst.GetUserTable()->JoinRow(r));
    lines.insert(lines.end(), {"#USERINFO_END", "#PCHISTORY_START"});
    lines.insert(lines.end(), historyLines.begin(), historyLines.end());
    lines.push_back("#PCHISTORY_END");
    return OnDisk(lines);
}

TEST_F(RstFileTest, BucketedSaveMatchesThePerProgramScan) {
    // A fixed seed keeps every round the same from run to run, so a failing round can be found by
    // its number.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        CRstFile rst;
        rst.GetHeaderTable()->AddRowText("1", "\t");
        // Between 1 and 40 programs, each marked deleted one time in five.
        int programs = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < programs; ++i) {
            std::string mark = random() % 5 == 0 ? "Y" : "N";
            rst.GetSwTable()->AddRowText("0\t1\t1\t회사" + std::to_string(i) + "\tP\t1\tf.exe\t3\t1\t0\t3\t" + mark,
                                         "\t");
        }
        for (int u = 0; u < 5; ++u) rst.GetUserTable()->AddRowText("G\tPC\tU\tC\tO\t0\t-", "\t");
        int rows = static_cast<int>(random() % 300);
        for (int h = 0; h < rows; ++h) {
            // Ids run from -1 to programs + 1, so some rows name no program at all.
            int id = static_cast<int>(random() % (programs + 3)) - 1;
            std::string swId = std::to_string(id);
            if (random() % 15 == 0) swId = "0" + swId; // never names a program exactly
            std::string mark = random() % 6 == 0 ? "Y" : "N";
            rst.GetHistoryTable()->AddRowText(swId + "\t" + std::to_string(random() % 5) + "\te" +
                                                  std::to_string(h) + ".exe\tC:\\경로\t" + mark,
                                              "\t");
        }
        std::string plain = SaveThePlainWay(rst);
        ASSERT_TRUE(rst.Save(m_dir / "out.rst"));
        // The bucketed save must write exactly what the plain scan builds, whatever the mix of
        // marks and ids.
        ASSERT_EQ(ReadFileBytes(m_dir / "out.rst"), plain) << "round " << round;
    }
}

// A line already as wide as a loaded row comes out two cells too wide once the load adds its own,
// and is refused; a PC line that is too short is refused too.
TEST_F(RstFileTest, ListLinesThatAlreadyCarryTheMemoryColumnsAreRejected) {
    std::vector<std::string> lines = SampleRstLines();
    lines[8] += "\t2\tN";     // a program line with MAX_CNT and DELETE
    lines[22] += "\tN";       // a history line with DELETE
    lines[14] = "영업부\tPC-02"; // a PC line of two cells
    CRstFile rst;
    ASSERT_TRUE(rst.Load(WriteSample(lines)));
    // One line is refused from each of the three sections: 4 to 3, 9 to 8, 3 to 2.
    EXPECT_EQ(rst.GetSwTable()->GetCount(), 3);
    EXPECT_EQ(rst.GetHistoryTable()->GetCount(), 8);
    EXPECT_EQ(rst.GetUserTable()->GetCount(), 2);
    std::string sw = "17\t1\t1\t한글과컴퓨터\t한글 2005\t6\tHwp.exe\t2\t0\t200000\t2\tN\t0\tN";
    // The table logs the refused row, with the two cells the load appended, and the section logs
    // it again; both texts are matched exactly as the code writes them.
    EXPECT_TRUE(m_log.Has("MULTI TABLE ADD FALSE : " + sw));
    EXPECT_TRUE(m_log.Has("RST SWLIST INSERT FALE : " + sw));
    EXPECT_TRUE(m_log.Has("RST PCHISTORY INSERT FALE : 1\t2\thwp.exe\tC:\\HNC\\Hwp60\tN\tN"));
    EXPECT_TRUE(m_log.Has("RST USERINFO INSERT FALE : 영업부\tPC-02"));
}

TEST_F(RstFileTest, ASavedFileReadUpToItsHistoryIsWhatLoadReads) {
    std::vector<std::string> lines = SampleRstLines();
    lines[22] += "\tN";                      // one cell too many: not kept
    lines[23] = "2\t1\t워드.exe\tC:\\문서";
    lines[24] = "7\t1\ttool.exe\tC:\\Acme"; // no such program: not saved
    CRstFile rst;
    ASSERT_TRUE(rst.Load(WriteSample(lines)));
    // The result is not checked: program 0 exists, and only the saved counts matter here.
    rst.DeleteProgram(0);
    ASSERT_TRUE(rst.Save(m_dir / "saved.rst"));
    m_log.Clear();

    CRstFile full;
    ASSERT_TRUE(full.Load(m_dir / "saved.rst"));
    // SavedHistoryRows must count the rows the save wrote, which is the number a full reload
    // finds.
    EXPECT_EQ(rst.SavedHistoryRows(), full.GetHistoryTable()->GetCount());
    EXPECT_EQ(rst.SavedHistoryRows(), 4);
    CRstFile head;
    // LoadHead reads every section but the history, which stays empty.
    ASSERT_TRUE(head.LoadHead(m_dir / "saved.rst"));
    EXPECT_EQ(head.GetHistoryTable()->GetCount(), 0);
    for (auto [a, b] : {std::pair{head.GetHeaderTable(), full.GetHeaderTable()},
                        {head.GetBaseInfoTable(), full.GetBaseInfoTable()}}) {
        EXPECT_EQ(Rows(a), Rows(b));
    }
    EXPECT_EQ(Rows(head.GetSwTable()), Rows(full.GetSwTable()));
    EXPECT_EQ(Rows(head.GetUserTable()), Rows(full.GetUserTable()));
    // Neither load of the saved file logs anything, as the saved file is well formed.
    EXPECT_TRUE(m_log.Lines().empty());
    EXPECT_TRUE(head.IsLoaded());
    EXPECT_EQ(head.GetPath(), full.GetPath());

    CRstFile damaged;
    // A history start with no end marker, and none of the later sections, makes even the head load
    // report the file damaged and fail.
    EXPECT_FALSE(damaged.LoadHead(WriteSample({"#HEADER_START", "1", "#HEADER_END", "#PCHISTORY_START"}, "bad.rst")));
    EXPECT_TRUE(m_log.Has("RST DAMAGED"));
}

// Empty cells and a trailing tab are read as the tokenizer splits them; a cell that comes out
// empty holds "-".
TEST_F(RstFileTest, EmptyCellsAndTrailingTabsFollowTheTokenizer) {
    std::vector<std::string> lines = SampleRstLines();
    // The empty PRODUCT and the PRICE left by the trailing tab both read as "-", so the row still
    // has its twelve cells.
    lines[10] = "0\t2\t1\tAcme\t\t1.0\ttool.exe\t1\t0\t";  // empty PRODUCT, PRICE cut off by the trailing tab
    lines[15] = "개발부\tPC-03\tpark\tAMD\tWindows\t0\t";    // seven cells less the trailing one: rejected
    CRstFile rst;
    // The PC line comes up one cell short and is refused, so two PCs remain.
    ASSERT_TRUE(rst.Load(WriteSample(lines)));
    EXPECT_THAT(*rst.GetSwTable()->GetRow(3),
                ElementsAre("0", "2", "1", "Acme", "-", "1.0", "tool.exe", "1", "0", "-", "1", "N"));
    EXPECT_EQ(rst.GetUserTable()->GetCount(), 2);
}

TEST_F(RstFileTest, MissingOrMisplacedMarkersMakeTheFileDamaged) {
    struct SCase {
        const char* what;
        std::vector<std::string> lines;
    };
    std::vector<std::string> base = SampleRstLines();
    std::vector<std::string> noStart = base, swapped = base;
    // Index 17 is the history start marker.
    noStart.erase(noStart.begin() + 17); // "#PCHISTORY_START"
    // Indices 0 and 2 are the header's start and end markers.
    std::swap(swapped[0], swapped[2]);   // header end before its start
    std::vector<SCase> cases = {{"no history start", noStart}, {"header end first", swapped}, {"empty", {}}};
    for (const SCase& c : cases) {
        m_log.Clear();
        CRstFile rst;
        // Each damaged file fails to load, logs "RST DAMAGED", leaves no path and keeps every
        // table empty.
        EXPECT_FALSE(rst.Load(WriteSample(c.lines))) << c.what;
        EXPECT_TRUE(m_log.Has("RST DAMAGED")) << c.what;
        EXPECT_FALSE(rst.IsLoaded()) << c.what;
        EXPECT_TRUE(rst.GetPath().empty()) << c.what;
        for (const auto& table : rst.GetTables()) EXPECT_EQ(table->GetCount(), 0) << c.what;
    }
}

// Without its end marker the program section runs to the end of the file, yet the later sections
// are still found by their own markers.
TEST_F(RstFileTest, AMissingEndMarkerLetsTheSectionRunToTheEndOfTheFile) {
    std::vector<std::string> lines = SampleRstLines();
    lines.erase(lines.begin() + 11); // "#SWLIST_END"
    CRstFile rst;
    ASSERT_TRUE(rst.Load(WriteSample(lines)));
    EXPECT_EQ(rst.GetSwTable()->GetCount(), 4); // every later line has the wrong width
    // The marker line is tried as a program row with the two in-memory cells appended, and refused
    // for its width.
    EXPECT_TRUE(m_log.Has("RST SWLIST INSERT FALE : #USERINFO_START\t0\tN"));
    // The PC and history sections still load in full from the same lines.
    EXPECT_EQ(rst.GetUserTable()->GetCount(), 3);
    EXPECT_EQ(rst.GetHistoryTable()->GetCount(), 9);
}

TEST_F(RstFileTest, AFileThatCannotBeOpenedIsReported) {
    CRstFile rst;
    // A path that does not exist fails with a logged reason and an error text, and the object
    // stays not loaded.
    EXPECT_FALSE(rst.Load(m_dir / "missing.rst"));
    EXPECT_TRUE(m_log.HasPrefix("RST FILE OPEN FAIL : "));
    EXPECT_FALSE(rst.GetErrorText().empty());
    EXPECT_FALSE(rst.IsLoaded());
}

// After a failed save IsLoaded is false and the path keeps the last good file, whose bytes stay as
// they were.
TEST_F(RstFileTest, AFailedSaveLeavesTheObjectNotLoadedAndThePreviousFileWhole) {
    CRstFile rst;
    LoadSample(rst);
    EXPECT_FALSE(rst.Save(m_dir / "no-such-folder/out.rst"));
    EXPECT_TRUE(m_log.HasPrefix("RST CREATE FAIL : "));
    EXPECT_FALSE(rst.IsLoaded());
    EXPECT_EQ(rst.GetPath(), m_dir / "in.rst");
    // Saving over a folder fails as well and leaves it alone.
    EXPECT_FALSE(rst.Save(m_dir.Path()));
    EXPECT_EQ(ReadFileBytes(m_dir / "in.rst"), OnDisk(SampleRstLines()));
    // Commit brings back the loaded and saved flags after the failed saves.
    EXPECT_TRUE(rst.Commit());
    EXPECT_TRUE(rst.IsLoaded());
    EXPECT_TRUE(rst.IsSaved());
}

TEST_F(RstFileTest, DeleteProgramMarksTheRowAndEveryHistoryEntryOfIt) {
    CRstFile rst;
    LoadSample(rst);
    (*rst.GetHistoryTable()->GetRow(5))[CRstFile::kHistSwId] = "02"; // read as a number it still names 2
    // Index 4 is past the four programs and -1 is below them; both return false and mark nothing.
    EXPECT_FALSE(rst.DeleteProgram(4));
    EXPECT_FALSE(rst.DeleteProgram(-1));
    ASSERT_TRUE(rst.DeleteProgram(2));
    EXPECT_EQ(rst.GetSwTable()->GetCell(2, "DELETE"), "Y");
    std::vector<std::string> marks;
    for (int h = 0; h < rst.GetHistoryTable()->GetCount(); ++h) marks.push_back(rst.GetHistoryTable()->GetCell(h, "DELETE"));
    // Rows 5 to 7 are program 2's; row 5 is among them despite its leading zero.
    EXPECT_THAT(marks, ElementsAre("N", "N", "N", "N", "N", "Y", "Y", "Y", "N"));
    // The duplicate 0 is counted once and 9 names no program, so 2 programs are deleted: 0 and 3.
    EXPECT_EQ(rst.DeletePrograms({0, 0, 3, 9}), 2);
    EXPECT_EQ(rst.GetHistoryTable()->GetCell(8, "DELETE"), "Y");
}

// Export writes only programs marked "N", one line each, with copies being INSTALL_CNT less
// RIGHT_CNT and the rate being copies times 100 over INSTALL_CNT, cut to a whole number.
TEST_F(RstFileTest, ExportWritesLivePrograms_WithCopiesAndRate) {
    CRstFile rst;
    LoadSample(rst);
    CMultiTable* sw = rst.GetSwTable();
    (*sw->GetRow(0))[CRstFile::kSwInstallCnt] = "7";
    (*sw->GetRow(0))[CRstFile::kSwRightCnt] = "5";
    (*sw->GetRow(1))[CRstFile::kSwGubun] = "2";
    (*sw->GetRow(2))[CRstFile::kSwInstallCnt] = "3";
    (*sw->GetRow(2))[CRstFile::kSwRightCnt] = "3";
    (*sw->GetRow(3))[CRstFile::kSwInstallCnt] = "0"; // no installations: rate 0, not a division by zero
    // A program marked "Y" is left out of the export.
    sw->AddRowText("0\t1\t1\tGone\tGone\t-\t-\t1\t0\t0\t1\tY", "\t");
    ASSERT_TRUE(rst.Export(m_dir / "out.xls"));
    // The export is written with "\r\n" line ends, unlike the sample file.
    EXPECT_EQ(ReadFileBytes(m_dir / "out.xls"),
              OnDisk({"저작권사\t프로그램명\t버전\t원본파일명\t설치수량\t정품수량\t복제수량\t불법복제율(%)\t구분\t비고",
                      "Microsoft\tWindows XP Professional\t-\t-\t7\t5\t2\t28\t1\t",
                      "한글과컴퓨터\t한글 2005\t6\tHwp.exe\t2\t0\t2\t100\t1\tMAC",
                      "Microsoft\tOffice 2003 (Standard)\t-\t-\t3\t3\t0\t0\t0\t",
                      "Acme\tTool\t1.0\ttool.exe\t0\t0\t0\t0\t2\t"},
                     "\r\n"));
    // Export changes neither the saved flag nor the object's path.
    EXPECT_TRUE(rst.IsSaved()); // an export is no save
    EXPECT_EQ(rst.GetPath(), m_dir / "in.rst");
}

TEST_F(RstFileTest, ExportThatCannotCreateItsFileTellsWhy) {
    CRstFile rst;
    LoadSample(rst);
    EXPECT_FALSE(rst.Export(m_dir / "no-such-folder/out.xls"));
    // The log line carries the same error text the object reports.
    EXPECT_TRUE(m_log.Has("RST EXCEL CREATE FAIL : " + rst.GetErrorText()));
    EXPECT_FALSE(rst.GetErrorText().empty());
}

TEST_F(RstFileTest, TablesAreFoundByTheirExactNames) {
    CRstFile rst;
    for (const char* name : {"#HEADER", "#BASEINFO", "#SWLIST", "#USERINFO", "#PCHISTORY"}) {
        ASSERT_NE(rst.FindTable(name), nullptr) << name;
        EXPECT_EQ(rst.FindTable(name)->GetName(), name);
    }
    // The lookup is exact, so a name in other case finds nothing.
    EXPECT_EQ(rst.FindTable("#swlist"), nullptr);
    // Ten file columns plus MAX_CNT and DELETE.
    EXPECT_EQ(rst.GetSwTable()->GetColumns().size(), 12u);
    EXPECT_EQ(rst.GetBaseInfoTable()->GetColumns().size(), 21u);
}

// A program line beyond what the reader holds is refused with the section's text; the others load.
TEST_F(RstFileTest, AProgramLineBeyondTheCapIsRefusedAndTheRestLoads) {
    std::vector<std::string> lines = SampleRstLines();
    // With its leading cells the line is longer than kMaxLineBytes, which the reader refuses.
    const std::string tooLong = "9\t1\t1\t" + std::string(CFileLineReader::kMaxLineBytes, 'x');
    lines.insert(lines.begin() + 8, tooLong);
    CRstFile rst;
    ASSERT_TRUE(rst.Load(WriteSample(lines)));
    // The four sample programs still load and nothing else is lost.
    EXPECT_EQ(rst.GetSwTable()->GetCount(), 4);
    EXPECT_EQ(rst.GetHistoryTable()->GetCount(), 9);
    // The refused line is the only log line and shows only its first kTooLongHeadBytes bytes, then
    // "...".
    EXPECT_THAT(m_log.Lines(), ElementsAre("RST SWLIST INSERT FALE : " +
                                           tooLong.substr(0, CFileLineReader::kTooLongHeadBytes) + "..."));
}

// A count in a file beyond what counts may be loads as the largest one, with a log line; the rate
// of a large count does not overflow.
TEST_F(RstFileTest, ACountThatDoesNotFitIsClampedOnLoad) {
    std::vector<std::string> lines = SampleRstLines();
    // INSTALL_CNT is 99999999999, past the largest int.
    lines[7] = "0\t1\t1\tMicrosoft\tWindows XP Professional\t-\t-\t99999999999\t30000000\t150000";
    CRstFile rst;
    ASSERT_TRUE(rst.Load(WriteSample(lines)));
    // The count is clamped to 2147483647 and MAX_CNT copies the clamped value.
    EXPECT_EQ(rst.GetSwTable()->GetCell(0, "INSTALL_CNT"), "2147483647");
    EXPECT_EQ(rst.GetSwTable()->GetCell(0, "MAX_CNT"), "2147483647");
    EXPECT_EQ(rst.GetSwTable()->GetCell(0, "RIGHT_CNT"), "30000000");
    // One log line gives the value read and the value kept.
    EXPECT_THAT(m_log.Lines(), ElementsAre("RST COUNT TOO LARGE : 99999999999 -> 2147483647"));
    const std::string exported = m_dir / "out.txt";
    ASSERT_TRUE(rst.Export(exported));
    // Copies are 2147483647 − 30000000 = 2117483647, and the rate is 2117483647 × 100 / 2147483647
    // = 98.6, written as 98; the product is larger than an int holds.
    EXPECT_NE(ReadFileBytes(exported).find("\t2147483647\t30000000\t2117483647\t98\t"), std::string::npos);
}

} // namespace

// An edit that leaves the history alone may keep it in the file; what is saved must be what a full load
// would have saved, log lines included, for every history a file may hold, and the history may stay in
// the file only when it is exactly as a save writes it.
TEST_F(RstFileTest, HistoryLeftInTheFileSavesWhatAFullLoadWould) {
    struct SCase {
        const char* what;
        // Edits are applied from the last entry back, so an erased line does not shift the indices
        // of the entries before it.
        std::vector<std::pair<int, std::string>> changed; // line index, new text ("" removes the line)
        bool inFile;
        // The line end of the whole file; the sample's own is "\r\r\n".
        const char* eol = "\r\r\n";
        // Each entry is inserted before the line of its index in list order, so the last one
        // listed ends up first.
        std::vector<std::pair<int, std::string>> inserted = {}; // before the line of that index, last first
    };
    const std::vector<SCase> cases = {
        {"as saved", {}, true},
        {"CP949 text and bytes no character has", {{21, "1\t0\thwp.exe\tC:\\한글\\@@"}}, true},
        {"a program without rows", {{21, ""}, {22, ""}}, true},
        {"no history at all", {{18, ""}, {19, ""}, {20, ""}, {21, ""}, {22, ""}, {23, ""}, {24, ""}, {25, ""}, {26, ""}},
         true},
        {"an empty cell", {{19, "0\t1\t\tC:\\WINDOWS"}}, false},
        {"a trailing tab", {{19, "0\t1\t-\tC:\\WINDOWS\t"}}, false},
        {"five cells", {{19, "0\t1\t-\tC:\\WINDOWS\tN"}}, false},
        {"three cells", {{19, "0\t1\t-"}}, false},
        {"rows out of program order", {{20, "1\t0\thwp.exe\tC:\\HNC\\Hwp60"}, {21, "0\t2\t-\tC:\\WINDOWS"}}, false},
        {"a SW_ID with a leading zero", {{22, "01\t2\thwp.exe\tC:\\HNC\\Hwp60"}}, false},
        {"a SW_ID of no program", {{26, "9\t1\ttool.exe\tC:\\Acme"}}, false},
        {"a SW_ID that is no number", {{26, "-\t1\ttool.exe\tC:\\Acme"}}, false},
        {"a CR inside a cell", {{26, "3\t1\ttool.exe\tC:\\Ac\rme"}}, false},
        // Its line ends "\rX\n": the one CR is the second last byte, but no line end.
        {"a CR before the last byte", {{26, "3\t1\ttool.exe\tC:\\Acme$$"}}, false},
        // Rows longer than the bytes looked at together.
        {"a long row", {{26, "3\t1\ttool.exe\tC:\\" + std::string(300, 'a')}}, true},
        {"a long row with an empty cell", {{26, "3\t1\t\tC:\\" + std::string(300, 'a')}}, false},
        {"a long row with a CR before the last byte", {{26, "3\t1\ttool.exe\tC:\\" + std::string(300, 'a') + "$$"}},
         false},
        {"lines that end in LF", {}, false, "\n"},
        {"lines that end in CR LF", {}, false, "\r\n"},
        {"a second start marker, which counts", {}, true, "\r\r\n",
         {{18, "#PCHISTORY_START"}, {18, "3\t0\tstray.exe\tC:\\"}, {18, "0\t0\tstray.exe\tC:\\"}}},
        {"a second end marker, which counts", {}, false, "\r\r\n",
         {{28, "#PCHISTORY_END"}, {28, "3\t2\tlate.exe\tC:\\"}}},
        {"another section's marker among the rows", {}, false, "\r\r\n", {{23, "#USERINFO_END"}}},
        // The section then runs to the end of the file, past any other marker among its rows.
        {"no end marker", {{27, ""}}, false},
        {"no end marker, and another section's marker among the rows", {{27, ""}}, false, "\r\r\n",
         {{23, "#USERINFO_END"}}},
        // Numbers that read as none, or wrap as the C conversion does.
        {"an empty SW_ID", {{26, "\t1\ttool.exe\tC:\\Acme"}}, false},
        {"an empty USERINFO_ID", {{26, "3\t\ttool.exe\tC:\\Acme"}}, false},
        {"a SW_ID beyond int", {{26, "4294967299\t1\ttool.exe\tC:\\Acme"}}, false},
        {"numbers of eight digits and of nine, with leading zeros, and one with the byte after 9",
         {{24, "2\t1:\texcel.exe\tC:\\Office"},
          {25, "3\t00000012\ttool.exe\tC:\\Acme"},
          {26, "3\t123456789\ttool.exe\tC:\\Acme"}},
         true},
        {"a SW_ID of eight digits with leading zeros", {{26, "00000003\t1\ttool.exe\tC:\\Acme"}}, false},
        {"CP949 text in the numbers", {{25, "3\t일\ttool.exe\tC:\\Acme"}, {26, "삼\t1\ttool.exe\tC:\\Acme"}}, false},
        {"empty cells after the numbers", {{26, "3\t1\t\t"}}, false},
        {"a row that starts with a CR", {{26, "\r3\t1\ttool.exe\tC:\\Acme"}}, false},
        {"a row that starts with #", {{26, "#3\t1\ttool.exe\tC:\\Acme"}}, false},
        {"a line of CRs only", {{26, "\r"}}, false},
        {"a marker's text with a tail", {{26, "#PCHISTORY_END\t1\tx\ty"}}, false},
        {"a row longer than the reader takes",
         {{26, "3\t1\ttool.exe\tC:\\" + std::string(CFileLineReader::kMaxLineBytes, 'a')}}, false},
    };
    // Each file is saved after these deletions: none, one, two, or all four programs.
    const std::vector<std::vector<int>> deletions = {{}, {0}, {1}, {1, 2}, {3}, {0, 1, 2, 3}};
    for (const SCase& c : cases) {
        std::vector<std::string> lines = SampleRstLines();
        for (auto it = c.changed.rbegin(); it != c.changed.rend(); ++it) {
            if (it->second.empty()) {
                lines.erase(lines.begin() + it->first);
            } else {
                lines[static_cast<size_t>(it->first)] = it->second;
            }
        }
        for (const auto& [at, text] : c.inserted) lines.insert(lines.begin() + at, text);
        std::string bytes = OnDisk(lines, c.eol);
        // Puts three raw bytes into the cell in place of "@@".
        if (size_t at = bytes.find("@@"); at != std::string::npos) bytes.replace(at, 2, "\x80\xFF\x81");
        // Replaces the line end after "$$" with "\rX\n", so that line ends in CR, X, LF.
        if (size_t at = bytes.find("$$\r\r\n"); at != std::string::npos) bytes.replace(at, 5, "\rX\n");
        // Before any save, the report load must give the ids and log lines of a full load of the
        // same bytes.
        ExpectTheHistoryIdsOfAFullLoad(m_dir.Write("ids.rst", bytes), c.what);
        for (const std::vector<int>& deleted : deletions) {
            const std::string what = std::string(c.what) + ", deleting " + std::to_string(deleted.size());
            m_log.Clear();
            CRstFile full;
            // The file is written again each time because the previous round's save overwrote it.
            ASSERT_TRUE(full.Load(m_dir.Write("full.rst", bytes))) << what;
            full.DeletePrograms(deleted);
            ASSERT_TRUE(full.Save(m_dir / "full.rst")) << what;
            const std::vector<std::string> fullLog = m_log.Lines();

            m_log.Clear();
            CRstFile kept;
            ASSERT_TRUE(kept.LoadLeavingHistory(m_dir.Write("kept.rst", bytes))) << what;
            // The light load keeps the history in the file only when every row is exactly as a
            // save writes it.
            EXPECT_EQ(kept.HistoryInFile(), c.inFile) << what;
            kept.DeletePrograms(deleted);
            // Saved over the file it came from, as an edit does: the rows are copied from the file read.
            ASSERT_TRUE(kept.Save(m_dir / "kept.rst")) << what;
            EXPECT_EQ(ReadFileBytes(m_dir / "kept.rst"), ReadFileBytes(m_dir / "full.rst")) << what;
            // The kept save must log what the full load and save logged, for a refused row as much
            // as for a clean one.
            EXPECT_EQ(m_log.Lines(), fullLog) << what;
            EXPECT_EQ(kept.SavedHistoryRows(), full.SavedHistoryRows()) << what;
            // A second save from the same memory writes the same again.
            ASSERT_TRUE(kept.Save(m_dir / "again.rst")) << what;
            EXPECT_EQ(ReadFileBytes(m_dir / "again.rst"), ReadFileBytes(m_dir / "full.rst")) << what;
        }
    }
}

// The rows are looked at 64 bytes at a time: one row that a save would write differently sends the
// section to a full load wherever in such a block its bytes lie, and rows as saved stay in the file
// wherever their SW_ID changes. Each odd row is put among rows of a program with a two-digit SW_ID, at
// every place in a block of 64 bytes.
TEST_F(RstFileTest, AnOddHistoryRowIsSeenWhereverItLiesInABlock) {
    // The first 18 sample lines run up to and include the history start marker.
    const std::vector<std::string> sample = SampleRstLines();
    std::vector<std::string> head(sample.begin(), sample.begin() + 18);
    constexpr int kPrograms = 12, kRowsEach = 30;
    for (int p = 4; p < kPrograms; ++p) {
        // Programs 4 to 11 go in after the sample's four, before the program end marker: 12
        // programs in all.
        head.insert(head.begin() + 7 + p, "0\t1\t1\tAcme\tTool " + std::to_string(p) + "\t1.0\ttool.exe\t1\t0\t0");
    }
    std::vector<std::string> rows;
    for (int r = 0; r < kPrograms * kRowsEach; ++r) {
        // Program r / 30, so rows come grouped and in program order, and the ids reach two digits
        // from row 300.
        rows.push_back(std::to_string(r / kRowsEach) + "\t" + std::to_string(r % 3) + "\tprog" + std::to_string(r) +
                       ".exe\tC:\\Vendor\\Product " + std::to_string(r));
    }
    // Row 310, the eleventh of program 10.
    constexpr int kOdd = 10 * kRowsEach + 10; // among the rows of program 10
    struct SCase {
        const char* what;
        std::optional<std::string> row; // none leaves the row as it is
        bool inFile;
        const char* eol = "\r\r\n";
    };
    const std::vector<SCase> cases = {
        {"no odd row", std::nullopt, true},
        {"a long row", "10\t1\tx.exe\tC:\\" + std::string(300, 'a'), true},
        {"an empty SW_ID", "\t1\tx.exe\tC:\\A", false},
        {"an empty USERINFO_ID", "10\t\tx.exe\tC:\\A", false},
        {"an empty file name", "10\t1\t\tC:\\A", false},
        {"a trailing tab", "10\t1\tx.exe\t", false},
        {"five cells", "10\t1\tx.exe\tC:\\A\tN", false},
        {"three cells", "10\t1\tx.exe", false},
        {"a CR inside a cell", "10\t1\tx.e\rxe\tC:\\A", false},
        {"a CR at the row's start", "\r10\t1\tx.exe\tC:\\A", false},
        {"an empty line", "", false},
        {"a line ending in CR LF", std::nullopt, false, "\r\n"},
        {"a line ending in LF", std::nullopt, false, "\n"},
        {"a line ending in three CRs", std::nullopt, false, "\r\r\r\n"},
        {"a SW_ID with a leading zero", "010\t1\tx.exe\tC:\\A", false},
        {"a SW_ID of no program", "12\t1\tx.exe\tC:\\A", false},
        {"the SW_ID of the next program", "11\t1\tx.exe\tC:\\A", false},
        {"a SW_ID that starts as the one before", "1\t1\tx.exe\tC:\\A", false},
    };
    for (const SCase& c : cases) {
        // Lengthening the first row by shift bytes moves every later row, the odd one included, by
        // that much inside its 64-byte block.
        for (int shift = 0; shift < 64; ++shift) {
            const std::string what = std::string(c.what) + ", moved " + std::to_string(shift);
            std::string file = OnDisk(head);
            for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
                std::string row = r == 0 ? rows[0] + std::string(static_cast<size_t>(shift), 'f') : rows[static_cast<size_t>(r)];
                // Only the odd row takes the case's text and line end; every other row stays as a
                // save writes it.
                if (r == kOdd && c.row) row = *c.row;
                file += OnDisk({row}, r == kOdd ? c.eol : "\r\r\n");
            }
            file += OnDisk({"#PCHISTORY_END"});
            CRstFile full;
            ASSERT_TRUE(full.Load(m_dir.Write("full.rst", file))) << what;
            // Deleting program 1 renumbers programs 10 and 11 to 9 and 10, so rows of two digits
            // are written with ids of one and of two.
            full.DeletePrograms({1});
            ASSERT_TRUE(full.Save(m_dir / "full.rst")) << what;
            CRstFile kept;
            ASSERT_TRUE(kept.LoadLeavingHistory(m_dir.Write("kept.rst", file))) << what;
            EXPECT_EQ(kept.HistoryInFile(), c.inFile) << what;
            kept.DeletePrograms({1});
            ASSERT_TRUE(kept.Save(m_dir / "kept.rst")) << what;
            EXPECT_EQ(kept.SavedHistoryRows(), full.SavedHistoryRows()) << what;
            // Compared with == so that a mismatch does not print both files.
            ASSERT_TRUE(ReadFileBytes(m_dir / "kept.rst") == ReadFileBytes(m_dir / "full.rst")) << what;
        }
    }
}

// A history larger than the reader's buffer is looked through as it comes, a row the buffer cuts in two
// included, short rows and long ones alike; one row that a save would write differently, wherever it lies,
// sends the section to a full load, and the save is the same either way.
TEST_F(RstFileTest, AHistoryBeyondTheReadBufferIsKeptOnlyWhenEveryRowIsAsSaved) {
    // Twelve programs, so that deleting one renumbers SW_IDs of two digits to one and to two.
    const std::vector<std::string> sample = SampleRstLines();
    // The first 18 sample lines, up to and including the history start marker.
    std::vector<std::string> head(sample.begin(), sample.begin() + 18);
    constexpr int kPrograms = 12;
    for (int p = 4; p < kPrograms; ++p) {
        head.insert(head.begin() + 7 + p, "0\t1\t1\tAcme\tTool " + std::to_string(p) + "\t1.0\ttool.exe\t1\t0\t0");
    }
    std::vector<std::string> rows;
    // Each row takes its length plus three bytes of line end on disk.
    std::vector<uint64_t> rowEnds; // the file offset after each row
    uint64_t size = OnDisk(head).size();
    constexpr int kRows = 40000;
    for (int r = 0; r < kRows; ++r) {
        // Every seventh row is longer than a few blocks of 64 bytes.
        const std::string folder = r % 7 == 0 ? std::string(100 + r % 250, 'f') : "Product " + std::to_string(r);
        // SW_ID is r × 12 / 40000, so every program has about 3333 rows in ascending order.
        rows.push_back(std::to_string(r * kPrograms / kRows) + "\t" + std::to_string(r % 3) + "\tprog" + std::to_string(r) +
                       ".exe\tC:\\Program Files\\Vendor\\" + folder);
        size += rows.back().size() + 3;
        rowEnds.push_back(size);
    }
    // 5 << 19 is two and a half MiB, so the history spans more than two reads of a MiB.
    ASSERT_GT(size, uint64_t{5} << 19); // well past two reads of a megabyte
    auto rowAt = [&](uint64_t offset) {
        // Gives the row holding the byte at the given offset: the first row whose end lies past
        // it.
        return static_cast<int>(std::upper_bound(rowEnds.begin(), rowEnds.end(), offset) - rowEnds.begin());
    };
    // Rounds up to the next multiple of 7, the next long row.
    auto longRowAfter = [](int row) { return (row + 6) / 7 * 7; };
    struct SSpoil {
        const char* what;
        // What is done to the file name cell: emptied, or a CR put inside.
        bool empty;
    };
    const SSpoil spoils[] = {{"an empty cell", true}, {"a CR inside", false}};
    struct SCase {
        const char* where;
        int row; // the row spoilt, -1 for none
    };
    const std::vector<SCase> cases = {
        {"nowhere", -1},
        {"in the row the first read cuts in two", rowAt(uint64_t{1} << 20)},
        {"in the row the second read cuts in two", rowAt(uint64_t{2} << 20)},
        {"in a long row", longRowAfter(rowAt(uint64_t{1} << 19))},
        {"in the first row", 0},
        {"in the last row", kRows - 1},
    };
    for (const SSpoil& spoil : spoils) {
        for (const SCase& c : cases) {
            // The case of no spoilt row is the same for both spoils, so it runs once.
            if (c.row < 0 && !spoil.empty) continue;
            std::vector<std::string> history = rows;
            if (c.row >= 0) {
                std::string& row = history[static_cast<size_t>(c.row)];
                // The index just after the second tab, where the file name cell starts.
                const size_t name = row.find('\t', row.find('\t') + 1) + 1;
                if (spoil.empty) {
                    row.erase(name, row.find('\t', name) - name);
                } else {
                    // The CR goes two bytes into the file name, inside the cell.
                    row.insert(name + 2, "\r");
                }
            }
            std::string file = OnDisk(head);
            for (const std::string& row : history) file += OnDisk({row});
            file += OnDisk({"#PCHISTORY_END"});
            ExpectTheHistoryIdsOfAFullLoad(m_dir.Write("ids.rst", file), std::string(spoil.what) + " " + c.where);
            for (const std::vector<int>& deleted : std::vector<std::vector<int>>{{}, {1}}) {
                const std::string what = std::string(spoil.what) + " " + c.where + ", deleting " +
                                         std::to_string(deleted.size());
                CRstFile full;
                ASSERT_TRUE(full.Load(m_dir.Write("full.rst", file))) << what;
                full.DeletePrograms(deleted);
                ASSERT_TRUE(full.Save(m_dir / "full.rst")) << what;
                CRstFile kept;
                ASSERT_TRUE(kept.LoadLeavingHistory(m_dir.Write("kept.rst", file))) << what;
                // The history may stay in the file only when no row was spoilt.
                EXPECT_EQ(kept.HistoryInFile(), c.row < 0) << what;
                kept.DeletePrograms(deleted);
                ASSERT_TRUE(kept.Save(m_dir / "kept.rst")) << what;
                EXPECT_EQ(kept.SavedHistoryRows(), full.SavedHistoryRows()) << what;
                EXPECT_TRUE(ReadFileBytes(m_dir / "kept.rst") == ReadFileBytes(m_dir / "full.rst")) << what;
            }
        }
    }

    // The rows as they are, the first read cutting one of them at each place a row may be cut: the head
    // is lengthened to move that place onto the read's end.
    struct SCut {
        const char* where;
        int at; // bytes into the row on disk; from its end when negative
    };
    const SCut cuts[] = {{"at its start", 0},        {"before its first tab", 1}, {"after its first tab", 2},
                         {"before its CRs", -3},     {"between its CRs", -2},     {"before its LF", -1}};
    // One MiB, where the test puts the end of the first read.
    constexpr uint64_t kRead = uint64_t{1} << 20;
    for (const SCut& cut : cuts) {
        auto cutInRow = [&](int row) {
            const uint64_t bytes = rows[static_cast<size_t>(row)].size() + 3;
            // A negative offset counts back from the row's end over its line end "\r\r\n": -3 is
            // before the first CR, -2 between the CRs, -1 before the LF.
            return cut.at >= 0 ? static_cast<uint64_t>(cut.at) : bytes - static_cast<uint64_t>(-cut.at);
        };
        auto rowStart = [&](int row) { return row == 0 ? OnDisk(head).size() : rowEnds[static_cast<size_t>(row - 1)]; };
        // Start from the row holding the MiB's byte and step back until the cut lies at or before
        // it, so the padding below is never negative.
        int row = rowAt(kRead);
        while (rowStart(row) + cutInRow(row) > kRead) --row;
        std::vector<std::string> padded = head;
        // Spaces go into the first program's name, before "XP", to shift that row's cut exactly
        // onto the read's end.
        padded[7].insert(padded[7].find("XP"), kRead - rowStart(row) - cutInRow(row), ' ');
        std::string file = OnDisk(padded);
        // Checks that the chosen cut now lies exactly at the MiB.
        ASSERT_EQ(file.size() + rowStart(row) - OnDisk(head).size() + cutInRow(row), kRead) << cut.where;
        for (const std::string& r : rows) file += OnDisk({r});
        file += OnDisk({"#PCHISTORY_END"});
        const std::string what = std::string("a row cut ") + cut.where;
        ExpectTheHistoryIdsOfAFullLoad(m_dir.Write("ids.rst", file), what);
        CRstFile full;
        ASSERT_TRUE(full.Load(m_dir.Write("full.rst", file))) << what;
        ASSERT_TRUE(full.Save(m_dir / "full.rst")) << what;
        CRstFile kept;
        ASSERT_TRUE(kept.LoadLeavingHistory(m_dir.Write("kept.rst", file))) << what;
        // No row is spoilt here, so the history must stay in the file wherever the read cuts a
        // row.
        EXPECT_TRUE(kept.HistoryInFile()) << what;
        ASSERT_TRUE(kept.Save(m_dir / "kept.rst")) << what;
        EXPECT_TRUE(ReadFileBytes(m_dir / "kept.rst") == ReadFileBytes(m_dir / "full.rst")) << what;
    }
}
