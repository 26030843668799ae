// SPDX-License-Identifier: Apache-2.0
#include <filesystem>

#include "core/CMultiTable.h"
#include "refdata/CFilterFile.h"
#include "refdata/CPackageFile.h"
#include "refdata/RefdataTestKit.h"

using refdata_test::CRefdataTest;

namespace {

// Adds nothing to the reference fixture; its Home, WriteReferenceFile and LogLines helpers are
// used directly.
class FilterAndPackageFileTest : public CRefdataTest {};

TEST_F(FilterAndPackageFileTest, FilterFindsTheLastRowOfAKeyIgnoringAsciiCase) {
    // The last row has three pieces and is refused. Rows 0 and 2 share one key, and the later one,
    // row 2, is the one found.
    WriteReferenceFile(Home("filter.dat"),
                       "#HEADER_START\n2024.1\n#HEADER_END\n#SWLIST_START\n"
                       "Noon\tNoon Player\t1\tnoon.exe\n"
                       "Zeta Ltd\tZeta Sync\t4\tzsync.exe\n"
                       "Noon\tNoon Player\t1\tnoon.exe\n"
                       "Noon\tNoon Player\t1\n"
                       "#SWLIST_END\n");
    CFilterFile file;
    ASSERT_TRUE(file.Load(Home("filter.dat")));
    EXPECT_EQ(file.GetVersion(), "2024.1");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : Noon\tNoon Player\t1",
                                                    "FILTER INSERT FALE : Noon\tNoon Player\t1"}));
    EXPECT_EQ(file.FindFilter("NOON\tnoon player\t1\tNOON.EXE"), 2);
    EXPECT_EQ(file.FindFilter("Zeta Ltd\tZeta Sync\t4\tzsync.exe"), 1);
    // 4.0 differs from 4 as text: only ASCII letter case is folded, so there is no match.
    EXPECT_EQ(file.FindFilter("Zeta Ltd\tZeta Sync\t4.0\tzsync.exe"), -1);
    EXPECT_EQ(file.FindTable("#SWLIST"), file.GetList());
}

TEST_F(FilterAndPackageFileTest, PackageReadsBothListsAndSkipsRejectedSubRows) {
    // Broken has three pieces and is refused, so the - row takes index 1 of the sub list.
    WriteReferenceFile(Home("package.dat"),
                       "#HEADER_START\n7\n#HEADER_END\n"
                       "#PACKAGE_START\n"
                       "900\tQorvo Soft Corp.\tQorvo Office\t101;102;103;\n"
                       "#PACKAGE_END\n"
                       "#SUB_START\n"
                       "900\tStandard\t400000\t101;102;\n"
                       "900\tBroken\t1\n"
                       "900\t-\t550000\t101;102;103;\n"
                       "#SUB_END\n");
    CPackageFile file;
    ASSERT_TRUE(file.Load(Home("package.dat")));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : 900\tBroken\t1",
                                                    "SUB PACKAGE INSERT FALE : 900\tBroken\t1"}));
    EXPECT_EQ(file.GetVersion(), "7");
    ASSERT_EQ(file.GetPackages()->GetCount(), 1);
    // The SUIT cell keeps its text as written, trailing semicolon included.
    EXPECT_EQ(file.GetPackages()->GetCell(0, "SUIT"), "101;102;103;");
    ASSERT_EQ(file.GetSubs()->GetCount(), 2);
    EXPECT_EQ(file.GetSubs()->GetCell(1, "NAME"), "-");
    EXPECT_EQ(file.GetSubs()->GetCell(1, "PRICE"), "550000");
    EXPECT_EQ(file.FindTable("#PACKAGE"), file.GetPackages());
    EXPECT_EQ(file.FindTable("#SUB"), file.GetSubs());
    EXPECT_EQ(file.FindTable("#SWLIST"), nullptr);
}

TEST_F(FilterAndPackageFileTest, PackageRejectedPackageRowIsLoggedWithItsOwnText) {
    WriteReferenceFile(Home("package.dat"),
                       "#HEADER_START\n7\n#HEADER_END\n#PACKAGE_START\n900\tQorvo\n"
                       "#PACKAGE_END\n#SUB_START\n#SUB_END\n");
    // The package row has two pieces, too few, so the package list ends up empty.
    CPackageFile file;
    // Its only package refused, the file has none and is refused in turn: nothing could be recognised.
    EXPECT_FALSE(file.Load(Home("package.dat")));
    // Each refused row logs two lines, and the empty package list adds a third line naming the
    // file.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : 900\tQorvo",
                                                    "PACKAGE INSERT FALE : 900\tQorvo",
                                                    "#PACKAGE HAS NO ROWS : " + Home("package.dat")}));
    EXPECT_EQ(file.GetPackages()->GetCount(), 0);
}

TEST_F(FilterAndPackageFileTest, PackageWithoutSubEndLoadsWithEmptySubButWithoutSubStartIsDamaged) {
    const std::string head =
        "#HEADER_START\n7\n#HEADER_END\n#PACKAGE_START\n900\tQ\tSuite\t1;2;\n#PACKAGE_END\n";
    // The sub section opens but never closes.
    WriteReferenceFile(Home("package.dat"), head + "#SUB_START\n900\tStd\t5\t1;2;\n");
    CPackageFile noEnd;
    ASSERT_TRUE(noEnd.Load(Home("package.dat")));
    EXPECT_EQ(noEnd.GetPackages()->GetCount(), 1);
    // A sub list with no end marker reads as empty, yet the file still loads because its package
    // list has a row.
    EXPECT_EQ(noEnd.GetSubs()->GetCount(), 0);

    // Sub rows with no #SUB_START marker make the whole load fail.
    WriteReferenceFile(Home("package.dat"), head + "900\tStd\t5\t1;2;\n#SUB_END\n");
    CPackageFile noStart;
    EXPECT_FALSE(noStart.Load(Home("package.dat")));
    // The damaged file logs this single line and no per-row refusals.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"PACKAGE DAMAGED"});
}

// Save stores only the path and writes nothing. Commit then reports success, and still no file
// exists there.
TEST_F(FilterAndPackageFileTest, SaveOnlyRemembersThePathAndCommitSucceeds) {
    CPackageFile file;
    EXPECT_TRUE(file.Save(Home("elsewhere.dat")));
    EXPECT_EQ(file.GetPath(), Home("elsewhere.dat"));
    EXPECT_TRUE(file.Commit());
    EXPECT_FALSE(std::filesystem::exists(Home("elsewhere.dat")));
}

}  // namespace
