// SPDX-License-Identifier: Apache-2.0
#include "core/CUtility.h"
#include "refdata/COsPriceFile.h"
#include "refdata/RefdataTestKit.h"

using refdata_test::CRefdataTest;

namespace {

class OsPriceFileTest : public CRefdataTest {};

TEST_F(OsPriceFileTest, ListedNamesThenTheBuiltInPricesThenZero) {
    WriteReferenceFile(Home("osprice.dat"),
                       "#HEADER_START\n2026.01.01\n#HEADER_END\n#OSPRICE_START\n"
                       "Windows11(Pro)\t300000\n"
                       "Windows10(Pro)\t250000\n"
                       "Windows11(Pro)\t319000\n" // the later row of a name wins
                       "WindowsXP(Home)\t199000\n" // overrides a built-in price
                       "Windows8(Pro)\tfree\n"     // not a price: as if not listed
                       "#OSPRICE_END\n");
    COsPriceFile file;
    ASSERT_TRUE(file.Load(Home("osprice.dat")));
    EXPECT_EQ(file.GetVersion(), "2026.01.01");
    EXPECT_TRUE(LogLines().empty());

    struct SCase {
        const char* name;
        const char* price;
        COsPriceFile::ESource source;
    };
    const SCase cases[] = {
        {"Windows11(Pro)", "319000", COsPriceFile::kFromFile},
        {" Windows10(Pro)\t", "250000", COsPriceFile::kFromFile}, // trimmed as the built-in table trims
        {"windows10(pro)", "0", COsPriceFile::kNoPrice},          // names are exact texts
        {"WindowsXP(Home)", "199000", COsPriceFile::kFromFile},
        {"WindowsXP(Pro)", "405000", COsPriceFile::kBuiltIn},
        {"Windows98(SE)", "275000", COsPriceFile::kBuiltIn},
        {"Windows8(Pro)", "0", COsPriceFile::kNoPrice},
        {"Windows-Vista", "0", COsPriceFile::kNoPrice},
        {"", "0", COsPriceFile::kNoPrice},
    };
    for (const SCase& c : cases) {
        COsPriceFile::ESource source = COsPriceFile::kFromFile;
        EXPECT_EQ(COsPriceFile::PriceOf(&file, c.name, &source), c.price) << c.name;
        EXPECT_EQ(source, c.source) << c.name;
    }
    // Without the file every name has its built-in price.
    EXPECT_EQ(COsPriceFile::PriceOf(nullptr, "WindowsXP(Home)"), "273000");
    EXPECT_EQ(COsPriceFile::PriceOf(nullptr, "Windows11(Pro)"), "0");
    EXPECT_STREQ(COsPriceFile::SourceText(COsPriceFile::kBuiltIn), "built-in");
}

// The sample prices every name the scan gives Windows 7 to 11 and the servers from 2008 R2 to 2025, and
// leaves the older systems to the built-in table.
TEST_F(OsPriceFileTest, SamplePricesEveryCurrentWindows) {
    WriteReferenceFile(Home("osprice.dat"),
                       ReadFileBytes(std::string(VESKAR_SOURCE_DIR) + "/samples/refdata/osprice.txt"));
    COsPriceFile file;
    ASSERT_TRUE(file.Load(Home("osprice.dat")));
    EXPECT_TRUE(LogLines().empty()) << "the sample holds rejected lines";
    for (const char* name :
         {"Windows7", "Windows7(Pro)", "Windows7(Home-Pre)", "Windows7(Ultimate)", "Windows7(Ent)", "Windows8(Pro)",
          "Windows8.1(Pro)", "Windows10(Home)", "Windows10(Pro)", "Windows10(Ent)", "Windows10(Edu)",
          "Windows10(LTSC)", "Windows11(Home)", "Windows11(Pro)", "Windows11(Ent)", "Windows11(Edu)",
          "Windows2008 R2 Server(Std)", "Windows2012 Server(Std)", "Windows2012 R2 Server(Datacenter)",
          "Windows2016 Server(Std)", "Windows2019 Server(Std)", "Windows2022 Server(Datacenter)",
          "Windows2025 Server(Std)"}) {
        std::string price;
        EXPECT_TRUE(file.FindPrice(name, price)) << name;
        EXPECT_GT(CUtility::ToInt(price), 0) << name;
    }
    std::string price;
    EXPECT_FALSE(file.FindPrice("WindowsXP(Pro)", price));
}

} // namespace
