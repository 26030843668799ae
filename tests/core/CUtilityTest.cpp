// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <regex>

#include "core/CUtility.h"
#include "support/TempDir.h"

// Each case checks Split's pieces and that CountPieces gives their number. An empty piece before
// or between separators becomes "-", but a trailing separator adds no piece: "a\tb\t" gives two
// pieces, "\t" gives one "-", "1|2||" gives "1", "2", "-", and empty text gives none.
TEST(Split, CutsWithTheDashRule) {
    struct {
        std::string text, separator;
        CStringArray pieces;
    } cases[] = {
        {"a\tb\tc", "\t", {"a", "b", "c"}},
        {"a\t\tc", "\t", {"a", "-", "c"}},
        {"\ta", "\t", {"-", "a"}},
        {"a\tb\t", "\t", {"a", "b"}},
        {"", "\t", {}},
        {"\t", "\t", {"-"}},
        {"one", "\t", {"one"}},
        {"a\r\nb\r\n\r\nc", "\r\n", {"a", "b", "-", "c"}},
        {"한글\t값", "\t", {"한글", "값"}},
        {"1|2||", "|", {"1", "2", "-"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CUtility::Split(c.text, c.separator), c.pieces) << c.text;
        EXPECT_EQ(CUtility::CountPieces(c.text, c.separator), c.pieces.size()) << c.text;
    }
    // Rows long enough to be counted sixteen bytes at a time, with and without text after the last tab.
    std::string row;
    // Each cell ends in a tab: forty tabs with nothing after the last give 40 pieces, and
    // appending "last" makes a 41st.
    for (int i = 0; i < 40; ++i) row += "cell" + std::to_string(i) + "\t";
    EXPECT_EQ(CUtility::CountPieces(row, "\t"), 40u);
    row += "last";
    EXPECT_EQ(CUtility::CountPieces(row, "\t"), 41u);
    // Past the 255 blocks of sixteen bytes whose counts a byte holds: every byte a separator, so that a
    // count that wraps shows.
    for (size_t size : {size_t{255 * 16}, size_t{255 * 16 + 16}, size_t{3 * 255 * 16 + 5}}) {
        // A text of n tabs alone gives n pieces, each "-", because the trailing tab adds none. For
        // example, 4080 tabs count 4080.
        EXPECT_EQ(CUtility::CountPieces(std::string(size, '\t'), "\t"), size) << size;
        // Whole pieces have a byte between separators: half as many of them.
        std::string cells;
        while (cells.size() + 2 < size) cells += "a\t";
        cells += 'a';
        EXPECT_EQ(CUtility::CountWholePieces(cells, '\t'), cells.size() / 2 + 1) << size;
    }
    // The output form of Split replaces what the array held rather than appending to it.
    CStringArray out = {"stale"};
    CUtility::Split("x", "\t", out);
    EXPECT_EQ(out, CStringArray{"x"});
}

// A one-byte separator is looked for eight bytes at a time: one or two of them at any places of up to
// three words, between bytes one bit away from it or with the high bit added, must cut there and nowhere
// else.
TEST(Split, FindsAOneByteSeparatorWhereverItStands) {
    // Mirrors the dash rule: an empty range between two places becomes "-".
    auto piece = [](const std::string& text, size_t from, size_t to) {
        return from == to ? std::string("-") : text.substr(from, to - from);
    };
    // The filler bytes differ from a tab (0x09) by one bit (0x08, 0x0B, 0x01), add the high bit
    // (0x89), or are NUL and a plain letter, so a word-wide match that is off by a bit would show.
    for (const char other : {'\x08', '\x0b', '\x01', '\x89', '\0', 'a'}) {
        for (size_t size = 1; size <= 40; ++size) {
            for (size_t a = 0; a < size; ++a) {
                // b starting at a covers one tab (b == a) as well as two.
                for (size_t b = a; b < size; ++b) {
                    std::string text(size, other);
                    text[a] = '\t';
                    text[b] = '\t';
                    // The expected pieces are the text before the first tab, then the middle if
                    // there are two tabs, then the rest only when the last tab is not the final
                    // byte. For example, size 5 with tabs at 1 and 3 gives "a", "a", "a".
                    CStringArray expected = {piece(text, 0, a)};
                    if (b > a) expected.push_back(piece(text, a + 1, b));
                    if (b + 1 < size) expected.push_back(text.substr(b + 1));
                    EXPECT_EQ(CUtility::Split(text, "\t"), expected)
                        << "size " << size << ", tabs at " << a << " and " << b << ", byte " << int(other);
                    // Whole pieces: none when one of them would be empty.
                    const bool whole = a > 0 && (b == a || b > a + 1) && b + 1 < size;
                    EXPECT_EQ(CUtility::CountWholePieces(text, '\t'), whole ? expected.size() : size_t{0})
                        << "size " << size << ", tabs at " << a << " and " << b << ", byte " << int(other);
                }
            }
        }
    }
}

// Counts: whether a text fits, and its value clamped so that sums of counts cannot overflow.
TEST(Utility, CountsFitOrAreClamped) {
    // Only all-digit text up to 2147483647 fits, and leading zeros are allowed. Longer or larger
    // digit text clamps to 2147483647, empty text gives 0, and a sign or any other character gives
    // -1.
    struct {
        const char* text;
        bool fits;
        long long value;
    } cases[] = {{"0", true, 0},
                 {"2147483647", true, 2147483647},
                 {"0002147483647", true, 2147483647},
                 {"2147483648", false, 2147483647},
                 {"99999999999", false, 2147483647},
                 {"4294967297", false, 2147483647},
                 {"123456789012345678901234567890", false, 2147483647},
                 {"", false, 0},
                 {"-1", false, -1},
                 {"1e3", false, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CUtility::CountFits(c.text), c.fits) << c.text;
        EXPECT_EQ(CUtility::ToCount(c.text), c.value) << c.text;
    }
}

TEST(Utility, TextConversions) {
    struct {
        std::string text;
        int asInt;
    } ints[] = {{"-", -1}, {"", 0}, {"12 ", -1}, {"007", 7}, {"-5", -1}, {"1.5", -1}, {"2147483647", 2147483647}};
    // ToInt gives -1 for "-" and for anything not all digits, including a trailing space, a sign
    // or a decimal point; empty text gives 0.
    for (const auto& c : ints) EXPECT_EQ(CUtility::ToInt(c.text), c.asInt) << c.text;
    EXPECT_EQ(CUtility::ToDouble("150000"), 150000.0);
    EXPECT_EQ(CUtility::ToDouble("1.5"), -1.0);
    EXPECT_EQ(CUtility::ToDouble(""), 0.0);

    EXPECT_EQ(CUtility::IntToText(-42), "-42");
    EXPECT_EQ(CUtility::DoubleToText(2.5), "2"); // rounds half to even, as printf does
    EXPECT_EQ(CUtility::DoubleToText(1234.7), "1235");
    // Whatever the value, the text printf's "%.f" gives.
    for (const double x : {0.0, -0.0, 0.5, 1.5, -2.5, 0.49999999999999994, 4503599627370497.0, 9007199254740993.0,
                           1e22, 1.7976931348623157e308, -123456789.5, 3.0e-300, 1.0 / 0.0, -1.0 / 0.0}) {
        // 400 bytes hold the 309 digits "%.f" prints for the largest double, as well as "inf" and
        // "-0".
        char expected[400];
        std::snprintf(expected, sizeof(expected), "%.f", x);
        EXPECT_EQ(CUtility::DoubleToText(x), expected) << x;
    }

    struct {
        double x;
        const char* text;
    } groups[] = {{1000, "1,000"}, {100, "100"}, {1234567, "1,234,567"}, {0, "0"}, {999999, "999,999"},
                  {1e20, "100,000,000,000,000,000,000"}};
    // A comma goes between every three digits from the right: 1e20 has 21 digits, which make seven
    // groups.
    for (const auto& c : groups) EXPECT_EQ(CUtility::GroupThousands(c.x), c.text) << c.x;
}

TEST(Utility, PathAndVersionTexts) {
    struct {
        std::string path, ext;
    } exts[] = {{"C:\\a.b\\file", ""},   {".profile", ""},       {"REPORT.RST", ".RST"},
                {"/home/x.y/file", ""}, {"dir/result.rst", ".rst"}, {"noext", ""}};
    // The dot must lie in the last path component, after either kind of separator. A name that
    // starts with its only dot has no extension, and the case of the extension is kept.
    for (const auto& c : exts) EXPECT_EQ(CUtility::GetExtension(c.path), c.ext) << c.path;

    struct {
        std::string text, major;
    } versions[] = {{"  6, 0, 2, 1  ", "6"}, {".5", ".5"}, {"", ""}, {"10.2", "10"}, {" 2005 ", "2005"}};
    // Surrounding spaces are trimmed and the text is cut at the first comma or dot, except that a
    // leading dot does not cut, so ".5" stays whole.
    for (const auto& c : versions) EXPECT_EQ(CUtility::MajorVersion(c.text), c.major) << c.text;

    // CRLF, tab and LF each become one space, while a lone CR is kept.
    EXPECT_EQ(CUtility::FlattenText("a\r\nb\tc\nd\re"), "a b c d\re");

    std::string value;
    CUtility::DashIfEmpty(value);
    EXPECT_EQ(value, "-");
}

TEST(Utility, SortNumericTextsPutsNonNumbersLastAscending) {
    // Ascending puts numbers in value order and then the non-number, which is rewritten as "-1".
    // Descending is the reverse, with "-1" first.
    CStringArray texts = {"3", "-", "10"};
    CUtility::SortNumericTexts(texts, true);
    EXPECT_EQ(texts, (CStringArray{"3", "10", "-1"}));
    CUtility::SortNumericTexts(texts, false);
    EXPECT_EQ(texts, (CStringArray{"-1", "10", "3"}));
}

namespace {

// A two-column ISortableRows over a vector. m_swaps counts SwapRows calls, and m_numeric is the
// one column reported numeric, or -1 for none.
class CRows : public ISortableRows {
public:
    explicit CRows(std::vector<CStringArray> rows) : m_rows(std::move(rows)) {}
    int ColumnCount() const override { return 2; }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    std::string Text(int row, int column) const override { return m_rows[row][column]; }
    bool IsNumericColumn(int column) const override { return column == m_numeric; }
    void SwapRows(int a, int b) override {
        std::swap(m_rows[a], m_rows[b]);
        ++m_swaps;
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> out;
        for (const auto& row : m_rows) out.push_back(row[column]);
        return out;
    }
    std::vector<CStringArray> m_rows;
    int m_swaps = 0;
    int m_numeric = -1;
};

} // namespace

TEST(Utility, SortListByColumnSortsWholeRowsByText) {
    CRows list({{"9", "nine"}, {"10", "ten"}, {"2", "two"}, {"가", "ga"}, {"B", "b"}, {"a", "a"}});
    EXPECT_TRUE(CUtility::SortListByColumn(0, true, 0, -1, list));
    // Byte order of the stored text: digits, capitals, small letters, then Korean.
    EXPECT_EQ(list.Column(0), (std::vector<std::string>{"10", "2", "9", "B", "a", "가"}));
    EXPECT_EQ(list.Column(1), (std::vector<std::string>{"ten", "two", "nine", "b", "a", "ga"}));
    // Descending by column 1 also compares bytes: "two" > "ten" > "nine" > "ga" > "b" > "a".
    EXPECT_TRUE(CUtility::SortListByColumn(1, false, 0, -1, list));
    EXPECT_EQ(list.Column(1), (std::vector<std::string>{"two", "ten", "nine", "ga", "b", "a"}));
}

// A numeric column sorts by value: 1000 after 250, a fraction in its place, a cell with no number first
// when ascending.
TEST(Utility, SortListByColumnSortsNumericColumnsByValue) {
    // "1,200" sorts as 1200, after 1000. "-" sorts first when ascending and last when descending.
    CRows list({{"1000", "a"}, {"250", "b"}, {"-", "c"}, {"33.5", "d"}, {"1,200", "f"}});
    list.m_numeric = 0;
    EXPECT_TRUE(CUtility::SortListByColumn(0, true, 0, -1, list));
    EXPECT_EQ(list.Column(0), (std::vector<std::string>{"-", "33.5", "250", "1000", "1,200"}));
    EXPECT_TRUE(CUtility::SortListByColumn(0, false, 0, -1, list));
    EXPECT_EQ(list.Column(1), (std::vector<std::string>{"f", "a", "b", "d", "c"}));
}

TEST(Utility, SortListByColumnRefusesAndNeverSwapsEqualRows) {
    CRows one(std::vector<CStringArray>{{"x", "y"}});
    // Fewer than two rows and a column past ColumnCount (2) make the sort return false.
    EXPECT_FALSE(CUtility::SortListByColumn(0, true, 0, -1, one));
    CRows empty(std::vector<CStringArray>{});
    EXPECT_FALSE(CUtility::SortListByColumn(0, true, 0, -1, empty));
    CRows same({{"k", "1"}, {"k", "2"}, {"k", "3"}});
    EXPECT_FALSE(CUtility::SortListByColumn(2, true, 0, -1, same));
    EXPECT_TRUE(CUtility::SortListByColumn(0, true, 0, -1, same));
    // With all keys equal the sort still returns true, but it swaps nothing, so the original order
    // stays.
    EXPECT_EQ(same.m_swaps, 0);
    EXPECT_EQ(same.Column(1), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(Utility, CategoryLabel) {
    struct {
        const char *gubun, *dbId, *file, *label;
    } cases[] = {
        {"1", "0", "C:\\fonts.d\\batang", "OS"}, {"1", "0", "GULIM.TTC", ""}, {"1", "0", "hwp.exe", "OS"},
        {"1", "17", "x.ttf", ""},                 {"2", "0", "a.otf", "MAC"},  {"2", "0", "a.app", "MAC(OS)"},
        {"2", "5", "-", "MAC"},                   {"3", "0", "a.exe", ""},     {"1", "0", ".ttf", "OS"},
    };
    // A DB_ID other than "0" leaves gubun "1" unlabelled but gubun "2" still "MAC". An ".app" file
    // under gubun "2" gives "MAC(OS)", and gubun "3" gives no label.
    for (const auto& c : cases) {
        EXPECT_EQ(CUtility::GetCategoryLabel(c.gubun, c.dbId, c.file), c.label) << c.gubun << c.dbId << c.file;
    }
}

TEST(Utility, MakeFolderCreatesMissingParents) {
    TempDir dir;
    const std::string deep = dir / "a/b/c";
    // MakeFolder creates every missing parent and returns true for a folder that already exists.
    // It returns false when the path, or one of its parents, is a regular file.
    EXPECT_TRUE(CUtility::MakeFolder(deep));
    struct stat st;
    ASSERT_EQ(stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(CUtility::MakeFolder(deep)); // exists already
    dir.Write("file", "x");
    EXPECT_FALSE(CUtility::MakeFolder(dir / "file"));
    EXPECT_FALSE(CUtility::MakeFolder(dir / "file/sub"));
}

TEST(Utility, ProgramFolderEndsInSlash) {
    CUtility utility;
    std::string exeFolder = utility.GetProgramFolder();
    EXPECT_EQ(exeFolder.back(), '/');
    // SetProgramFolder adds the missing trailing slash, and the settings path is that folder plus
    // "VskSetting.ini".
    utility.SetProgramFolder("/tmp/home");
    EXPECT_EQ(utility.GetProgramFolder(), "/tmp/home/");
    EXPECT_EQ(utility.GetSettingPath(), "/tmp/home/VskSetting.ini");
}

TEST(Utility, ResourcesAndTimeStamps) {
    EXPECT_EQ(CUtility::LoadText(CUtility::kIdsAppTitle), "Veskar4");
    EXPECT_EQ(CUtility::LoadText(CUtility::kIdsHeaderVersion), "1");
    // An unknown id gives empty text. GetTimeStamp(true) gives eight digits, an underscore and six
    // digits; false gives the eight alone.
    EXPECT_EQ(CUtility::LoadText(12345), "");
    EXPECT_TRUE(std::regex_match(CUtility::GetTimeStamp(true), std::regex("\\d{8}_\\d{6}")));
    EXPECT_TRUE(std::regex_match(CUtility::GetTimeStamp(false), std::regex("\\d{8}")));
}
