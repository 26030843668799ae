// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/CCell.h"
#include "core/CDataTable.h"

namespace {

// Texts around the inline limit (15 bytes), with zero bytes, invalid UTF-8 and every byte value.
std::vector<std::string> Samples() {
    std::vector<std::string> texts = {"",
                                      "-",
                                      "a",
                                      std::string(1, '\0'),
                                      std::string("a\0b", 3),
                                      "\xff\xfe\x80",
                                      "한글",
                                      std::string(200000, 'x')};
    for (size_t n : {14, 15, 16, 17, 31, 32, 33}) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += static_cast<char>(i * 37 + n);
        texts.push_back(text);
        texts.push_back(std::string(n, '\0'));
    }
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    texts.push_back(all);
    return texts;
}

// Everything a cell answers about itself must agree with the text it was made from.
void ExpectHolds(const CCell& cell, const std::string& text) {
    ASSERT_EQ(cell.size(), text.size());
    EXPECT_EQ(cell.empty(), text.empty());
    EXPECT_EQ(std::string(cell.data(), cell.size()), text);
    EXPECT_EQ(cell.c_str()[text.size()], '\0') << "no zero byte after " << text.size() << " bytes";
    EXPECT_EQ(cell.IsOnHeap(), text.size() > CCell::kInlineMax);
    EXPECT_EQ(std::string_view(cell), text);
    EXPECT_EQ(static_cast<std::string>(cell), text);
    EXPECT_TRUE(cell == text);
    EXPECT_EQ(std::hash<CCell>{}(cell), std::hash<std::string>{}(text));
}

}  // namespace

TEST(Cell, HoldsAnyBytesAcrossTheInlineLimitThroughCopyMoveAndAssignment) {
    for (const std::string& text : Samples()) {
        SCOPED_TRACE(text.size());
        CCell made(text);
        ExpectHolds(made, text);
        ExpectHolds(CCell(std::string_view(text)), text);

        CCell copy(made);
        ExpectHolds(copy, text);
        ExpectHolds(made, text);

        CCell moved(std::move(copy));
        ExpectHolds(moved, text);
        ExpectHolds(copy, "");  // NOLINT(bugprone-use-after-move): a moved-from cell is empty

        // Assignment over every other size, in both directions between inline and heap.
        for (const std::string& other : {std::string("short"), std::string(40, 'L'), std::string()}) {
            CCell target(other);
            target = made;
            ExpectHolds(target, text);
            CCell moveTarget(other);
            moveTarget = CCell(text);
            ExpectHolds(moveTarget, text);
            CCell fromText(other);
            fromText = text;
            ExpectHolds(fromText, text);
        }

        CCell& self = made;
        made = self;
        ExpectHolds(made, text);
        made = std::move(self);
        ExpectHolds(made, text);
        // A piece of the cell's own bytes assigned back to it.
        made.assign(made.view().substr(made.size() / 2));
        ExpectHolds(made, text.substr(text.size() / 2));
    }
}

TEST(Cell, ComparesAndOrdersLikeItsBytes) {
    const std::vector<std::string> texts = Samples();
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const CCell ca(a), cb(b);
            EXPECT_EQ(ca == cb, a == b);
            EXPECT_EQ(ca < cb, a < b) << a.size() << " " << b.size();
            EXPECT_EQ(ca < b, a < b);
            EXPECT_EQ(a < cb, a < b);
            EXPECT_EQ(ca != b, a != b);
        }
    }
    const CCell cell("abc");
    EXPECT_TRUE(cell == "abc");
    EXPECT_TRUE("abc" == cell);
    EXPECT_TRUE(cell != "abcd");
    EXPECT_TRUE(cell < "abd");
    EXPECT_EQ(cell + "d", "abcd");
    EXPECT_EQ("z" + cell, "zabc");
    EXPECT_EQ(std::string("<") + cell + '>', "<abc>");
    EXPECT_EQ(cell + cell, "abcabc");

    // As keys of the ordered and the hashed containers.
    std::map<CCell, int> ordered;
    std::unordered_set<CCell> hashed;
    for (const std::string& text : texts) {
        ordered[text] = 1;
        hashed.insert(text);
    }
    EXPECT_EQ(ordered.size(), texts.size());
    EXPECT_EQ(hashed.size(), texts.size());
    EXPECT_EQ(hashed.count(CCell(std::string(1, '\0'))), 1u);
    EXPECT_EQ(hashed.count(CCell("")), 1u);
}

// Cells made in a bulk scope share blocks; each must outlive the table it was made for, however it was
// moved, copied, assigned over or released (here on another thread, in scattered order), and the
// scope must not leak into what is made after it.
TEST(Cell, TextsMadeInABulkScopeStayValidWhereverTheCellsGo) {
    const std::vector<std::string> texts = Samples();
    auto loaded = std::make_unique<std::vector<CCell>>();
    {
        // Enough long texts for many blocks, with pieces too large for a block among them, made in
        // both streams and after a nested scope closed.
        const CCellBulkScope bulk;
        for (int round = 0; round < 400; ++round) {
            const CCellBulkScope nested(round % 3 == 0 ? CCellBulkScope::kCollecting : CCellBulkScope::kReading);
            for (const std::string& text : texts) loaded->emplace_back(text);
        }
        for (const std::string& text : texts) loaded->emplace_back(text);
    }
    std::vector<CCell> kept;
    for (size_t i = 0; i < loaded->size(); i += 7) kept.push_back(std::move((*loaded)[i]));
    std::vector<CCell> copied(loaded->begin(), loaded->begin() + static_cast<long>(texts.size()));
    for (size_t i = 1; i < loaded->size(); i += 3) (*loaded)[i] = "replaced by a text longer than fifteen";
    std::thread([&loaded] { loaded.reset(); }).join();

    for (size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE(k);
        ExpectHolds(kept[k], texts[(k * 7) % texts.size()]);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i % 7 != 0) ExpectHolds(copied[i], texts[i]);
    }
    for (const std::string& text : texts) ExpectHolds(CCell(text), text);
}

// Rows made in a bulk scope lie in its blocks beside their texts: they must stay valid however they are
// moved, copied, swapped with rows made outside, grown into new arrays or released (on another thread).
// Rows too wide for a block, and one of megabytes, take memory of their own.
TEST(Cell, RowsMadeInABulkScopeStayValidWhereverTheyGo) {
    std::vector<std::string> texts = Samples();
    std::erase_if(texts, [](const std::string& text) { return text.size() > 1000; });
    auto expected = [&texts](size_t row) {
        std::vector<std::string> cells;
        for (size_t i = 0; i < row % 90; ++i) cells.push_back(texts[(row + i) % texts.size()]);
        return cells;
    };
    auto holds = [](const CStringArray& row, const std::vector<std::string>& cells) {
        EXPECT_EQ(std::vector<std::string>(row.begin(), row.end()), cells);
    };
    // Enough rows for a few blocks.
    constexpr size_t kRows = 3000;
    auto loaded = std::make_unique<std::vector<CStringArray>>();
    CStringArray wide;
    {
        const CCellBulkScope bulk;
        for (size_t r = 0; r < kRows; ++r) {
            CStringArray row;
            row.reserve(r % 90);
            for (const std::string& cell : expected(r)) row.emplace_back(cell);
            loaded->push_back(std::move(row));
        }
        wide.assign(300000, CCell("a text longer than fifteen bytes"));
    }
    const std::vector<std::string> other = expected(7);
    CStringArray madeOutside(other.begin(), other.end());
    std::vector<CStringArray> copied(loaded->begin(), loaded->begin() + 100);
    std::vector<CStringArray> kept, grown;
    for (size_t r = 0; r < kRows; r += 5) kept.push_back(std::move((*loaded)[r]));
    for (size_t r = 2; r < kRows; r += 50) {
        (*loaded)[r].emplace_back("grown past the reserved width");
        grown.push_back(std::move((*loaded)[r]));
    }
    (*loaded)[3].swap(madeOutside);
    std::thread([&loaded] { loaded.reset(); }).join();

    for (size_t k = 0; k < kept.size(); ++k) holds(kept[k], expected(k * 5));
    for (size_t c = 0; c < copied.size(); ++c) holds(copied[c], expected(c));
    for (size_t g = 0; g < grown.size(); ++g) {
        std::vector<std::string> cells = expected(2 + g * 50);
        cells.push_back("grown past the reserved width");
        holds(grown[g], cells);
    }
    holds(madeOutside, expected(3));
    ASSERT_EQ(wide.size(), 300000u);
    ExpectHolds(wide.back(), "a text longer than fifteen bytes");
}
