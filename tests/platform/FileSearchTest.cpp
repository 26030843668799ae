// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/CEnvironment.h"
#include "platform/CFileSearch.h"
#include "platform/CMemoryRegistry.h"
#include "platform/COfflineTarget.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

// ExpandFirst looks only at the first "%name%" pair: a known name replaces everything up to its
// closing '%', and an unknown name, a lone '%' or "%%" leaves the value unchanged.
TEST(Environment, AppPathsExpansionTakesTheFirstPairOnly) {
    const std::map<std::string, std::string> vars = {{"ProgramFiles", "C:\\Program Files"},
                                                     {"SystemRoot", "C:\\WINDOWS"},
                                                     {"Long", std::string(250, 'a') + "가나다라마바사아자차카"}};
    // The lookup returns false for names not in vars, which is how an undefined variable is told
    // apart from an empty one.
    const CEnvironment::CLookup lookup = [&](const std::string& name, std::string& value) {
        const auto it = vars.find(name);
        if (it == vars.end()) return false;
        value = it->second;
        return true;
    };
    struct SCase {
        const char* value;
        const char* expanded;
    };
    const SCase cases[] = {
        {"%ProgramFiles%\\App\\app.exe", "C:\\Program Files\\App\\app.exe"},
        {"x:\\%SystemRoot%\\notepad.exe", "C:\\WINDOWS\\notepad.exe"}, // text before the first "%" goes
        {"%SystemRoot%\\%ProgramFiles%\\a.exe", "C:\\WINDOWS\\%ProgramFiles%\\a.exe"}, // once only
        {"%Undefined%\\a.exe", "%Undefined%\\a.exe"},
        {"%Undefined%SystemRoot%\\a.exe", "%Undefined%SystemRoot%\\a.exe"}, // the first pair decides
        {"C:\\100%\\a.exe", "C:\\100%\\a.exe"},                            // a lone "%"
        {"%%\\a.exe", "%%\\a.exe"},
        {"C:\\plain.exe", "C:\\plain.exe"},
    };
    for (const SCase& c : cases) EXPECT_EQ(CEnvironment::ExpandFirst(c.value, lookup), c.expanded) << c.value;

    // At most 260 characters of the variable, never half a character.
    const std::string longValue = CEnvironment::ExpandFirst("%Long%!", lookup);
    // The value is 250 'a' plus 11 Hangul syllables; the 260-character limit keeps 250 + 10, so
    // the last syllable goes whole, not as a partial UTF-8 sequence.
    EXPECT_EQ(longValue, std::string(250, 'a') + "가나다라마바사아자차" + "!");

    // ExpandAll replaces every defined pair and keeps "%x%" and the trailing "%%" as they stand.
    EXPECT_EQ(CEnvironment::ExpandAll("%SystemRoot%;%x%;%ProgramFiles%\\%%", lookup),
              "C:\\WINDOWS;%x%;C:\\Program Files\\%%");

    CEnvironment env;
    // Names compare ignoring case: "PATH" overwrites the value of "Path" but keeps the first
    // spelling, so one variable remains.
    env.Set("Path", "a");
    env.Set("PATH", "b");
    std::string value;
    ASSERT_TRUE(env.Get("path", value));
    EXPECT_EQ(value, "b");
    ASSERT_EQ(env.Variables().size(), 1u);
    EXPECT_EQ(env.Variables()[0].first, "Path");
}

TEST(FileSearch, WindowsWildcards) {
    struct SCase {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Case is ignored, "*.*" also matches names without a dot, "app.*" matches "app" but not
    // "apple", and '[', ']' and '\' are plain characters.
    const SCase cases[] = {
        {"*.exe", "SETUP.EXE", true},  {"*.exe", "setup.exe.txt", false}, {"?.exe", "a.exe", true},
        {"?.exe", "ab.exe", false},    {"*.*", "README", true},           {"*.*", "a.b", true},
        {"app.*", "app", true},        {"app.*", "apple", false},         {"[a].exe", "[A].EXE", true},
        {"[a].exe", "a.exe", false},   {"a\\b", "a\\b", true},            {"*", ".hidden", true},
        {"g*.exe", "GANA.exe", true},  {"*.ex?", "x.exe", true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CFileSearch::Matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

TEST(FileSearch, FirstMatchInWindowsOrder) {
    TempDir dir;
    for (const char* name : {"zeta.exe", "Alpha.exe", "_under.exe", "beta.EXE", "readme.txt"}) dir.Write(name, "");
    fs::create_directories(dir / "Sub");
    dir.Write("Sub/b.exe", "");
    dir.Write("Sub/A.exe", "");

    CFileSearch::SFound found;
    // The third argument true searches as a drive root, where no "." entry comes first; "*.exe"
    // finds "Alpha.exe" because order ignores case.
    ASSERT_TRUE(CFileSearch::FindFirstIn(dir.Path(), "*.exe", true, found));
    EXPECT_EQ(found.name, "Alpha.exe");
    ASSERT_TRUE(CFileSearch::FindFirstIn(dir.Path(), "Z*", true, found));
    EXPECT_EQ(found.name, "zeta.exe");
    ASSERT_TRUE(CFileSearch::FindFirstIn(dir.Path(), "b*", true, found));
    EXPECT_EQ(found.name, "beta.EXE");
    EXPECT_FALSE(found.isFolder);
    // Matches the folder "Sub", since folders are searched alongside files.
    ASSERT_TRUE(CFileSearch::FindFirstIn(dir.Path(), "s*", true, found));
    EXPECT_TRUE(found.isFolder);
    EXPECT_FALSE(CFileSearch::FindFirstIn(dir.Path(), "*.dll", true, found));
    // A folder that does not exist is a failed search, not an error.
    EXPECT_FALSE(CFileSearch::FindFirstIn(dir / "none", "*", true, found));
    // "_" sorts after the letters, as NTFS upper-cases names before comparing.
    EXPECT_TRUE(CFileSearch::NtfsLess("zeta", "_under"));
    EXPECT_TRUE(CFileSearch::NtfsLess("a", "B"));

    // Outside a drive root a search meets "." first.
    ASSERT_TRUE(CFileSearch::FindFirstIn(dir / "Sub", "*", false, found));
    EXPECT_EQ(found.name, ".");
    ASSERT_TRUE(CFileSearch::FindFirstIn(dir / "Sub", "*.exe", false, found));
    EXPECT_EQ(found.name, "A.exe");
    EXPECT_EQ(found.hostPath, dir.Path() + "/Sub/A.exe");
}

TEST(FileSearch, ThroughAnOfflineTarget) {
    TempDir dir;
    dir.Write("Tools/Bin/TOOL.EXE", "MZ");
    dir.Write("root.exe", "MZ");
    COfflineTarget target(dir.Path(), std::make_unique<CMemoryRegistry>());
    CFileSearch::SFound found;
    ASSERT_TRUE(CFileSearch::FindFirst(target, "C:\\tools\\bin\\tool.exe", found));
    EXPECT_EQ(found.name, "TOOL.EXE");
    EXPECT_EQ(found.storedPath, "C:\\Tools\\Bin\\TOOL.EXE");
    // A pattern ending in "*" meets "." first, whose stored path is the folder itself, spelled as
    // stored on disk.
    ASSERT_TRUE(CFileSearch::FindFirst(target, "C:\\TOOLS\\*", found));
    EXPECT_EQ(found.name, ".");
    EXPECT_EQ(found.storedPath, "C:\\Tools");
    ASSERT_TRUE(CFileSearch::FindFirst(target, "c:\\*.exe", found)); // a drive root has no "." entry
    EXPECT_EQ(found.name, "root.exe");
    EXPECT_EQ(found.storedPath, "C:\\root.exe");
    // Wildcards are only accepted in the last part; a trailing backslash (empty last part) and a
    // path without a drive also fail.
    EXPECT_FALSE(CFileSearch::FindFirst(target, "C:\\T*\\Bin\\tool.exe", found)); // wildcards in a folder
    EXPECT_FALSE(CFileSearch::FindFirst(target, "C:\\Tools\\", found));
    EXPECT_FALSE(CFileSearch::FindFirst(target, "tool.exe", found));
    EXPECT_FALSE(CFileSearch::FindFirst(target, "C:\\Tools\\missing.exe", found));
}
