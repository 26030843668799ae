// SPDX-License-Identifier: Apache-2.0
// The sample reference data under samples/refdata is what the demo and the later tests audit with: it
// must load without a single rejected line and hang together (editions and packages name real products).
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "refdata/CCheckListFile.h"
#include "refdata/CEditionFile.h"
#include "refdata/CFilterFile.h"
#include "refdata/CPackageFile.h"
#include "refdata/RefdataTestKit.h"

using refdata_test::CRefdataTest;

namespace {

// Every test starts from the four sample texts, written scrambled into the program folder and
// loaded once in SetUp.
class SampleDataTest : public CRefdataTest {
protected:
    void SetUp() override {
        // Runs the base fixture's SetUp before writing any file.
        CRefdataTest::SetUp();
        for (const char* name : {"checklist", "edition", "filter", "package"}) {
            const std::string text =
                ReadFileBytes(std::string(VESKAR_SOURCE_DIR) + "/samples/refdata/" + name + ".txt");
            // A fatal failure here ends SetUp, and gtest then skips the test body.
            ASSERT_FALSE(text.empty()) << name;
            WriteReferenceFile(Home(std::string(name) + ".dat"), text);
        }
        ASSERT_TRUE(m_checklist.Load(Home("checklist.dat")));
        ASSERT_TRUE(m_edition.Load(Home("edition.dat")));
        ASSERT_TRUE(m_filter.Load(Home("filter.dat")));
        ASSERT_TRUE(m_package.Load(Home("package.dat")));
        // One check after all four loads: a rejected line in any of the samples fails it.
        EXPECT_TRUE(LogLines().empty()) << "the samples hold rejected lines";
    }

    // Every checklist DB_ID. The set drops repeats and answers the membership checks of the
    // edition and package tests.
    std::set<std::string> ProductIds() {
        std::set<std::string> ids;
        for (int r = 0; r < m_checklist.GetList()->GetCount(); ++r)
            ids.insert(m_checklist.GetList()->GetCell(r, "DB_ID"));
        return ids;
    }

    CCheckListFile m_checklist;
    CEditionFile m_edition;
    CFilterFile m_filter;
    CPackageFile m_package;
};

TEST_F(SampleDataTest, ChecklistCoversTheMajorVendorsWithUniqueGrowingIdsAndPrices) {
    const CMultiTable& list = *m_checklist.GetList();
    // At least 40 rows in the sample checklist.
    ASSERT_GE(list.GetCount(), 40);
    std::set<std::string> companies;
    int previousId = 0;
    for (int r = 0; r < list.GetCount(); ++r) {
        companies.insert(list.GetCell(r, "DISP_COMPANY"));
        const int id = CUtility::ToInt(list.GetCell(r, "DB_ID"));
        EXPECT_GT(id, previousId) << "row " << r;  // unique, growing, never the operating system's 0
        previousId = id;
        EXPECT_GT(CUtility::ToInt(list.GetCell(r, "PRICE")), 0) << "row " << r;
        // Every row is found by its own key and by its executable.
        const std::string key = list.GetCell(r, "COMPANY") + "\t" + list.GetCell(r, "PRODUCT") + "\t" +
                                list.GetCell(r, "VERSION") + "\t" + list.GetCell(r, "ORIGINAL_FILE");
        // The four-field key, joined by tabs, must lead back to this same row, so no earlier row
        // has the same key.
        EXPECT_EQ(m_checklist.FindProduct(key), r) << key;
        // Only some row has to be found for the executable, not necessarily row r.
        EXPECT_GE(m_checklist.FindExeFile(list.GetCell(r, "EXE_FILE")), 0);
    }
    // Each of these makers must have at least one row, judged by the display company column.
    for (const char* vendor : {"Microsoft", "Adobe", "Symantec", "Borland", "Quark", "한글과컴퓨터",
                               "세중나모인터렉티브", "안철수연구소", "이스트소프트", "인텔리코리아"}) {
        EXPECT_TRUE(companies.count(vendor)) << vendor;
    }
    EXPECT_GT(companies.size(), 10u) << "products of other companies too";
}

// Every edition row names a checklist product, and the rows of one product are contiguous. When
// the id changes from the row before, that id must not have been counted yet.
TEST_F(SampleDataTest, EditionsBelongToChecklistProductsAndStandTogether) {
    const std::set<std::string> ids = ProductIds();
    const CMultiTable& list = *m_edition.GetList();
    std::map<std::string, int> editionsPerProduct;
    std::string previous;
    for (int r = 0; r < list.GetCount(); ++r) {
        const std::string id = list.GetCell(r, "DB_ID");
        EXPECT_TRUE(ids.count(id)) << id;
        if (id != previous) {
            EXPECT_EQ(editionsPerProduct.count(id), 0u) << id << " is split";
        }
        ++editionsPerProduct[id];
        previous = id;
    }
    // At least three products have two or more editions to choose between.
    EXPECT_GE(std::count_if(editionsPerProduct.begin(), editionsPerProduct.end(),
                            [](const auto& e) { return e.second >= 2; }),
              3);
}

// A package's SUIT lists member ids separated by ";". Each sub row with its PACKAGE_ID is an
// edition, whose SUIT must be sorted numerically, end in ';' and use only that package's members.
TEST_F(SampleDataTest, PackagesHaveEditionsMadeOfTheirOwnMembersInAscendingOrder) {
    const std::set<std::string> ids = ProductIds();
    const CMultiTable& packages = *m_package.GetPackages();
    const CMultiTable& subs = *m_package.GetSubs();
    ASSERT_GE(packages.GetCount(), 2);
    int withTwoEditions = 0;
    for (int p = 0; p < packages.GetCount(); ++p) {
        const std::string packageId = packages.GetCell(p, "DB_ID");
        const CStringArray members = CUtility::Split(packages.GetCell(p, "SUIT"), ";");
        for (const CCell& m : members) EXPECT_TRUE(ids.count(m)) << packageId << ": " << m;
        int editions = 0;
        for (int s = 0; s < subs.GetCount(); ++s) {
            if (subs.GetCell(s, "PACKAGE_ID") != packageId) continue;
            ++editions;
            const std::string suit = subs.GetCell(s, "SUIT");
            CStringArray parts = CUtility::Split(suit, ";");
            CStringArray sorted = parts;
            // Sorts a copy. Equality with the unsorted parts then proves the stored order was
            // already ascending.
            CUtility::SortNumericTexts(sorted, true);
            EXPECT_EQ(parts, sorted) << suit;
            EXPECT_EQ(suit.back(), ';') << suit;
            for (const CCell& m : parts) {
                EXPECT_NE(std::find(members.begin(), members.end(), m), members.end()) << suit;
            }
        }
        if (editions >= 2) ++withTwoEditions;
    }
    EXPECT_GE(withTwoEditions, 2);
    // The filter sample is only required to be non-empty.
    EXPECT_GT(m_filter.GetList()->GetCount(), 0);
}

// Product "1301" is picked by marker files in its folder. The executable alone picks no edition,
// "user.LIC" gives Personal, and adding "DeltaEnt.bpl" and "corba42.dll" gives Enterprise.
TEST_F(SampleDataTest, EditionsAreToldApartByTheFilesBesideTheExecutable) {
    namespace fs = std::filesystem;
    const std::string dir = Home("Delta Studio");
    fs::create_directories(dir);
    WriteBytes(dir + "/deltaide.exe", "MZ");
    EXPECT_EQ(m_edition.FindEdition("1301", dir), -1);
    WriteBytes(dir + "/user.LIC", "x");
    const int personal = m_edition.FindEdition("1301", dir);
    ASSERT_GE(personal, 0);
    EXPECT_EQ(m_edition.GetList()->GetCell(personal, "NAME"), "Personal");
    WriteBytes(dir + "/DeltaEnt.bpl", "x");
    WriteBytes(dir + "/corba42.dll", "x");
    EXPECT_EQ(m_edition.GetList()->GetCell(m_edition.FindEdition("1301", dir), "NAME"), "Enterprise");
}

}  // namespace
