// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "result/CResultMaker.h"
#include "result/CRstFile.h"
#include "RstTestKit.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;

namespace {

// Two packages, five products, one registry program and one added program, on three PCs of which PCs 0
// and 2 are brand PCs. Product 0 is the operating system, product 3 a font.
class ResultMakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tls.GetHeaderTable()->AddRowText("1", "\t");
        Add(m_tls.GetPackageTable(), {"101\tMicrosoft\tOffice (Standard)\t450000\t2", "102\tAdobe\tSuite\t900000\t1"});
        Add(m_tls.GetSwTable(), {
            "0\t1\tMS\tWindows\t-\t-\tMicrosoft\tWindows XP Professional\t150000\t3",
            "17\t1\tHNC\tHwp\t6\tHwp.exe\t한글과컴퓨터\t한글 2005\t200000\t2",
            "18\t1\tA\tB\t1\tb.exe\tAcme\tBee\t10\t1",
            "0\t1\tF\tFont\t1\tgulim.TTC\tFontCo\tGulim\t0\t3",
            "0\t2\tApple\tMac OS X\t-\t-\tApple\tMac OS X\t0\t1",
        });
        Add(m_tls.GetKeyTable(), {"Key Co\tKey Tool\t2.0\tkey.exe\t1"});
        Add(m_tls.GetAddTable(), {"Hand Co\tHand Tool\t3.0\thand.exe\t1"});
        Add(m_tls.GetUserTable(), {"영업부\tPC-01\tkim\tIntel\tXP\t0\t-", "영업부\tPC-02\tlee\tIntel\tXP\t1\t-",
                                   "개발부\tPC-03\tpark\tAMD\tXP\t0\tM-3"});
        Add(m_tls.GetHistoryTable(), {
            "1\t0\t0\t-\tC:\\WINDOWS", "1\t0\t1\t-\tC:\\WINDOWS", "1\t0\t2\t-\tC:\\WINDOWS",
            "0\t0\t0\twinword.exe\tC:\\Office", "0\t0\t0\texcel.exe\tC:\\Office", "0\t0\t1\twinword.exe\tC:\\Office",
            "1\t1\t0\thwp.exe\tC:\\HNC", "1\t1\t2\thwp.exe\tC:\\HNC",
            "1\t2\t1\tb.exe\tC:\\B",
            "1\t3\t0\t-\tC:\\Fonts", "1\t3\t1\t-\tC:\\Fonts", "1\t3\t2\t-\tC:\\Fonts",
            "1\t4\t2\t-\t/System",
            "0\t1\t2\tps.exe\tC:\\Adobe",
            "2\t0\t1\tkey.exe\tC:\\Key",
            "3\t0\t2\thand.exe\tC:\\Hand",
        });
    }

    static void Add(CMultiTable* table, const std::vector<std::string>& rows) {
        for (const std::string& row : rows) ASSERT_GE(table->AddRowText(row, "\t"), 0) << row;
    }

    CTlsFile m_tls;
    CRstFile m_rst;
};

TEST_F(ResultMakerTest, TheListNumbersRowsAcrossTheFourLists) {
    std::vector<SProgramRow> rows = CResultMaker::ListRows(m_tls);
    ASSERT_EQ(rows.size(), 9u);
    std::string kinds;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].seq, static_cast<int>(i) + 1);
        kinds += rows[i].kind;
    }
    EXPECT_EQ(kinds, "001111123");
    SProgramRow row;
    ASSERT_TRUE(CResultMaker::RowOfSequence(m_tls, 5, row));
    EXPECT_EQ(row.kind, "1");
    ASSERT_TRUE(CResultMaker::RowOfSequence(m_tls, 9, row));
    EXPECT_EQ(row.kind, "3");
    EXPECT_FALSE(CResultMaker::RowOfSequence(m_tls, 10, row));
    EXPECT_FALSE(CResultMaker::RowOfSequence(m_tls, 0, row));
}

TEST_F(ResultMakerTest, EveryKindBecomesAProgramWithItsHistory) {
    ASSERT_EQ(CResultMaker::Make(m_tls, CResultMaker::ListRows(m_tls), m_rst), 9);
    EXPECT_TRUE(m_rst.IsLoaded());
    EXPECT_FALSE(m_rst.IsSaved());
    EXPECT_EQ(Rows(m_rst.GetUserTable()), Rows(m_tls.GetUserTable()));
    std::vector<std::vector<std::string>> sw = Rows(m_rst.GetSwTable());
    ASSERT_EQ(sw.size(), 9u);
    EXPECT_THAT(sw[0], ElementsAre("101", "0", "1", "Microsoft", "Office (Standard)", "-", "-", "2", "0", "450000",
                                   "2", "N"));
    // The operating system on three PCs, two of them brand PCs that come with a licence.
    EXPECT_THAT(sw[2], ElementsAre("0", "1", "1", "Microsoft", "Windows XP Professional", "-", "-", "3", "2",
                                   "150000", "3", "N"));
    EXPECT_THAT(sw[3], ElementsAre("17", "1", "1", "한글과컴퓨터", "한글 2005", "6", "Hwp.exe", "2", "0", "200000",
                                   "2", "N"));
    EXPECT_EQ(sw[5][CRstFile::kSwRightCnt], "0");   // a font is no operating system
    EXPECT_EQ(sw[6][CRstFile::kSwRightCnt], "1");   // a Macintosh system on a brand PC
    EXPECT_THAT(sw[7], ElementsAre("0", "2", "1", "Key Co", "Key Tool", "2.0", "key.exe", "1", "0", "0", "1", "N"));
    EXPECT_THAT(sw[8], ElementsAre("0", "3", "1", "Hand Co", "Hand Tool", "3.0", "hand.exe", "1", "0", "0", "1", "N"));

    std::vector<std::vector<std::string>> history = Rows(m_rst.GetHistoryTable());
    ASSERT_EQ(history.size(), 16u);
    EXPECT_THAT(history[0], ElementsAre("0", "0", "winword.exe", "C:\\Office", "N"));
    EXPECT_THAT(history[2], ElementsAre("0", "1", "winword.exe", "C:\\Office", "N"));
    EXPECT_THAT(history[3], ElementsAre("1", "2", "ps.exe", "C:\\Adobe", "N"));
    EXPECT_THAT(history[15], ElementsAre("8", "2", "hand.exe", "C:\\Hand", "N"));
}

// Moving the history texts out of the collection must make the same result as copying them, long
// folder texts (kept outside the cell) included.
TEST_F(ResultMakerTest, MovingTheHistoryTextsMakesTheSameResultAsCopying) {
    Add(m_tls.GetHistoryTable(), {"1\t1\t1\thwp.exe\tC:\\Program Files\\Hancom\\Office 2005\\Hwp"});
    CRstFile copied;
    ASSERT_EQ(CResultMaker::Make(m_tls, CResultMaker::ListRows(m_tls), copied), 9);
    CRstFile moved;
    ASSERT_EQ(CResultMaker::Make(m_tls, CResultMaker::ListRows(m_tls), moved, {},
                                 CResultMaker::EHistoryTexts::kMove),
              9);
    EXPECT_EQ(Rows(moved.GetHistoryTable()), Rows(copied.GetHistoryTable()));
    EXPECT_EQ(Rows(moved.GetSwTable()), Rows(copied.GetSwTable()));
    EXPECT_THAT(Rows(moved.GetHistoryTable()),
                ::testing::Contains(ElementsAre("3", "1", "hwp.exe", "C:\\Program Files\\Hancom\\Office 2005\\Hwp", "N")));
}

TEST_F(ResultMakerTest, ChosenRowsAreTakenInTheOrderGivenAndKeepEveryPc) {
    // The list sorted some way, rows 008 and 005 ticked: the registry program, then product row 2.
    int made = CResultMaker::Make(m_tls, {{8, "2"}, {5, "1"}, {1, "1"}, {99, "3"}, {3, "9"}}, m_rst);
    EXPECT_EQ(made, 2); // a row before its list, past its list or of no kind is left out
    EXPECT_EQ(m_rst.GetSwTable()->GetCell(0, "PRODUCT"), "Key Tool");
    EXPECT_EQ(m_rst.GetSwTable()->GetCell(1, "PRODUCT"), "Bee");
    EXPECT_THAT(Rows(m_rst.GetHistoryTable()),
                ElementsAre(ElementsAre("0", "1", "key.exe", "C:\\Key", "N"), ElementsAre("1", "1", "b.exe", "C:\\B", "N")));
    EXPECT_EQ(m_rst.GetUserTable()->GetCount(), 3);
}

TEST_F(ResultMakerTest, AMadeResultSavesAndLoadsWithItsFoundCounts) {
    std::vector<int> progress;
    CResultMaker::Make(m_tls, CResultMaker::ListRows(m_tls), m_rst, [&](int done) { progress.push_back(done); });
    EXPECT_EQ(progress.size(), 9u);
    EXPECT_EQ(progress.back(), 9);
    TempDir dir;
    ASSERT_TRUE(m_rst.Save(dir / "made.rst"));
    CRstFile again;
    ASSERT_TRUE(again.Load(dir / "made.rst"));
    EXPECT_EQ(Rows(again.GetSwTable()), Rows(m_rst.GetSwTable()));
    EXPECT_EQ(Rows(again.GetHistoryTable()), Rows(m_rst.GetHistoryTable()));
}

// A collection read with its history left in its lines makes, once saved, the very file a full read
// makes; a history whose lines a full read would change or refuse is read in full. The lines are those
// of this collection as saved, changed one way or another.
TEST_F(ResultMakerTest, AHistoryLeftInItsLinesMakesTheResultAFullReadMakes) {
    TempDir dir;
    ASSERT_TRUE(m_tls.Save(dir / "saved.tls"));
    const std::string saved = ReadFileBytes(dir / "saved.tls");
    const size_t rows = saved.find("#PCHISTORY_START\r\r\n") + 19;
    const size_t end = saved.find("#PCHISTORY_END");
    struct SCase {
        const char* what;
        std::string history; // the rows, as they stand between the markers
        bool inLines;
    };
    const std::string asSaved = saved.substr(rows, end - rows);
    auto with = [&](const std::string& row) { return asSaved + row + "\r\r\n"; };
    // Rows of three programs in turn, more of each than fit in one chunk of the lines.
    std::string many;
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        many += "1\t1\t" + std::to_string(i % 3) + "\thwp.exe\tC:\\HNC" + n + "\r\r\n0\t0\t1\tw.exe\tC:\\O" + n +
                "\r\r\n" + (i % 2 ? "1\t4\t2\t-\t/S" + n + "\r\r\n" : "");
    }
    const std::vector<SCase> cases = {
        {"as saved", asSaved, true},
        {"CP949 text and bytes no character has", with(Utf8ToCp949("1\t1\t0\thwp.exe\tC:\\한글\\") + "\x80\xFF\x81"), true},
        {"a lead byte before a tab", with("1\t1\t2\thwp\x81\tC:\\HNC"), true},
        {"paths longer than the block the writer gathers lines in",
         with("1\t1\t0\thwp.exe\tC:\\" + std::string(1536 << 10, 'p')) + "1\t1\t007\thwp.exe\tC:\\" +
             std::string(1100 << 10, 'q') + "\r\r\n",
         true},
        {"lines that end in LF", "1\t1\t0\thwp.exe\tC:\\HNC\n0\t0\t1\twinword.exe\tC:\\Office\n", true},
        {"lines that end in one CR or three", asSaved + "1\t1\t0\thwp.exe\tC:\\HNC\r\n0\t0\t1\tw.exe\tC:\\O\r\r\r\n", true},
        {"no rows", "", true},
        {"many rows of a program, between rows of others", asSaved + many, true},
        {"STATUS and LIST_ID that lead to no program",
         with("4\t0\t0\tx.exe\tC:\\X") + "1\t01\t0\tx.exe\tC:\\X\r\r\n1\t5\t0\tx.exe\tC:\\X\r\r\n1\t-1\t0\tx.exe\tC:\\X\r\r\n"
             "10\t0\t0\tx.exe\tC:\\X\r\r\n1\t99999999999\t0\tx.exe\tC:\\X\r\r\n",
         true},
        {"PCs that are no number or not written as one",
         with("1\t0\t007\tx.exe\tC:\\X") + "1\t0\tPC\tx.exe\tC:\\X\r\r\n1\t0\t4294967297\tx.exe\tC:\\X\r\r\n"
             "1\t0\t1:\tx.exe\tC:\\X\r\r\n1\t0\t/1\tx.exe\tC:\\X\r\r\n1\t0\t12345678\tx.exe\tC:\\X\r\r\n"
             "1\t0\t123456789\tx.exe\tC:\\X\r\r\n1\t1:\t2\tx.exe\tC:\\X\r\r\n1\t/1\t2\tx.exe\tC:\\X\r\r\n",
         true},
        {"an empty cell", with("1\t1\t0\t\tC:\\HNC"), false},
        {"a trailing tab", with("1\t1\t0\thwp.exe\tC:\\HNC\t"), false},
        {"six cells", with("1\t1\t0\thwp.exe\tC:\\HNC\tN"), false},
        {"four cells", with("1\t1\t0\tC:\\HNC"), false},
        {"a CR inside a cell", with("1\t1\t0\thwp.exe\tC:\\H\rNC"), false},
        {"a CR inside a first cell", with("1\t1\r\t0\thwp.exe\tC:\\HNC"), false},
        {"a CR before the last tab", with("1\t1\t0\thwp.exe\r\tC:\\HNC"), false},
        {"a marker of another section among the rows", with("#SWLIST_END"), false},
        {"a second start marker, which counts", "1\t0\t0\tstray.exe\tC:\\S\r\r\n#PCHISTORY_START\r\r\n" + asSaved, true},
        {"a second end marker, which counts", with("#PCHISTORY_END") + "1\t1\t0\tlate.exe\tC:\\L\r\r\n", false},
    };
    // Every program, and some of them in an order of their own.
    const std::vector<std::vector<SProgramRow>> choices = {CResultMaker::ListRows(m_tls), {{8, "2"}, {5, "1"}, {1, "0"}}};
    // Rows enough before the case's own for the file to be looked at where it lies (a small one is read
    // into memory).
    std::string ahead;
    for (int i = 0; ahead.size() < (size_t{3} << 19); ++i) ahead += "0\t0\t1\tw.exe\tC:\\Office\\" + std::to_string(i) + "\r\r\n";
    CaptureLog log;
    for (const SCase& c : cases) {
        for (int variant = 0; variant < 3; ++variant) {
            const bool atEnd = variant != 1, large = variant == 2;
            std::string bytes = saved.substr(0, rows) + (large ? ahead : "") + c.history + saved.substr(end);
            // The last line of the file without its line end.
            if (!atEnd) bytes.resize(bytes.size() - 3);
            const std::string tlsPath = dir.Write("c.tls", bytes);
            for (const std::vector<SProgramRow>& chosen : choices) {
                const std::string what = std::string(c.what) + (atEnd ? "" : ", no last line end") +
                                         (large ? ", large" : "") + ", " + std::to_string(chosen.size()) + " programs";
                log.Clear();
                CTlsFile fullTls;
                ASSERT_TRUE(fullTls.Load(tlsPath)) << what;
                CRstFile full;
                const int fullMade = CResultMaker::Make(fullTls, chosen, full, {}, CResultMaker::EHistoryTexts::kMove);
                ASSERT_TRUE(full.Save(dir / "full.rst")) << what;
                const std::vector<std::string> fullLog = log.Lines();

                log.Clear();
                CTlsFile linesTls;
                ASSERT_TRUE(linesTls.LoadLeavingHistory(tlsPath)) << what;
                EXPECT_EQ(linesTls.HistoryLines() != nullptr, c.inLines) << what;
                EXPECT_EQ(linesTls.GetHistoryTable()->GetCount() == 0, c.inLines) << what;
                CRstFile made;
                EXPECT_EQ(CResultMaker::Make(linesTls, chosen, made, {}, CResultMaker::EHistoryTexts::kMove), fullMade)
                    << what;
                EXPECT_EQ(Rows(made.GetSwTable()), Rows(full.GetSwTable())) << what;
                ASSERT_TRUE(made.Save(dir / "made.rst")) << what;
                EXPECT_EQ(made.SavedHistoryRows(), full.SavedHistoryRows()) << what;
                EXPECT_EQ(ReadFileBytes(dir / "made.rst"), ReadFileBytes(dir / "full.rst")) << what;
                EXPECT_EQ(log.Lines(), fullLog) << what;
            }
        }
    }
}

// The history left in a collection's lines is looked at where it lies in the file. A collection cut
// short meanwhile, before the result is saved, gives no result at all, never one with rows of zeros.
TEST_F(ResultMakerTest, ACollectionCutShortBeforeTheSaveGivesNoResult) {
    TempDir dir;
    // Rows enough for the history to be looked at where it lies (it is read into memory when small).
    for (int i = 0; i < 60000; ++i) {
        ASSERT_GE(m_tls.GetHistoryTable()->AddRowText("1\t2\t1\tb.exe\tC:\\B\\" + std::to_string(i), "\t"), 0);
    }
    ASSERT_TRUE(m_tls.Save(dir / "big.tls"));
    CTlsFile tls;
    ASSERT_TRUE(tls.LoadLeavingHistory(dir / "big.tls"));
    ASSERT_NE(tls.HistoryLines(), nullptr);
    CRstFile made;
    ASSERT_EQ(CResultMaker::Make(tls, CResultMaker::ListRows(tls), made, {}, CResultMaker::EHistoryTexts::kMove), 9);
    const size_t history = ReadFileBytes(dir / "big.tls").find("#PCHISTORY_START");
    ASSERT_EQ(truncate((dir / "big.tls").c_str(), static_cast<off_t>(history)), 0);
    CaptureLog log;
    EXPECT_FALSE(made.Save(dir / "made.rst"));
    EXPECT_FALSE(FileExists(dir / "made.rst"));
}

} // namespace
