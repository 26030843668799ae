// SPDX-License-Identifier: Apache-2.0
#include <filesystem>
#include <set>

#include "core/CMultiTable.h"
#include "refdata/CDiskFileProbe.h"
#include "refdata/CEditionFile.h"
#include "refdata/RefdataTestKit.h"

using refdata_test::CRefdataTest;

namespace {

// A folder that holds exactly the given names (compared exactly; the wildcard rules are the disk
// probe's and are tested on a real folder below).
class CFakeFolder : public IFileProbe {
public:
    // Stands in for a folder on disk, holding the set of names that count as present.
    explicit CFakeFolder(std::set<std::string> names) : m_names(std::move(names)) {}
    // Records each question as folder|pattern, so a test can check which names were probed and
    // with which folder. The answer depends on exact membership of the pattern alone; the folder
    // is ignored.
    bool Exists(const std::string& folder, const std::string& pattern) const override {
        m_asked.push_back(folder + "|" + pattern);
        return m_names.count(pattern) > 0;
    }
    // Mutable because Exists is const yet must append. It grows across every call on one object,
    // so each case below builds a fresh folder.
    mutable std::vector<std::string> m_asked;

private:
    std::set<std::string> m_names;
};

// Wraps the rows in a header whose only line is 3 and an #EDITION section with both markers, the
// shape CEditionFile::Load accepts.
std::string EditionText(const std::vector<std::string>& rows) {
    std::string text = "#HEADER_START\n3\n#HEADER_END\n#EDITION_START\n";
    for (const std::string& row : rows) text += row + "\n";
    return text + "#EDITION_END\n";
}

class EditionFileTest : public CRefdataTest {
protected:
    // An ASSERT inside a void helper only returns from the helper, so a test that calls it keeps
    // running after a failed load.
    void Load(const std::vector<std::string>& rows) {
        WriteReferenceFile(Home("edition.dat"), EditionText(rows));
        ASSERT_TRUE(m_file.Load(Home("edition.dat")));
    }
    CEditionFile m_file;
};

TEST_F(EditionFileTest, FirstFullyPresentEditionAmongConsecutiveRowsWins) {
    Load({
        "10\tUltimate\t900\tult.dll;ult.key",  // row 0
        "10\tPro\t500\tpro.dll;pro.key",       // row 1
        "10\tStandard\t300\tstd.dll",          // row 2
        "20\tHome\t100\thome.dll",             // row 3
        "10\tLate\t1\tlate.dll",               // row 4: not consecutive with the first rows of 10
    });
    // Each case gives the names present in the fake folder and the row FindEdition must return for
    // DB_ID 10.
    struct SCase {
        std::set<std::string> present;
        int expected;
    };
    // With ult.dll, pro.key and std.dll present, row 0 lacks ult.key and row 1 lacks pro.dll. Row
    // 2 is then the first row whose every name exists, so it is returned.
    const std::vector<SCase> cases = {
        {{"pro.dll", "pro.key"}, 1},
        {{"pro.dll", "pro.key", "std.dll"}, 1},
        {{"ult.dll", "ult.key", "pro.dll", "pro.key"}, 0},
        {{"ult.dll", "pro.key", "std.dll"}, 2},  // only one name of rows 0 and 1 present
        {{"ult.dll"}, -1},
        {{"late.dll"}, -1},  // the search stops at the row of another DB_ID
        {{}, -1},
    };
    // A fresh folder per case keeps one case's m_asked out of the next.
    for (const SCase& c : cases) {
        CFakeFolder folder(c.present);
        EXPECT_EQ(m_file.FindEdition("10", "C:\\App", folder), c.expected)
            << ::testing::PrintToString(c.present);
    }
    CFakeFolder home({"home.dll"});
    // Only row 3 carries DB_ID 20. Its single name is asked once, with the folder passed through
    // unchanged.
    EXPECT_EQ(m_file.FindEdition("20", "C:\\App", home), 3);
    EXPECT_EQ(home.m_asked, std::vector<std::string>{"C:\\App|home.dll"});
    // A DB_ID that no row carries gives -1 without any probe.
    EXPECT_EQ(m_file.FindEdition("30", "C:\\App", home), -1);
}

TEST_F(EditionFileTest, IndexKeepsTheFirstRowOfADbIdAndMatchesItIgnoringCase) {
    // A7 and a7 fold to one key, and the index keeps row 0 for it. The search starts there and
    // stops at the b8 row, so row 2 is never reached.
    Load({"A7\tOne\t1\tone.dll", "b8\tTwo\t2\ttwo.dll", "a7\tThree\t3\tthree.dll"});
    CFakeFolder folder({"one.dll", "two.dll", "three.dll"});
    EXPECT_EQ(m_file.FindEdition("a7", "F", folder), 0);
    EXPECT_EQ(m_file.FindEdition("B8", "F", folder), 1);
    CFakeFolder onlyThree({"three.dll"});
    // Row 0 needs one.dll, which this folder lacks, and row 2 lies past the b8 row, so three.dll
    // alone finds nothing.
    EXPECT_EQ(m_file.FindEdition("A7", "F", onlyThree), -1);
}

TEST_F(EditionFileTest, RowWithoutFileNamesIsNeverChosenAndEmptyPiecesNeedAFileNamedDash) {
    Load({"5\tBare\t1\t", "5\tNone\t2\t-", "5\tHoled\t3\ta.dll;;b.dll", "6\tX\t1\tx.dll"});
    // "5\tBare\t1\t" has three pieces and is rejected; the rows below keep their own indexes.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : 5\tBare\t1\t",
                                                    "EDITION LIST INSERT FALE : 5\tBare\t1\t"}));
    // Only three of the four rows are kept: None becomes row 0, Holed row 1 and X row 2.
    EXPECT_EQ(m_file.GetList()->GetCount(), 3);
    CFakeFolder folder({"a.dll", "b.dll"});
    // Without a file named -, neither row of DB_ID 5 qualifies. None lists only -, and the empty
    // piece between the two semicolons of Holed is read as -.
    EXPECT_EQ(m_file.FindEdition("5", "F", folder), -1);
    CFakeFolder withDash({"a.dll", "b.dll", "-"});
    // Once - is present, None at row 0 is the first row whose names all exist.
    EXPECT_EQ(m_file.FindEdition("5", "F", withDash), 0);
    CFakeFolder noDash({"x.dll"});
    // The x.dll row sits at index 2 because the refused row took no index.
    EXPECT_EQ(m_file.FindEdition("6", "F", noDash), 2);
}

// The default probe looks at the host's file system the way a Windows file search would.
TEST_F(EditionFileTest, DiskProbeMatchesWildcardsAndIgnoresLetterCase) {
    namespace fs = std::filesystem;
    // The nested Plugins and Fonts folders let patterns with a subfolder be tried; Fonts is left
    // empty.
    const std::string dir = Home("Program Files/Felt Draw");
    fs::create_directories(dir + "/Plugins");
    fs::create_directories(dir + "/Fonts");
    // The names mix letter case, literal brackets, a file in a subfolder and a Hangul name, for
    // the cases below.
    for (const char* name : {"FDRAW.EXE", "Pro.Key", "[beta].txt", "Plugins/Filter.8bf", "한글.dat"}) {
        WriteBytes(dir + "/" + name, "x");
    }
    struct SCase {
        const char* pattern;
        bool found;
    };
    const std::vector<SCase> cases = {
        {"FDRAW.EXE", true},
        {"fdraw.exe", true},
        {"pro.key", true},
        {"*.key", true},
        {"pr?.KEY", true},
        {"P*y", true},
        {"*", true},
        {"Plugins", true},
        {"plugins\\filter.8bf", true},
        {"PLUGINS/*.8BF", true},
        {"fonts", true},
        {"[beta].txt", true},
        {"?글.dat", true},
        {"??.dat", true},
        {"pro.ke", false},
        {"pro.key?", false},
        {"*.dll", false},
        {"b*.txt", false},
        {"plugins\\none.8bf", false},
        {"Fonts\\*.ttf", false},
        {"nothere\\x", false},
        {"", false},
        {"\\", false},
        {"?.dat", false},
    };
    CDiskFileProbe probe;
    for (const SCase& c : cases) EXPECT_EQ(probe.Exists(dir, c.pattern), c.found) << c.pattern;
    // A folder that does not exist gives false even for *.
    EXPECT_FALSE(probe.Exists(Home("no such folder"), "*"));

    // Row 0 needs pro.key and some .8bf file under plugins; row 1 needs only fdraw.exe.
    Load({"7\tPro\t500\tpro.key;plugins\\*.8bf", "7\tStd\t300\tfdraw.exe"});
    // Called without a probe, the search looks at the real folder, where both names of row 0
    // exist.
    EXPECT_EQ(m_file.FindEdition("7", dir), 0);
    // Inside Plugins there is no pro.key, no nested plugins folder and no fdraw.exe, so no row
    // qualifies.
    EXPECT_EQ(m_file.FindEdition("7", dir + "/Plugins"), -1);
    fs::remove(dir + "/Pro.Key");
    // With Pro.Key gone, row 0 fails and row 1 is chosen.
    EXPECT_EQ(m_file.FindEdition("7", dir), 1);
}

TEST(DiskFileProbeMatchTest, WildcardsStandForCharactersNotBytes) {
    struct SCase {
        const char* pattern;
        const char* name;
        bool match;
    };
    // [a] matches only the literal text [a], in any case, so brackets form no character class. A
    // doubled * behaves like a single one.
    const std::vector<SCase> cases = {
        {"*", "", true},
        {"?", "", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*.*", "readme", false},
        {"*.*", "a.b", true},
        {"?", "한", true},
        {"??", "한", false},
        {"*한*", "가한나", true},
        {"ABC", "abc", true},
        {"abc", "ABD", false},
        {"a**b", "ab", true},
        {"*ab", "aab", true},
        {"[a]", "a", false},
        {"[a]", "[A]", true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CDiskFileProbe::Match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
    }
}

}  // namespace
