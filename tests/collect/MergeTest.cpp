// SPDX-License-Identifier: Apache-2.0
// Merging IPT files into a TLS object: counts, history, keys, the other platform's files, failures and
// the vendor order.
#include <gtest/gtest.h>

#include "IptFixture.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "refdata/CPackageFile.h"
#include "support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Each Add writes the fixture to a new file (pc1.ipt, pc2.ipt and so on) in the temporary folder
// and merges it into the shared m_tls.
class Merge : public testing::Test {
protected:
    std::string Write(const std::string& name, const SIptFixture& ipt) {
        return m_dir.Write(name, ipt.Bytes());
    }
    int Add(const SIptFixture& ipt) {
        return m_tls.AddIPT(Write("pc" + std::to_string(++m_files) + ".ipt", ipt));
    }
    // The PC name becomes the user row's second cell; only the three lists vary between calls.
    static SIptFixture Pc(const std::string& name, Lines sw, Lines key = {}, Lines add = {}) {
        SIptFixture ipt;
        ipt.user = "본사\t" + name + "\t사용자\tIntel\tWindows XP\t0\t-";
        ipt.sw = std::move(sw);
        ipt.key = std::move(key);
        ipt.add = std::move(add);
        return ipt;
    }

    TempDir m_dir;
    CTlsFile m_tls;
    int m_files = 0;
};

}  // namespace

// The second PC's company differs, but the entry keeps the first PC's cells and goes to a count of
// 2. Both history rows point at list row 0, with users 0 and 1 and each PC's own path.
TEST_F(Merge, SameProductOnTwoPcsIsOneEntryCountedTwiceWithOneHistoryRowEach) {
    ASSERT_EQ(Add(Pc("A", {SwRow("12", "한글과컴퓨터", "한글 2007", "100000", "hwp.exe", "C:\\HNC")})), 1);
    // A later PC with other maker text but equal key cells only raises the count.
    ASSERT_EQ(Add(Pc("B", {SwRow("12", "HNC", "한글 2007", "100000", "hwp.exe", "D:\\HNC", "Other Co")})), 1);
    EXPECT_EQ(Rows(m_tls, "#SWLIST"),
              Lines{"12\t1\t한글과컴퓨터\t한글 2007\t1\tapp.exe\t한글과컴퓨터\t한글 2007\t100000\t2"});
    EXPECT_EQ(Rows(m_tls, "#PCHISTORY"), (Lines{"1\t0\t0\thwp.exe\tC:\\HNC", "1\t0\t1\thwp.exe\tD:\\HNC"}));
    EXPECT_EQ(Rows(m_tls, "#USERINFO"), (Lines{"본사\tA\t사용자\tIntel\tWindows XP\t0\t-",
                                               "본사\tB\t사용자\tIntel\tWindows XP\t0\t-"}));
}

// Each case uses a fresh TLS object and overwrites a.ipt and b.ipt. Every file holds one software
// row, so history always ends with two rows.
TEST_F(Merge, KeysDecideWhichRowsCountTogether) {
    struct Case {
        const char* name;
        std::string first, second;
        int entries;
    } cases[] = {
        {"checklist product, other price", SwRow("12", "X", "P", "100"), SwRow("12", "X", "P", "200"), 2},
        {"checklist product, other edition name", SwRow("12", "X", "P", "100"),
         SwRow("12", "X", "P Pro", "100"), 2},
        {"checklist product, other maker", SwRow("12", "X", "P", "100"), SwRow("12", "Y", "P", "100"), 1},
        {"operating system, all equal", SwRow("0", "Microsoft", "XP", "9"),
         SwRow("0", "Microsoft", "XP", "9"), 1},
        {"operating system, other price", SwRow("0", "Microsoft", "XP", "9"),
         SwRow("0", "Microsoft", "XP", "8"), 2},
        {"operating system, other maker", SwRow("0", "Microsoft", "XP", "9"), SwRow("0", "MS", "XP", "9"), 2},
        {"id as text: 012 is not 12", SwRow("12", "X", "P", "1"), SwRow("012", "X", "P", "1"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTlsFile tls;
        tls.AddIPT(m_dir.Write("a.ipt", Pc("A", {c.first}).Bytes()));
        tls.AddIPT(m_dir.Write("b.ipt", Pc("B", {c.second}).Bytes()));
        EXPECT_EQ(tls.GetSwTable()->GetCount(), c.entries);
        EXPECT_EQ(tls.GetHistoryTable()->GetCount(), 2);
    }
}

// The path and executable are not part of the key. B's first key row therefore counts with A's (2,
// 0, 1), version "8" is a new row (2, 1, 1), and the added row counts with A's (3, 0, 1).
TEST_F(Merge, KeyAndAddedListsCountByAllFourCells) {
    Add(Pc("A", {}, {NamedRow("Vim", "gvim", "7", "gvim.exe", "gvim.exe", "C:\\Vim")},
           {NamedRow("Tool", "T", "1", "t.exe")}));
    Add(Pc("B", {},
           {NamedRow("Vim", "gvim", "7", "gvim.exe", "gvim.exe", "D:\\Vim"),
            NamedRow("Vim", "gvim", "8", "gvim.exe")},
           {NamedRow("Tool", "T", "1", "t.exe")}));
    EXPECT_EQ(Rows(m_tls, "#KEYLIST"), (Lines{"Vim\tgvim\t7\tgvim.exe\t2", "Vim\tgvim\t8\tgvim.exe\t1"}));
    EXPECT_EQ(Rows(m_tls, "#ADDLIST"), Lines{"Tool\tT\t1\tt.exe\t2"});
    EXPECT_EQ(Rows(m_tls, "#PCHISTORY"), (Lines{"2\t0\t0\tgvim.exe\tC:\\Vim", "3\t0\t0\ttool.exe\tC:\\Tools",
                                                "2\t0\t1\tgvim.exe\tD:\\Vim", "2\t1\t1\ttool.exe\tC:\\Tools",
                                                "3\t0\t1\ttool.exe\tC:\\Tools"}));
}

// Package "900" has suit "12;" and one edition "-" at price 5. The ordinary PC's id-12 row forms
// it as "Suite", since "-" adds no edition name. The other platform's two rows stay separate
// entries 0 and 1, kept apart by maker.
TEST_F(Merge, OtherPlatformFilesKeepApartUseTheMakerAndCarryNoLists) {
    CPackageFile package;
    AddPackage(package, "900", "Maker", "Suite", "12;", {"-\t5\t12;"});
    m_tls.SetPackageFile(&package);

    SIptFixture mac = Pc("MAC", {SwRow("12", "X", "P", "100"), SwRow("12", "Y", "P", "100")},
                         {NamedRow("K", "K", "1", "k")}, {NamedRow("A", "A", "1", "a")});
    mac.version = "6";
    ASSERT_EQ(Add(mac), 1);
    ASSERT_EQ(Add(Pc("PC", {SwRow("12", "X", "P", "100")})), 1);

    // The ordinary PC's row forms the package; the other platform's rows stay products of their own,
    // told apart by maker, and its key and added lists are ignored.
    EXPECT_EQ(Rows(m_tls, "#SWLIST"),
              (Lines{"12\t2\tX\tP\t1\tapp.exe\tX\tP\t100\t1", "12\t2\tY\tP\t1\tapp.exe\tY\tP\t100\t1"}));
    EXPECT_EQ(Rows(m_tls, "#PACKAGE"), Lines{"900\tMaker\tSuite\t5\t1"});
    EXPECT_TRUE(Rows(m_tls, "#KEYLIST").empty());
    EXPECT_TRUE(Rows(m_tls, "#ADDLIST").empty());
    EXPECT_EQ(m_tls.GetUserTable()->GetCount(), 2);
    EXPECT_EQ(Rows(m_tls, "#PCHISTORY"),
              (Lines{"1\t0\t0\tapp.exe\tC:\\Program Files\\App", "1\t1\t0\tapp.exe\tC:\\Program Files\\App",
                     "0\t0\t1\tapp.exe\tC:\\Program Files\\App"}));
}

TEST_F(Merge, FilesThatCannotBeMergedLeaveTheTlsAsItWas) {
    CaptureLog log;
    ASSERT_EQ(Add(Pc("A", {SwRow("12", "X", "P", "1")})), 1);
    const Lines before = DumpTables(m_tls);

    SIptFixture noUser = Pc("B", {SwRow("12", "X", "P", "1")});
    noUser.user.clear();
    std::string damaged = Pc("C", {SwRow("12", "X", "P", "1")}).Bytes();
    // Fourteen characters remove the whole "#KEYLIST_START" marker.
    damaged.erase(damaged.find("#KEYLIST_START"), 14);
    std::string halfWritten = Pc("D", {SwRow("12", "X", "P", "1")}).Bytes();
    // The file is cut three bytes into "#SWLIST_END", as a file whose writing stopped part-way.
    halfWritten.resize(halfWritten.find("#SWLIST_END") + 3);

    struct Case {
        const char* name;
        std::string path;
        const char* logged;
    } cases[] = {
        {"missing", m_dir / "none.ipt", "IPT FILE OPEN FAIL : "},
        {"empty", m_dir.Write("empty.ipt", ""), "IPT DAMAGED"},
        {"damaged", m_dir.Write("damaged.ipt", damaged), "IPT DAMAGED"},
        {"half written", m_dir.Write("half.ipt", halfWritten), "IPT DAMAGED"},
        {"a folder", m_dir.Path(), "IPT FILE OPEN FAIL : "},
    };
    // Every case must return 0, log its cause followed by the AddIPT failure line, and leave every
    // table as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        EXPECT_EQ(m_tls.AddIPT(c.path), 0);
        EXPECT_TRUE(log.HasPrefix(c.logged));
        EXPECT_TRUE(log.Has("AddIPT FAIL : " + c.path));
        EXPECT_EQ(DumpTables(m_tls), before);
    }

    // An empty user row: only the table's own line is written, and nothing is counted.
    log.Clear();
    // The file loads, but the empty user row cannot be added. AddIPT returns 0 before touching any
    // list, and only the table's own message is logged.
    EXPECT_EQ(Add(noUser), 0);
    EXPECT_EQ(log.Lines(), Lines{"MULTI TABLE ADD FALSE : "});
    EXPECT_EQ(DumpTables(m_tls), before);

    // The next good file still merges.
    EXPECT_EQ(Add(Pc("E", {SwRow("12", "X", "P", "1")})), 1);
    // PC E's row meets PC A's entry and raises its count to 2, which shows the failed files left
    // no trace.
    EXPECT_EQ(m_tls.GetSwTable()->GetCell(0, "COUNT"), "2");
}

// The three-cell software row and the three-cell key row are each logged and skipped. Both full
// software rows still become entries.
TEST_F(Merge, RowsOfTheWrongWidthAreSkippedAndTheRestMerges) {
    CaptureLog log;
    SIptFixture ipt =
        Pc("A", {SwRow("12", "X", "P", "1"), "12\tX\tP", SwRow("13", "X", "Q", "1")}, {"K\tK\tK"});
    ASSERT_EQ(Add(ipt), 1);
    EXPECT_EQ(m_tls.GetSwTable()->GetCount(), 2);
    EXPECT_EQ(m_tls.GetKeyTable()->GetCount(), 0);
    EXPECT_TRUE(log.Has("IPT SWLIST INSERT FALE : 12\tX\tP"));
    EXPECT_TRUE(log.Has("IPT KEYLIST INSERT FALE : K\tK\tK"));
}

TEST_F(Merge, LinesEndingInCrLfOrLfMergeAlike) {
    SIptFixture ipt = Pc("A", {SwRow("12", "한글과컴퓨터", "한글", "1")});
    for (const char* lineEnd : {"\r\n", "\n"}) {
        CTlsFile tls;
        // Both line ends must give the same entry as the default CR CR LF file.
        ASSERT_EQ(tls.AddIPT(m_dir.Write("x.ipt", ipt.Bytes(lineEnd))), 1);
        EXPECT_EQ(Rows(tls, "#SWLIST"),
                  Lines{"12\t1\t한글과컴퓨터\t한글\t1\tapp.exe\t한글과컴퓨터\t한글\t1\t1"});
    }
}

// The counts "many" and "-" are not numbers, so after one more occurrence they read "0". A user
// row is added beforehand so that PC A becomes user 1.
TEST_F(Merge, NonDigitCountRestartsAtZero) {
    m_tls.GetSwTable()->AddRowText("12\t1\tX\tP\t1\tp.exe\tX\tP\t1\tmany", "\t");
    m_tls.GetKeyTable()->AddRowText("K\tK\t1\tk.exe\t-", "\t");
    m_tls.GetUserTable()->AddRowText("-\t-\t-\t-\t-\t-\t-", "\t");
    ASSERT_EQ(Add(Pc("A", {SwRow("12", "X", "P", "1")}, {NamedRow("K", "K", "1", "k.exe")})), 1);
    EXPECT_EQ(m_tls.GetSwTable()->GetCell(0, "COUNT"), "0");
    EXPECT_EQ(m_tls.GetKeyTable()->GetCell(0, "COUNT"), "0");
    EXPECT_EQ(m_tls.GetHistoryTable()->GetCell(0, "USERINFO_ID"), "1");
}

TEST_F(Merge, VendorOrderMovesVendorsFrontAndRenumbersOnlyProductHistory) {
    // Rows A, B1, C, B2 where B1 and B2 belong to the first vendor, written in capitals.
    Add(Pc("P1",
           {SwRow("1", "Acme", "A", "1"), SwRow("2", "MICROSOFT", "B1", "1"), SwRow("3", "Crafty", "C", "1"),
            SwRow("4", "MICROSOFT", "B2", "1")},
           {NamedRow("K", "K", "1", "k")}));
    Add(Pc("P2", {SwRow("4", "MICROSOFT", "B2", "1"), SwRow("1", "Acme", "A", "1")}));
    // Ids written with leading zeros: B2's is rewritten when B2 moves, C's stays as it was.
    m_tls.GetHistoryTable()->AddRowText("1\t003\t0\tz.exe\tZ", "\t");
    m_tls.GetHistoryTable()->AddRowText("1\t002\t0\tz.exe\tZ", "\t");
    m_tls.GetHistoryTable()->AddRowText("1\tx\t0\tz.exe\tZ", "\t");

    m_tls.OrderByVendor();
    Lines products;
    for (int r = 0; r < m_tls.GetSwTable()->GetCount(); ++r)
        products.push_back(m_tls.GetSwTable()->GetCell(r, "DISP_PRODUCT"));
    EXPECT_EQ(products, (Lines{"B1", "B2", "C", "A"}));

    Lines listIds;
    for (int r = 0; r < m_tls.GetHistoryTable()->GetCount(); ++r) {
        listIds.push_back(m_tls.GetHistoryTable()->GetCell(r, "STATUS") + ":" +
                          m_tls.GetHistoryTable()->GetCell(r, "LIST_ID"));
    }
    // A (was 0) is now 3, B1 (1) is 0, C (2) stays 2, B2 (3) is 1; the key-list row keeps its id.
    EXPECT_EQ(listIds, (Lines{"1:3", "1:0", "1:2", "1:1", "2:0", "1:1", "1:3", "1:1", "1:002", "1:x"}));

    // Once ordered, ordering again changes nothing.
    const Lines ordered = DumpTables(m_tls);
    m_tls.OrderByVendor();
    EXPECT_EQ(DumpTables(m_tls), ordered);

    // Merging after the reorder still finds the moved entries.
    Add(Pc("P3", {SwRow("1", "Acme", "A", "1")}));
    // Entry A is now row 3 and has been counted on P1, P2 and P3. Its new history row points at
    // list row 3 with user 2.
    EXPECT_EQ(m_tls.GetSwTable()->GetCell(3, "COUNT"), "3");
    EXPECT_EQ(m_tls.GetHistoryTable()->JoinRow(m_tls.GetHistoryTable()->GetCount() - 1),
              "1\t3\t2\tapp.exe\tC:\\Program Files\\App");
}

TEST_F(Merge, KoreanVendorsAreVendorsToo) {
    Add(Pc("P1", {SwRow("1", "Acme", "A", "1"), SwRow("2", "안철수연구소", "V3", "1"),
                  SwRow("3", "adobe", "R", "1")}));
    // The Korean maker matches exactly and "adobe" matches without regard to case. The row order
    // goes from A, V3, R to V3, A, R and then to V3, R, A.
    m_tls.OrderByVendor();
    EXPECT_EQ(m_tls.GetSwTable()->GetCell(0, "DISP_PRODUCT"), "V3");
    EXPECT_EQ(m_tls.GetSwTable()->GetCell(1, "DISP_PRODUCT"), "R");
    EXPECT_EQ(m_tls.GetSwTable()->GetCell(2, "DISP_PRODUCT"), "A");
}
