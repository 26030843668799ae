// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <hivex.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/CHiveBuilder.h"
#include "platform/CHiveRegistry.h"
#include "platform/CMemoryRegistry.h"
#include "platform/CWineRegistry.h"
#include "support/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

// Collects subkey names and records a failed enumeration as a test failure naming the key, so
// callers only compare the list.
Names Subkeys(const IRegistry& r, const std::string& key) {
    Names names;
    EXPECT_TRUE(r.EnumSubkeys(key, names)) << key;
    return names;
}

std::string Text(const IRegistry& r, const std::string& key, const std::string& name) {
    std::string value;
    return r.ReadString(key, name, value) ? value : "<none>";
}

// One description, written three ways (kept in memory, as a hive, as a Wine file), must read the same.
void Describe(CMemoryRegistry& r) {
    // App Paths subkeys mix case, include a leading underscore and one key with no values, so
    // ordering and case folding are both exercised.
    const std::string app = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    r.SetString(app + "\\zeta.exe", "", "C:\\Zeta\\zeta.exe");
    r.SetString(app + "\\Alpha.EXE", "", "\"C:\\Program Files\\Alpha\\alpha.exe\"");
    r.SetString(app + "\\Alpha.EXE", "Path", "%ProgramFiles%\\Alpha", kRegExpandSz);
    r.SetString(app + "\\_under.exe", "", "C:\\u.exe");
    r.CreateKey(app + "\\empty.exe");
    // Non-ASCII text, quotes and a trailing backslash must survive whatever escaping each format
    // applies.
    r.SetString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner", "가나다 \"주식회사\"\\");
    // ProductOptions exists in two control sets with different types, and Select\Current names set
    // 2. CurrentControlSet must therefore resolve to ControlSet002, not to the first set.
    r.SetMultiString("SYSTEM\\ControlSet002\\Control\\ProductOptions", "ProductSuite", {"Enterprise", "Terminal Server"});
    r.SetString("SYSTEM\\ControlSet002\\Control\\ProductOptions", "ProductType", "ServerNT");
    r.SetString("SYSTEM\\ControlSet001\\Control\\ProductOptions", "ProductType", "WinNT"); // the old set
    r.SetDword("SYSTEM\\Select", "Current", 2);
    r.SetValue("SYSTEM\\ControlSet002\\Control", "Blob", SRegValue::Binary(std::vector<uint8_t>(70, 0x5A)));
}

// Every path and value name is looked up in a case different from how Describe wrote it, so a
// backend that matched case would fail. Subkeys come back in Windows order, and value names come
// with the default's empty name first.
void ExpectDescribed(const IRegistry& r) {
    const std::string app = "software\\microsoft\\windows\\currentversion\\app paths";
    // Windows order: upper-cased names, so "_" (after "Z") follows the letters.
    EXPECT_EQ(Subkeys(r, app), (Names{"Alpha.EXE", "empty.exe", "zeta.exe", "_under.exe"}));
    EXPECT_EQ(Text(r, app + "\\ALPHA.exe", ""), "\"C:\\Program Files\\Alpha\\alpha.exe\"");
    EXPECT_EQ(Text(r, app + "\\alpha.exe", "PATH"), "%ProgramFiles%\\Alpha");
    SRegValue value;
    ASSERT_TRUE(r.ReadValue(app + "\\alpha.exe", "path", value));
    EXPECT_EQ(value.type, kRegExpandSz);
    // OpenKey succeeds on a key that has no values while reading its default fails, so a key can
    // exist without a default value.
    EXPECT_TRUE(r.OpenKey(app + "\\EMPTY.EXE"));
    EXPECT_FALSE(r.ReadValue(app + "\\empty.exe", "", value)); // a key without a default value
    EXPECT_FALSE(r.OpenKey(app + "\\missing.exe"));
    EXPECT_EQ(Text(r, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner"), "가나다 \"주식회사\"\\");

    // CurrentControlSet is the set that Select\Current names.
    EXPECT_EQ(Text(r, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType"), "ServerNT");
    std::vector<std::string> suite;
    ASSERT_TRUE(r.ReadMultiString("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductSuite", suite));
    EXPECT_EQ(suite, (Names{"Enterprise", "Terminal Server"}));
    uint32_t current = 0;
    EXPECT_TRUE(r.ReadDword("SYSTEM\\Select", "current", current));
    EXPECT_EQ(current, 2u);
    // The blob is read through CurrentControlSet and found, because that path resolves to
    // ControlSet002, where Describe wrote it.
    ASSERT_TRUE(r.ReadValue("SYSTEM\\CurrentControlSet\\Control", "Blob", value));
    EXPECT_EQ(value.type, kRegBinary);
    EXPECT_EQ(value.data, std::vector<uint8_t>(70, 0x5A));
    Names values;
    EXPECT_TRUE(r.EnumValues(app + "\\Alpha.exe", values));
    EXPECT_EQ(values, (Names{"", "Path"}));
}

} // namespace

// The in-memory form is the reference that the hive and Wine forms must match through the same
// ExpectDescribed.
TEST(Registry, MemoryRegistryIgnoresCaseAndFollowsTheCurrentControlSet) {
    CMemoryRegistry r;
    Describe(r);
    ExpectDescribed(r);
}

// Without Select, a literal CurrentControlSet key answers when one exists, otherwise ControlSet001
// does.
TEST(Registry, ControlSetWithoutSelectIsTheKeyItselfOrTheFirstSet) {
    CMemoryRegistry literal;
    literal.SetString("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType", "LanmanNT");
    EXPECT_EQ(Text(literal, "System\\CurrentControlSet\\Control\\ProductOptions", "ProductType"), "LanmanNT");

    CMemoryRegistry first;
    first.SetString("SYSTEM\\ControlSet001\\Control\\ProductOptions", "ProductType", "WinNT");
    EXPECT_EQ(Text(first, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType"), "WinNT");

    // A Select naming a set that is not there is not followed.
    first.SetDword("SYSTEM\\Select", "Current", 7);
    EXPECT_EQ(Text(first, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType"), "WinNT");
}

// Reads check the stored type: a DWORD is not returned as a string, nor a string as a DWORD. A
// missing key or an empty key path only returns false.
TEST(Registry, ValuesOfWrongTypeAreNotStrings) {
    CMemoryRegistry r;
    r.SetDword("K", "D", 5);
    r.SetString("K", "S", "5");
    std::string text;
    uint32_t number = 0;
    EXPECT_FALSE(r.ReadString("K", "D", text));
    EXPECT_FALSE(r.ReadDword("K", "S", number));
    EXPECT_FALSE(r.ReadString("K\\Missing", "S", text));
    EXPECT_FALSE(r.ReadString("", "S", text));
}

// A value's text is the scanned system's: every reader gets it with its control characters made spaces,
// while the raw value keeps its bytes.
TEST(Registry, StringValuesComeWithoutControlCharacters) {
    // Tab, CR, LF, ESC, BEL and the two-byte UTF-8 form of the C1 control 0x9B each turn into a
    // space, with the CR-LF pair giving a single space. Hangul and other printable text pass
    // unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"plain 한글", "plain 한글"},
        {"a\tb\r\nc\nd", "a b c d"},
        {"\x1b[2Jclear\a", " [2Jclear "},
        {"c1\xC2\x9B"
         "31m",
         "c1 31m"},
    };
    CMemoryRegistry r;
    for (const auto& [text, clean] : cases) {
        r.SetString("K", "S", text);
        r.SetValue("K", "M", SRegValue::MultiString({text, "two"}));
        EXPECT_EQ(Text(r, "K", "S"), clean) << text;
        std::vector<std::string> list;
        ASSERT_TRUE(r.ReadMultiString("K", "M", list));
        EXPECT_EQ(list, (Names{clean, "two"})) << text;
        SRegValue raw;
        ASSERT_TRUE(r.ReadValue("K", "S", raw));
        // The raw bytes are the ones SetString stored, so only text readers see the replacement.
        EXPECT_EQ(raw.data, SRegValue::String(text).data);
    }
}

// Each hive file takes the keys under its root name from the same description. Both are mounted
// under those names and must then pass ExpectDescribed unchanged, while a root that was never
// mounted finds nothing.
TEST(Registry, BuiltHivesReadBackThroughHivex) {
    CMemoryRegistry description;
    Describe(description);
    TempDir dir;
    std::string error;
    ASSERT_TRUE(CHiveBuilder::Write(description, "SOFTWARE", dir / "SOFTWARE", error)) << error;
    ASSERT_TRUE(CHiveBuilder::Write(description, "SYSTEM", dir / "SYSTEM", error)) << error;

    CHiveRegistry hives;
    ASSERT_TRUE(hives.Mount("SOFTWARE", dir / "SOFTWARE", error)) << error;
    ASSERT_TRUE(hives.Mount("SYSTEM", dir / "SYSTEM", error)) << error;
    ExpectDescribed(hives);
    EXPECT_FALSE(hives.OpenKey("HARDWARE\\DESCRIPTION\\System")); // not mounted
}

// EmptyHive builds an 8192-byte hive holding only a named root. It is opened with hivex directly
// rather than through CHiveRegistry, so the bytes are checked against the library itself. The name
// hivex_node_name returns is released with free.
TEST(Registry, EmptyHiveIsTheSmallestHivexAccepts) {
    const std::vector<uint8_t> hive = CHiveBuilder::EmptyHive("ROOT");
    EXPECT_EQ(hive.size(), 8192u);
    TempDir dir;
    const std::string path = dir.Write("empty", std::string(hive.begin(), hive.end()));
    hive_h* h = hivex_open(path.c_str(), 0);
    ASSERT_NE(h, nullptr);
    char* name = hivex_node_name(h, hivex_root(h));
    EXPECT_STREQ(name, "ROOT");
    EXPECT_EQ(hivex_node_nr_children(h, hivex_root(h)), 0u);
    free(name);
    hivex_close(h);
}

// Mount refuses 9000 bytes of 'x' with an error naming the file, and it refuses a path where no
// file exists.
TEST(Registry, DamagedHiveIsRefused) {
    TempDir dir;
    CHiveRegistry hives;
    std::string error;
    EXPECT_FALSE(hives.Mount("SOFTWARE", dir.Write("garbage", std::string(9000, 'x')), error));
    EXPECT_NE(error.find("garbage"), std::string::npos);
    EXPECT_FALSE(hives.Mount("SOFTWARE", dir / "missing", error));
}

// Format then Parse must reproduce everything Describe wrote, including the control-set link and
// the case folding.
TEST(Registry, WineFileRoundTrip) {
    CMemoryRegistry description;
    Describe(description);
    CWineRegistry wine;
    std::string error;
    ASSERT_TRUE(wine.Parse(CWineRegistry::Format(description), error)) << error;
    ExpectDescribed(wine);
}

// A Wine system.reg from the test data: values carry "\x" escapes, a binary value continues over
// two lines, and there is no Select key, so CurrentControlSet follows its link value.
TEST(Registry, ReadsAWineSystemReg) {
    CWineRegistry r;
    std::string error;
    ASSERT_TRUE(r.Load(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", error)) << error;
    const std::string nt = "Software\\Microsoft\\Windows NT\\CurrentVersion";
    EXPECT_EQ(Text(r, nt, "CurrentVersion"), "5.1");
    EXPECT_EQ(Text(r, nt, "RegisteredOwner"), "가나다 \"test\""); // "\x" escapes
    const std::string app = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    EXPECT_EQ(Subkeys(r, app), (Names{"gana.exe", "wordpad.exe"}));
    EXPECT_EQ(Text(r, app + "\\gana.exe", ""), "\"C:\\Program Files\\Gana\\gana.exe\"");
    SRegValue value;
    ASSERT_TRUE(r.ReadValue(app + "\\wordpad.exe", "", value));
    EXPECT_EQ(value.type, kRegExpandSz);
    ASSERT_TRUE(r.ReadValue(nt, "DigitalProductId", value)); // hex continued over two lines
    EXPECT_EQ(value.type, kRegBinary);
    EXPECT_EQ(value.data.size(), 31u);
    EXPECT_EQ(value.data.back(), 0x30);
    // No Select key: the link value on CurrentControlSet leads to ControlSet001.
    EXPECT_EQ(Text(r, "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName"), "WINEPC");
    EXPECT_EQ(Text(r, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "Identifier"),
              "x86 Family 6 Model 158 Stepping 10");
}

// A file without the Wine header, such as REGEDIT4, is refused as a whole. Inside a Wine file, bad
// lines are dropped and the rest loads: a value before any key, an unknown type, an unterminated
// string, bad hex digits and a hex continuation that never arrives. The doubled backslash in
// "[A\\\\B]" names key A\B, and "@" sets the default value.
TEST(Registry, WineParserSkipsWhatItCannotRead) {
    CWineRegistry r;
    std::string error;
    EXPECT_FALSE(r.Parse("REGEDIT4\n[A]\n\"x\"=\"1\"\n", error));
    const std::string text = "WINE REGISTRY Version 2\n"
                             "\"orphan\"=\"no key yet\"\n"
                             "[A\\\\B] 1\n"
                             "\"good\"=dword:0000002a\n"
                             "\"bad\"=what:ever\n"
                             "\"unterminated\"=\"abc\n"
                             "\"hex\"=hex:zz\n"
                             "\"cont\"=hex:01,\\\n"
                             "[C]\n"
                             "@=\"default\"\n";
    ASSERT_TRUE(r.Parse(text, error)) << error;
    uint32_t good = 0;
    EXPECT_TRUE(r.ReadDword("A\\B", "good", good));
    EXPECT_EQ(good, 42u);
    Names values;
    EXPECT_TRUE(r.EnumValues("A\\B", values));
    EXPECT_EQ(values, (Names{"good"}));
    EXPECT_EQ(Text(r, "C", ""), "default");
}

// Every value written to a Wine file reads back as the same type and bytes, and names come back as
// they were, whatever they hold.
TEST(Registry, WineFileGivesBackEveryValueExactly) {
    // The data does not form whole UTF-16 strings: odd length, no terminating NUL, a NUL followed
    // by a digit, empty data and a three-byte DWORD. Multi-strings start items with digits, so an
    // escaped NUL must not absorb the digit after it. Names hold quotes, backslashes and brackets,
    // and one row is the empty default name.
    struct SCase {
        const char* name;
        SRegValue value;
    };
    const std::vector<uint8_t> oddText = {'a', 0, 'b'};            // half a UTF-16 unit at the end
    const std::vector<uint8_t> noNul = {'a', 0, 'b', 0};           // no terminating NUL
    const std::vector<uint8_t> nulThenDigit = {0, 0, '7', 0, 0, 0}; // "\0" then "7"
    const SCase cases[] = {
        {"multi", SRegValue::MultiString({"a", "1b", "2"})},
        {"octal", SRegValue::MultiString({"x", "01234567", "8"})},
        {"odd", {kRegSz, oddText}},
        {"unterminated", {kRegExpandSz, noNul}},
        {"nul7", {kRegSz, nulThenDigit}},
        {"empty", {kRegSz, {}}},
        {"short dword", {kRegDword, {1, 2, 3}}},
        {"controls", SRegValue::String("\a\x1b\t\r\n\"\\ 한글 \x7f")},
        {"q\"uo\\te]", SRegValue::Dword(7)},
        {"", SRegValue::String("default")},
    };
    CMemoryRegistry description;
    // Brackets and quotes in the key path must not end or break the section header; the enumerated
    // subkey must come back with its brackets.
    const std::string key = "SOFTWARE\\we]ird [key]\\\"quoted\"\\x";
    for (const SCase& c : cases) description.SetValue(key, c.name, c.value);
    CWineRegistry wine;
    std::string error;
    ASSERT_TRUE(wine.Parse(CWineRegistry::Format(description), error)) << error;
    for (const SCase& c : cases) {
        SRegValue read;
        ASSERT_TRUE(wine.ReadValue(key, c.name, read)) << c.name;
        EXPECT_EQ(read.type, c.value.type) << c.name;
        EXPECT_EQ(read.data, c.value.data) << c.name;
    }
    std::vector<std::string> names;
    ASSERT_TRUE(wine.EnumSubkeys("SOFTWARE", names));
    EXPECT_EQ(names, (Names{"we]ird [key]"}));
}

// A key nested far deeper than Windows allows is refused with a log line, without using up the stack,
// and the keys after it still load.
TEST(Registry, DeeplyNestedKeysNeitherCrashNorLoad) {
    // Wine section headers separate levels with escaped double backslashes. path has 200000
    // levels, while limit has exactly kMaxKeyDepth levels and so is the deepest one accepted.
    const int deep = 200000;
    std::string path = "a";
    for (int i = 1; i < deep; ++i) path += "\\\\a";
    std::string limit = "b";
    for (size_t i = 1; i < CMemoryRegistry::kMaxKeyDepth; ++i) limit += "\\\\b";
    CaptureLog log;
    {
        CWineRegistry wine;
        std::string error;
        ASSERT_TRUE(wine.Parse("WINE REGISTRY Version 2\n[" + path + "] 0\n\"x\"=\"1\"\n[" + limit +
                                   "] 0\n\"y\"=\"2\"\n[c] 0\n\"z\"=\"3\"\n",
                               error));
        EXPECT_FALSE(wine.OpenKey("a"));
        std::string limitKey = limit;
        // Turns each escaped double backslash into one, giving the registry path of the limit key.
        for (size_t at; (at = limitKey.find("\\\\")) != std::string::npos;) limitKey.erase(at, 1);
        EXPECT_EQ(Text(wine, limitKey, "y"), "2");
        EXPECT_EQ(Text(wine, "c", "z"), "3");
    }
    // Exactly one log line: the deep key is refused, while the limit key and the key after it
    // load. The line starts with the refused path as written in the file.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("REGISTRY KEY TOO DEEP : [a\\\\a", 0), 0u);

    // Built in memory, where nothing refuses it: freeing it must not recurse either.
    auto memory = std::make_unique<CMemoryRegistry>();
    std::string memoryKey = "a";
    for (int i = 1; i < deep; ++i) memoryKey += "\\a";
    // SetDword creates all 200000 levels of the path at once.
    memory->SetDword(memoryKey, "v", 1);
    uint32_t v = 0;
    EXPECT_TRUE(memory->ReadDword(memoryKey, "v", v));
    // Destroying the tree happens here, inside the test, so deep recursion on free would crash
    // this test.
    memory.reset();
}
