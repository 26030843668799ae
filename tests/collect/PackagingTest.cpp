// SPDX-License-Identifier: Apache-2.0
// Package detection: which rows of a PC form which package edition, and what is left as products.
#include <gtest/gtest.h>

#include <memory>

#include "IptFixture.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "refdata/CPackageFile.h"
#include "scan/CIptFile.h"
#include "support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture shared by the packaging tests. m_package is declared before m_tls, so it is built first
// and destroyed last, and it outlives the address handed to m_tls in the constructor.
class Packaging : public testing::Test {
protected:
    Packaging() {
        // Package 500 lists members 12, 57 and 103. Its editions are "Standard" with all three,
        // "-" with 12 and 57 (an edition without a name), "Dup" with 12 twice, and "Nine" with 9
        // and 10. Ids 9 and 10 only become members where a test widens the package row.
        AddPackage(m_package, "500", "Office Maker", "Office", "12;57;103;",
                   {"Standard\t300\t12;57;103;", "-\t150\t12;57;", "Dup\t1\t12;12;", "Nine\t9\t9;10;"});
        m_tls.SetPackageFile(&m_package);
    }
    // The "#SWLIST" rows of one PC with these ids, in this order (exe named after the id).
    static std::unique_ptr<CMultiTable> PcList(const Lines& ids) {
        // The columns are taken from CIptFile::kSwColumns, so these rows have the same shape as
        // the software rows a scanned PC gives.
        auto list = std::make_unique<CMultiTable>();
        list->SetColumns(CIptFile::kSwColumns, "\t");
        for (const std::string& id : ids) {
            // Each row carries its id as DB_ID, "P" plus the id as product, version "10", and an
            // exe and path named after the id. For id 57 that is 57.exe in C:\57, which lets a
            // #PCHISTORY row be traced back to its source row.
            list->AddRowText(SwRow(id, "M", "P" + id, "10", id + ".exe", "C:\\" + id), "\t");
        }
        return list;
    }
    static Lines Ids(const CMultiTable& list) {
        Lines ids;
        // Reading DB_ID back after Packaging shows which rows were folded into a package and
        // removed from the list.
        for (int r = 0; r < list.GetCount(); ++r) ids.push_back(list.GetCell(r, "DB_ID"));
        return ids;
    }
    Lines History() { return Rows(m_tls, "#PCHISTORY"); }

    CPackageFile m_package;
    CTlsFile m_tls;
};

}  // namespace

// The ids arrive out of order, and 7 is not a member. The set {12, 57, 103} still matches
// "Standard".
TEST_F(Packaging, AllMembersInAnyOrderMakeOneEditionAndLeaveTheList) {
    auto pc = PcList({"103", "7", "12", "57"});
    // The second argument, 4, appears as the third field of every history row written below.
    m_tls.Packaging(*pc, 4);
    // The row holds the package id, its first name, the product with the edition name in brackets,
    // the edition's number (300) and a count of 1.
    EXPECT_EQ(Rows(m_tls, "#PACKAGE"), Lines{"500\tOffice Maker\tOffice(Standard)\t300\t1"});
    // History from the last member row to the first.
    EXPECT_EQ(History(),
              (Lines{"0\t0\t4\t57.exe\tC:\\57", "0\t0\t4\t12.exe\tC:\\12", "0\t0\t4\t103.exe\tC:\\103"}));
    EXPECT_EQ(Ids(*pc), Lines{"7"});
}

TEST_F(Packaging, EditionsAreFoundByTheExactSetOfMembersFound) {
    struct Case {
        const char* name;
        Lines ids;
        const char* package;  // the "#PACKAGE" row, or "" for none
        Lines left;
    } cases[] = {
        {"an edition without a name keeps the product name",
         {"57", "12"},
         "500\tOffice Maker\tOffice\t150\t1",
         {}},
        {"no edition for the set found", {"12", "103"}, "", {"12", "103"}},
        {"no member at all", {"1", "2"}, "", {"1", "2"}},
        {"a member takes the first row of its id only",
         {"12", "57", "12"},
         "500\tOffice Maker\tOffice\t150\t1",
         {"12"}},
        {"ids sort as numbers", {"10", "9"}, "500\tOffice Maker\tOffice(Nine)\t9\t1", {}},
    };
    // Ids 9 and 10 are members too, so the last case can form its edition.
    m_package.GetPackages()->GetRow(0)->back() = "12;57;103;9;10;";
    // Each case runs on its own CTlsFile so that #PACKAGE rows and history rows from earlier cases
    // do not add up. The package file is shared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTlsFile tls;
        tls.SetPackageFile(&m_package);
        auto pc = PcList(c.ids);
        tls.Packaging(*pc, 0);
        // An empty package text in a case means no #PACKAGE row is expected.
        EXPECT_EQ(Rows(tls, "#PACKAGE"), *c.package ? Lines{c.package} : Lines{});
        EXPECT_EQ(Ids(*pc), c.left);
        // Each row taken into a package gives one history row. In the case {12, 57, 12}, three ids
        // minus the one left over give two.
        EXPECT_EQ(tls.GetHistoryTable()->GetCount(), static_cast<int>(c.ids.size() - c.left.size()));
    }
}

// Package 600 lists 12 twice, so both rows with id 12 are needed. Package 700 has the member "x",
// and its edition lists it as -1 next to 5.
TEST_F(Packaging, MemberListedTwiceTakesTwoRowsAndNonDigitIdsSortAsMinusOne) {
    // The packages are added with no editions. Their edition rows go straight into the subs table:
    // package id, edition name, number and member list.
    AddPackage(m_package, "600", "Dup", "Twice", "12;12;", {});
    AddPackage(m_package, "700", "Odd", "Odd", "x;5;", {});
    m_package.GetSubs()->AddRowText("600\tDup\t1\t12;12;", "\t");
    m_package.GetSubs()->AddRowText("700\t-\t2\t5;-1;", "\t");
    auto pc = PcList({"12", "x", "12", "5"});
    m_tls.Packaging(*pc, 0);
    // Both packages fold: 600 with its edition name "Dup", and 700 with an unnamed edition, so the
    // product name stays plain.
    EXPECT_EQ(Rows(m_tls, "#PACKAGE"), (Lines{"600\tDup\tTwice(Dup)\t1\t1", "700\tOdd\tOdd\t2\t1"}));
    EXPECT_TRUE(Ids(*pc).empty());
}

// The unnamed edition of package 500 and the only edition of package 800 both match {12, 57}. Only
// 500 shows up, because its rows are gone before 800 is checked.
TEST_F(Packaging, RowsTakenByOnePackageAreGoneForTheNext) {
    AddPackage(m_package, "800", "Other", "Other Suite", "12;57;", {"-\t70\t12;57;"});
    auto pc = PcList({"12", "57"});
    m_tls.Packaging(*pc, 0);
    EXPECT_EQ(Rows(m_tls, "#PACKAGE"), Lines{"500\tOffice Maker\tOffice\t150\t1"});
}

// Three PC files are added: the "standard" PC twice and the "small" PC once.
TEST_F(Packaging, PcsWithTheSameEditionShareAnEntryAndOtherEditionsGetTheirOwn) {
    TempDir dir;
    SIptFixture standard, small;
    for (const char* id : {"12", "57", "103"}) standard.sw.push_back(SwRow(id, "M", "P", "10"));
    small.sw = {SwRow("12", "M", "P", "10"), SwRow("57", "M", "P", "10"), SwRow("8", "M", "Q", "10")};
    for (const SIptFixture* pc : {&standard, &small, &standard})
        m_tls.AddIPT(dir.Write("pc.ipt", pc->Bytes()));

    // The Standard edition is counted once per PC that has it, giving 2. The small PC's 12 and 57
    // form the unnamed edition.
    EXPECT_EQ(Rows(m_tls, "#PACKAGE"),
              (Lines{"500\tOffice Maker\tOffice(Standard)\t300\t2", "500\tOffice Maker\tOffice\t150\t1"}));
    // Only the product outside the package reaches the product list.
    EXPECT_EQ(Rows(m_tls, "#SWLIST"), Lines{"8\t1\tM\tQ\t1\tapp.exe\tM\tQ\t10\t1"});
    // One history row per software row of each PC: three for each of the two Standard PCs, then
    // two folded rows and one leftover row for the small PC.
    EXPECT_EQ(m_tls.GetHistoryTable()->GetCount(), 3 + 3 + 2 + 1);
}

// Packaging is called first with no package file at all, then with an empty one. Neither call
// changes the list or adds any row to any table.
TEST_F(Packaging, WithoutPackagesNothingIsFolded) {
    auto pc = PcList({"12", "57", "103"});
    CTlsFile none;
    none.Packaging(*pc, 0);
    CPackageFile empty;
    none.SetPackageFile(&empty);
    none.Packaging(*pc, 0);
    EXPECT_EQ(Ids(*pc), (Lines{"12", "57", "103"}));
    EXPECT_TRUE(DumpTables(none).empty());
}
