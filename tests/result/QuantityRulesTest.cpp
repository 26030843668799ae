// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/CMultiTable.h"
#include "result/CQuantityRules.h"
#include "result/CRstFile.h"

using ::testing::ElementsAre;

namespace {

// Pseudo-random numbers from a fixed list, counting how many were drawn.
struct SFixedRandom {
    std::vector<unsigned> values;
    size_t drawn = 0;
    CQuantityRules::RandomSource Source() {
        return [this] { return values.empty() ? 0u : values[drawn++ % values.size()]; };
    }
};

// Program 0: a single program found 5 times with 2 licences. Program 1: a package on 3 PCs, of which
// PC 0 holds two of its members. Program 2: installed 7, genuine 3.
class QuantityRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CMultiTable* sw = m_rst.GetSwTable();
        sw->AddRowText("12\t1\t1\tM\tSingle\t1\tsingle.exe\t5\t2\t1000\t5\tN", "\t");
        sw->AddRowText("3\t0\t1\tM\tSuite\t-\t-\t3\t0\t5000\t3\tN", "\t");
        sw->AddRowText("4\t1\t1\tM\tSeven\t1\tseven.exe\t7\t3\t0\t7\tN", "\t");
        CMultiTable* history = m_rst.GetHistoryTable();
        for (int pc = 0; pc < 5; ++pc) history->AddRowText("0\t" + std::to_string(pc) + "\ts.exe\tP\tN", "\t");
        for (const char* row : {"1\t0\tword.exe\tP\tN", "1\t1\tword.exe\tP\tN", "1\t0\texcel.exe\tP\tN",
                                "1\t2\tword.exe\tP\tN"}) {
            history->AddRowText(row, "\t");
        }
    }

    std::string Cell(int program, const char* column) { return m_rst.GetSwTable()->GetCell(program, column); }
    std::vector<std::string> Marks(int first, int count) {
        std::vector<std::string> marks;
        for (int h = first; h < first + count; ++h) marks.push_back(m_rst.GetHistoryTable()->GetCell(h, "DELETE"));
        return marks;
    }

    CRstFile m_rst;
    SFixedRandom m_random{{3, 1, 4, 1, 5, 9, 2, 6}};
};

TEST_F(QuantityRulesTest, InstalledQuantityIsCheckedInOrder) {
    struct SCase {
        const char* text;
        const char* message; // empty: accepted
    };
    // 5 found, 2 owned.
    const SCase cases[] = {
        {"", "수량을 입력해 주세요."},
        {"   ", "수량을 입력해 주세요."},
        {"1", "설치수량이 정품수량 보다 작습니다."},
        {"6", "설치수량은 최대 5개 입니다."},
        {"x", "설치수량이 정품수량 보다 작습니다."}, // not a number reads as -1
        {"4", ""},
        {" 3 ", ""},
        {"5", ""},
    };
    CQuantityRules rules(m_rst, m_random.Source());
    for (const SCase& c : cases) {
        std::string before = Cell(0, "INSTALL_CNT");
        SQuantityEdit edit = rules.Apply(0, CQuantityRules::kInstalled, c.text);
        EXPECT_EQ(edit.message, c.message) << "'" << c.text << "'";
        EXPECT_EQ(edit.accepted, *c.message == '\0') << c.text;
        if (!edit.accepted) {
            EXPECT_EQ(Cell(0, "INSTALL_CNT"), before) << c.text;
        }
    }
    // Below 1 is refused once nothing is owned.
    ASSERT_TRUE(rules.Apply(0, CQuantityRules::kGenuine, "0").changed);
    EXPECT_EQ(rules.Apply(0, CQuantityRules::kInstalled, "0").message, "설치수량은 최소 1개이상 입니다.");
}

TEST_F(QuantityRulesTest, AcceptedInstalledCountMarksThatManyEntriesRemoved) {
    CQuantityRules rules(m_rst, m_random.Source());
    SQuantityEdit edit = rules.Apply(0, CQuantityRules::kInstalled, "4");
    ASSERT_TRUE(edit.changed);
    EXPECT_EQ(edit.copies, 2);
    EXPECT_EQ(edit.rate, 50);
    EXPECT_EQ(Cell(0, "INSTALL_CNT"), "4");
    std::vector<std::string> marks = Marks(0, 5);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "Y"), 1);

    ASSERT_TRUE(rules.Apply(0, CQuantityRules::kInstalled, "2").changed);
    marks = Marks(0, 5);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "Y"), 3);

    ASSERT_TRUE(rules.Apply(0, CQuantityRules::kInstalled, "005").changed);
    EXPECT_EQ(Cell(0, "INSTALL_CNT"), "5"); // stored as a plain number
    EXPECT_THAT(Marks(0, 5), ElementsAre("N", "N", "N", "N", "N"));
    EXPECT_THAT(Marks(5, 4), ElementsAre("N", "N", "N", "N")); // other programs untouched
}

TEST_F(QuantityRulesTest, TheSameTextChangesNothingAndDrawsNoRandomNumbers) {
    CQuantityRules rules(m_rst, m_random.Source());
    for (auto which : {CQuantityRules::kInstalled, CQuantityRules::kGenuine}) {
        const char* text = which == CQuantityRules::kInstalled ? " 5" : "2 ";
        SQuantityEdit edit = rules.Apply(0, which, text);
        EXPECT_TRUE(edit.accepted);
        EXPECT_FALSE(edit.changed);
    }
    EXPECT_EQ(m_random.drawn, 0u);
    // A program that is not in the result is no cell of the list: accepted, nothing happens.
    EXPECT_TRUE(rules.Apply(7, CQuantityRules::kInstalled, "").accepted);
    EXPECT_TRUE(rules.Apply(-1, CQuantityRules::kGenuine, "9").accepted);
}

TEST_F(QuantityRulesTest, GenuineQuantityIsCheckedAndRecomputesCopiesAndRate) {
    struct SCase {
        const char* text;
        const char* message;
        int copies, rate;
    };
    // Installed 7.
    const SCase cases[] = {
        {"3", "", 4, 57}, {"8", "정품수량이 설치수량 큼니다.", 0, 0}, {"0", "", 7, 100}, {"7", "", 0, 0},
        {"", "수량을 입력해 주세요.", 0, 0},
        // Not a number would be stored as -1 and count more copies than installations.
        {"abc", "수량을 입력해 주세요.", 0, 0},
    };
    CQuantityRules rules(m_rst, m_random.Source());
    for (const SCase& c : cases) {
        SQuantityEdit edit = rules.Apply(2, CQuantityRules::kGenuine, c.text);
        EXPECT_EQ(edit.message, c.message) << c.text;
        if (!edit.changed) continue;
        EXPECT_EQ(Cell(2, "RIGHT_CNT"), c.text);
        EXPECT_EQ(edit.copies, c.copies) << c.text;
        EXPECT_EQ(edit.rate, c.rate) << c.text;
    }
    EXPECT_EQ(m_random.drawn, 0u); // the genuine count never moves the removal marks
}

// A count as large as a file may hold works in full; digits beyond it are refused rather than wrapped
// to some other number that might pass the checks (99999999999 wraps to 1215752191).
TEST_F(QuantityRulesTest, CountsThatDoNotFitAreRefusedAndLargeOnesRateCorrectly) {
    m_rst.GetSwTable()->AddRowText("5\t1\t1\tM\tHuge\t1\thuge.exe\t2147483647\t0\t0\t2147483647\tN", "\t");
    struct SCase {
        CQuantityRules::EQuantity which;
        const char* text;
        const char* message;
        long long copies, rate;
    };
    const SCase cases[] = {
        {CQuantityRules::kGenuine, "99999999999", CQuantityRules::kTooLargeMessage, 0, 0},
        {CQuantityRules::kGenuine, "2147483648", CQuantityRules::kTooLargeMessage, 0, 0},
        {CQuantityRules::kInstalled, "4294967297", CQuantityRules::kTooLargeMessage, 0, 0},
        {CQuantityRules::kGenuine, "30000000", "", 2117483647, 98},
        {CQuantityRules::kInstalled, "30000000", "", 0, 0},
        {CQuantityRules::kGenuine, "0", "", 30000000, 100},
        {CQuantityRules::kInstalled, "2147483647", "", 2147483647, 100},
    };
    CQuantityRules rules(m_rst, m_random.Source());
    for (const SCase& c : cases) {
        SQuantityEdit edit = rules.Apply(3, c.which, c.text);
        EXPECT_EQ(edit.message, c.message) << c.text;
        EXPECT_EQ(edit.accepted, *c.message == '\0') << c.text;
        if (!edit.changed) continue;
        EXPECT_EQ(Cell(3, c.which == CQuantityRules::kGenuine ? "RIGHT_CNT" : "INSTALL_CNT"), c.text);
        EXPECT_EQ(edit.copies, c.copies) << c.text;
        EXPECT_EQ(edit.rate, c.rate) << c.text;
    }
}

TEST_F(QuantityRulesTest, GenuineIsRefusedWhileNothingIsInstalled) {
    (*m_rst.GetSwTable()->GetRow(2))[CRstFile::kSwInstallCnt] = "0";
    CQuantityRules rules(m_rst, m_random.Source());
    EXPECT_EQ(rules.Apply(2, CQuantityRules::kGenuine, "0").message, "정품수량이 설치수량 큼니다.");
}

TEST_F(QuantityRulesTest, PackagePcsAreRemovedWithAllTheirEntriesOrNone) {
    // Every random sequence must remove whole PCs: both entries of PC 0, or the one entry of another PC.
    std::set<std::vector<std::string>> seen;
    for (unsigned seed = 0; seed < 30; ++seed) {
        std::mt19937 random(seed);
        CQuantityRules rules(m_rst, [&random] { return static_cast<unsigned>(random()); });
        rules.MarkRemovals(1, 0); // everything live again
        ASSERT_TRUE(rules.Apply(1, CQuantityRules::kInstalled, "2").changed);
        std::vector<std::string> marks = Marks(5, 4); // rows: PC0, PC1, PC0, PC2
        EXPECT_EQ(marks[0], marks[2]) << "seed " << seed;
        int removedPcs = (marks[0] == "Y") + (marks[1] == "Y") + (marks[3] == "Y");
        EXPECT_EQ(removedPcs, 1) << "seed " << seed;
        seen.insert(marks);
        (*m_rst.GetSwTable()->GetRow(1))[CRstFile::kSwInstallCnt] = "3";
    }
    EXPECT_EQ(seen.size(), 3u); // each of the three PCs was chosen by some sequence
}

TEST_F(QuantityRulesTest, TheRandomSourceMakesTheChoiceRepeatable) {
    std::vector<std::string> first, second;
    for (std::vector<std::string>* marks : {&first, &second}) {
        SFixedRandom random{{4, 0, 2, 2, 1}};
        CQuantityRules rules(m_rst, random.Source());
        ASSERT_TRUE(rules.Apply(0, CQuantityRules::kInstalled, "3").changed);
        *marks = Marks(0, 5);
        (*m_rst.GetSwTable()->GetRow(0))[CRstFile::kSwInstallCnt] = "5";
    }
    EXPECT_EQ(first, second);
    // The entries 0..4 shuffled by swapping position p with 4, 0, 2, 2, 1 in turn come out 1, 0, 3, 2, 4:
    // the first two are removed.
    EXPECT_THAT(first, ElementsAre("Y", "Y", "N", "N", "N"));
}

TEST(QuantityFormulas, CopiesAndRate) {
    struct SCase {
        long long installed, genuine, copies, rate;
    };
    const SCase cases[] = {{7, 5, 2, 28}, {3, 3, 0, 0}, {7, 3, 4, 57}, {5, 0, 5, 100}, {0, 0, 0, 0}, {1, 0, 1, 100},
                           {30000000, 0, 30000000, 100}, {2147483647, 1, 2147483646, 99}};
    for (const SCase& c : cases) {
        EXPECT_EQ(CQuantityRules::Copies(c.installed, c.genuine), c.copies) << c.installed << "/" << c.genuine;
        EXPECT_EQ(CQuantityRules::Rate(c.installed, c.genuine), c.rate) << c.installed << "/" << c.genuine;
    }
}

} // namespace
