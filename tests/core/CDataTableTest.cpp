// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "support/CaptureLog.h"

namespace {

void InitList(CMultiTable& table) {
    table.SetName("#SWLIST");
    table.SetColumns("COMPANY\tPRODUCT\tVERSION", "\t");
}

} // namespace

TEST(MultiTable, AddRowTextAppliesTheDashRuleAndRejectsWrongWidths) {
    CaptureLog log;
    CMultiTable table;
    InitList(table);
    EXPECT_EQ(table.AddRowText("Acme\t\t3", "\t"), 0);
    EXPECT_EQ(table.GetCell(0, "PRODUCT"), "-");
    EXPECT_EQ(table.AddRowText("\tPaint\t1", "\t"), 1);
    EXPECT_EQ(table.GetCell(1, "COMPANY"), "-");

    // A trailing tab gives no final piece: two values and a tab are two pieces.
    struct {
        const char* text;
    } rejected[] = {{"Acme\tPaint\t"}, {""}, {"a\tb\tc\td"}, {"only"}};
    for (const auto& c : rejected) {
        log.Clear();
        EXPECT_EQ(table.AddRowText(c.text, "\t"), -1) << c.text;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("MULTI TABLE ADD FALSE : ") + c.text});
    }
    EXPECT_EQ(table.GetCount(), 2);
}

// A table that keeps its rows as text answers, refuses and logs exactly as one that keeps cells, before
// and after its cells are made.
TEST(MultiTable, RowsKeptAsTextAnswerAsCellsDo) {
    CaptureLog log;
    CMultiTable cells, text;
    InitList(cells);
    InitList(text);
    text.KeepRowsAsText();
    const char* rows[] = {"Acme\tPaint\t3", "Acme\t\t3",   "\tPaint\t1", "Acme\tPaint\t", "Acme\tPaint\t\t",
                          "",               "a\tb\tc\td", "only",       "한빛\t워드\t2024", "x\ty\tz"};
    for (const char* row : rows) {
        log.Clear();
        const int asCells = cells.AddRowText(row, "\t");
        const std::vector<std::string> logged = log.Lines();
        log.Clear();
        EXPECT_EQ(text.AddRowText(row, "\t"), asCells) << row;
        EXPECT_EQ(log.Lines(), logged) << row;
    }
    auto expectSame = [&] {
        ASSERT_EQ(text.GetCount(), cells.GetCount());
        for (int r = 0; r < cells.GetCount(); ++r) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(text.GetText(r, c), (*cells.GetRow(r))[c].view()) << r << c;
            std::string_view joined;
            ASSERT_TRUE(text.GetRowText(r, '\t', joined));
            EXPECT_EQ(joined, cells.JoinRow(r));
        }
    };
    ASSERT_TRUE(text.HasRowsAsText());
    expectSame();
    // Deleting and swapping rows keeps them as text.
    ASSERT_TRUE(text.DeleteRow(1) && cells.DeleteRow(1));
    ASSERT_TRUE(text.SwapRows(0, 3) && cells.SwapRows(0, 3));
    expectSame();
    // Changing a cell keeps the rows as text too.
    for (CMultiTable* table : {&text, &cells}) {
        ASSERT_TRUE(table->SetText(0, 1, "Brush"));
        ASSERT_TRUE(table->SetText(2, 2, "10"));
        EXPECT_FALSE(table->SetText(0, 3, "x"));
        EXPECT_FALSE(table->SetText(table->GetCount(), 0, "x"));
    }
    expectSame();
    ASSERT_TRUE(text.HasRowsAsText());
    std::string_view unused;
    EXPECT_FALSE(text.GetRowText(0, ',', unused));
    EXPECT_FALSE(text.GetRowText(text.GetCount(), '\t', unused));
    EXPECT_EQ(text.GetText(-1, 0), "");
    EXPECT_EQ(text.GetText(0, 3), "");
    EXPECT_EQ(text.GetText(text.GetCount(), 0), "");

    // The first row asked for makes every row's cells; rows added later are cells too.
    ASSERT_NE(text.GetRow(2), nullptr);
    EXPECT_FALSE(text.HasRowsAsText());
    for (int r = 0; r < cells.GetCount(); ++r) EXPECT_EQ(*text.GetRow(r), *cells.GetRow(r));
    EXPECT_EQ(text.AddRowText("p\tq\tr", "\t"), cells.GetCount());
    EXPECT_FALSE(text.HasRowsAsText());
    EXPECT_EQ(text.GetText(cells.GetCount(), 1), "q");
    EXPECT_FALSE(text.GetRowText(0, '\t', unused));

    // Emptied, the table keeps text again; a row added as cells makes the cells of those before it.
    text.RemoveAllRows();
    EXPECT_EQ(text.AddRowText("a\tb\tc", "\t"), 0);
    EXPECT_TRUE(text.HasRowsAsText());
    EXPECT_EQ(text.AddRow(CStringArray{"d", "e", "f"}), 1);
    EXPECT_FALSE(text.HasRowsAsText());
    EXPECT_EQ(text.JoinRow(0), "a\tb\tc");
    EXPECT_EQ(text.JoinRow(1), "d\te\tf");
    // A value as long as the old one is written over it; a longer one is not cut short.
    text.RemoveAllRows();
    text.AddRowText("a\tb\tc", "\t");
    ASSERT_TRUE(text.SetText(0, 1, "x") && text.SetText(0, 2, "long"));
    ASSERT_TRUE(text.GetRowText(0, '\t', unused));
    EXPECT_EQ(unused, "a\tx\tlong");
    // A value that could not stand in a row kept as text makes the cells.
    for (const char* value : {"", "x\ty"}) {
        text.RemoveAllRows();
        text.AddRowText("a\tb\tc", "\t");
        ASSERT_TRUE(text.SetText(0, 1, value));
        EXPECT_FALSE(text.HasRowsAsText());
        EXPECT_EQ((*text.GetRow(0))[1], value);
    }
}

TEST(MultiTable, AddRowChecksTheWidthAndCopies) {
    CaptureLog log;
    CMultiTable table;
    InitList(table);
    CStringArray row = {"a", "b", "c"};
    EXPECT_EQ(table.AddRow(row), 0);
    row[0] = "changed";
    EXPECT_EQ(table.GetCell(0, "COMPANY"), "a");
    EXPECT_EQ(table.AddRow(CStringArray{"a", "b"}), -1);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"MULTI TABLE ADD FALSE : SrcArr Size Error"});
    EXPECT_EQ(table.GetCount(), 1);
}

TEST(MultiTable, RowsAreAddressedByIndexAndChangedInPlace) {
    CMultiTable table;
    InitList(table);
    table.AddRowText("a\t1\tx", "\t");
    table.AddRowText("b\t2\ty", "\t");
    table.AddRowText("c\t3\tz", "\t");
    EXPECT_EQ(table.GetRow(-1), nullptr);
    EXPECT_EQ(table.GetRow(3), nullptr);

    (*table.GetRow(1))[table.FindColumn("VERSION")] = "changed";
    EXPECT_EQ(table.GetCell(1, "VERSION"), "changed");
    EXPECT_EQ(table.JoinRow(1), "b\t2\tchanged");
    EXPECT_EQ(table.JoinRow(7), "");

    EXPECT_FALSE(table.DeleteRow(3));
    EXPECT_FALSE(table.DeleteRow(-1));
    EXPECT_TRUE(table.DeleteRow(0));
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetCell(0, "COMPANY"), "b");
}

TEST(MultiTable, SwapRowsExchangesPointersAndRefusesBadIndexes) {
    CMultiTable table;
    InitList(table);
    table.AddRowText("a\t1\tx", "\t");
    table.AddRowText("b\t2\ty", "\t");
    const CStringArray* first = table.GetRow(0);
    EXPECT_TRUE(table.SwapRows(0, 1));
    EXPECT_EQ(table.GetRow(1), first); // the row itself moved, not its cells
    EXPECT_EQ(table.GetCell(0, "COMPANY"), "b");
    EXPECT_FALSE(table.SwapRows(0, 0));
    EXPECT_FALSE(table.SwapRows(-1, 0));
    EXPECT_FALSE(table.SwapRows(0, 2));
}

// Callers keep row pointers while they append (the merge) or delete other rows (packaging): a row stays
// where it is, and the room of a deleted or rejected row is used again without disturbing the others.
TEST(MultiTable, RowPointersStayValidWhileOtherRowsComeAndGo) {
    CaptureLog log;
    CMultiTable table;
    InitList(table);
    std::vector<const CStringArray*> kept;
    for (int i = 0; i < 3000; ++i) {
        table.AddRowText(
            "maker " + std::to_string(i) + "\ta product name longer than inline\t" + std::to_string(i), "\t");
        if (i % 100 == 0) kept.push_back(table.GetRow(i));
    }
    for (int i = 2999; i >= 0; --i) {
        if (i % 100 != 0 && i % 3 == 0) table.DeleteRow(i);
    }
    EXPECT_EQ(table.AddRowText("too\tfew", "\t"), -1);
    for (int i = 0; i < 2000; ++i) table.AddRow(CStringArray{"new", "row", std::to_string(i)});
    table.SwapRows(0, table.GetCount() - 1);
    for (size_t k = 0; k < kept.size(); ++k) {
        const std::string n = std::to_string(k * 100);
        EXPECT_EQ(*kept[k], (CStringArray{"maker " + n, "a product name longer than inline", n}));
    }
    EXPECT_EQ(table.GetRow(table.GetCount() - 1), kept[0]);
    EXPECT_EQ(table.GetCount(), 3000 - 990 + 2000);
    EXPECT_EQ(table.JoinRow(1), "maker 1\ta product name longer than inline\t1");
    EXPECT_EQ(table.JoinRow(table.GetCount() - 2), "new\trow\t1998");
}

TEST(MultiTable, GetCellAnswersErrorTextsInsteadOfFailing) {
    CMultiTable table;
    InitList(table);
    table.AddRowText("a\t1\tx", "\t");
    EXPECT_EQ(table.GetCell(0, "company"), "ERROR : Out Of Bounds Index");
    EXPECT_EQ(table.FindColumn("company"), -1);
    EXPECT_EQ(table.GetCell(1, "COMPANY"), "ERROR : NULL");
    EXPECT_EQ(table.GetCell(-1, "NOPE"), "ERROR : Out Of Bounds Index");
}

TEST(MultiTable, ClearDropsRowsAndColumns) {
    CMultiTable table;
    InitList(table);
    table.AddRowText("a\t1\tx", "\t");
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_TRUE(table.GetColumns().empty());
    EXPECT_EQ(table.GetName(), "#SWLIST");
}

// Emptied for the next file: the columns stay, and the rows that come next, through either way of
// adding, a rejected one and a deleted one among them, read as in a new table.
TEST(DataTable, RemoveAllRowsKeepsTheColumnsAndRefillsLikeANewTable) {
    CaptureLog log;
    CMultiTable table;
    InitList(table);
    for (const char* text : {"a\t1\tx", "b\t2\ty", "c\t3\tz", "wrong"}) table.AddRowText(text, "\t");
    table.DeleteRow(1);
    table.RemoveAllRows();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetRow(0), nullptr);
    EXPECT_EQ(table.GetColumns().size(), 3u);

    EXPECT_EQ(table.AddRowText("d\t\tlong text beyond the inline limit", "\t"), 0);
    EXPECT_EQ(table.AddRowText("e\tf", "\t"), -1);
    EXPECT_EQ(table.AddRow(CStringArray{"g", "7", "w"}), 1);
    EXPECT_EQ(table.AddRowText("h\t8\tv", "\t"), 2);
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.JoinRow(0), "d\t-\tlong text beyond the inline limit");
    EXPECT_EQ(table.JoinRow(1), "g\t7\tw");
    EXPECT_EQ(table.JoinRow(2), "h\t8\tv");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(table.GetRow(i)->size(), 3u);

    CSingleTable single;
    single.SetColumns("A\tB", "\t");
    single.AddRowText("1\t2", "\t");
    single.RemoveAllRows();
    EXPECT_EQ(single.GetCount(), 0);
    single.AddRowText("3", "\t");
    EXPECT_EQ(single.JoinRow(0), "3\t-");
}

TEST(SingleTable, StoresOneRowTruncatedOrFilledUp) {
    CSingleTable table;
    table.SetColumns("Version", "\t");
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.JoinRow(0), "");
    EXPECT_EQ(table.GetCell(0, "Version"), "ERROR : NULL");

    EXPECT_EQ(table.AddRowText("2024\textra", "\t"), 0);
    EXPECT_EQ(table.JoinRow(0), "2024");
    EXPECT_EQ(table.GetCell(5, "Version"), "2024"); // the row index does not matter
    EXPECT_EQ(table.AddRowText("", "\t"), 0);
    EXPECT_EQ(table.GetCell(0, "Version"), "-");
    EXPECT_EQ(table.GetCount(), 1);

    CSingleTable wide;
    wide.SetColumns("A\tB\tC", "\t");
    wide.AddRow({"1"});
    EXPECT_EQ(wide.JoinRow(0), "1\t-\t-");
    EXPECT_FALSE(wide.DeleteRow(0));
    EXPECT_EQ(wide.GetCount(), 1);
}

TEST(SingleTable, WithoutColumnsTheRowStaysEmpty) {
    CSingleTable table;
    table.AddRowText("a\tb", "\t");
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetRow(0), nullptr);
}

TEST(DataTable, MarkerPositionsStartUnknown) {
    CMultiTable table;
    EXPECT_EQ(table.GetStart(), 0xFFFFFFFFu);
    EXPECT_EQ(table.GetEnd(), 0xFFFFFFFFu);
}
