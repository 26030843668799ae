// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "collect/CFirstRowIndex.h"
#include "core/CMultiTable.h"

namespace {

// The index holds only hashes and row numbers and reads keys from the list itself, so the rows it names
// must be checked against the key: a list changed in place has to give what a scan from the top gives.
TEST(FirstRowIndex, AnswersTheFirstRowOfAKeyAndFollowsRowsAddedChangedOrRemoved) {
    CMultiTable list;
    list.SetColumns("A\tB\tN", "\t");
    CFirstRowIndex index({0, 1});
    std::string key;
    auto find = [&](std::string_view a, std::string_view b) {
        CFirstRowIndex::MakeKey(key, {a, b});
        return index.Find(list, key);
    };
    EXPECT_EQ(find("x", "y"), -1);
    for (const char* row : {"x\ty\t0", "x\tz\t1", "x\ty\t2", "xy\tz\t3", "x\tyz\t4"}) list.AddRowText(row, "\t");
    EXPECT_EQ(find("x", "y"), 0);
    EXPECT_EQ(find("x", "z"), 1);
    EXPECT_EQ(find("xy", "z"), 3);  // the separator keeps "xy|z" and "x|yz" apart
    EXPECT_EQ(find("x", "yz"), 4);
    EXPECT_EQ(find("x", "-"), -1);

    // Row 0 no longer holds the key: the next row that does is the first one now.
    (*list.GetRow(0))[1] = "w";
    EXPECT_EQ(find("x", "y"), 2);
    EXPECT_EQ(find("x", "w"), 0);
    // A row changed to a key nobody had before is found once the stale entry is noticed.
    (*list.GetRow(1))[1] = "v";
    EXPECT_EQ(find("x", "z"), -1);
    EXPECT_EQ(find("x", "v"), 1);

    // Rows added after a question; a list that shrank is indexed anew.
    list.AddRowText("q\tq\t5", "\t");
    EXPECT_EQ(find("q", "q"), 5);
    list.DeleteRow(5);
    list.DeleteRow(0);
    EXPECT_EQ(find("q", "q"), -1);
    EXPECT_EQ(find("x", "v"), 0);
    EXPECT_EQ(find("x", "y"), 1);
    EXPECT_EQ(find("xy", "z"), 2);
}

// Many keys, so that the table grows several times, each asked for after every row was added.
TEST(FirstRowIndex, KeepsTheFirstRowOfEveryKeyThroughGrowth) {
    CMultiTable list;
    list.SetColumns("A\tN", "\t");
    CFirstRowIndex index({0});
    for (int i = 0; i < 3000; ++i) list.AddRowText(std::to_string(i % 1000) + "\t" + std::to_string(i), "\t");
    std::string key;
    for (int k = 0; k < 1000; ++k) {
        CFirstRowIndex::MakeKey(key, {std::to_string(k)});
        EXPECT_EQ(index.Find(list, key), k);
    }
    CFirstRowIndex::MakeKey(key, {"1000"});
    EXPECT_EQ(index.Find(list, key), -1);
}

}  // namespace
