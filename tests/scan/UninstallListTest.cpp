// SPDX-License-Identifier: Apache-2.0
// Which installed-programs entries count (those Apps & Features shows) and what each says, read from a
// registry in memory, a user's hive file and a Wine user.reg alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/CHiveBuilder.h"
#include "platform/CHiveRegistry.h"
#include "platform/CMemoryRegistry.h"
#include "platform/CWineRegistry.h"
#include "scan/CUninstallList.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;

namespace {

// The per-user list key, used both as a path below a root when writing and as the key handed to
// Read.
const std::string kList = CUninstallList::kUserKey;

// Every kind of entry a list holds, under the root given ("" or a hive's root key).
void Describe(CMemoryRegistry& r, const std::string& root) {
    const std::string list = root + kList + "\\";
    // The blanks around the name and the tab inside it come out as "Fern Notes 2" in kExpected.
    r.SetString(list + "Visible", "DisplayName", "  Fern Notes\t2 ");
    r.SetString(list + "Visible", "Publisher", "Fernleaf Software");
    r.SetString(list + "Visible", "DisplayVersion", "4.2.1");
    r.SetString(list + "Visible", "DisplayIcon", "\"C:\\Program Files\\Fern\\FNotes.EXE\",0");
    // Quoted and ending in a backslash; kExpected holds the folder with neither.
    r.SetString(list + "Visible", "InstallLocation", "\"C:\\Program Files\\Fern\\\"");
    r.SetString(list + "Component", "DisplayName", "Fern Runtime");
    // Each subkey from here on carries one mark that keeps it out of kExpected: SystemComponent 1,
    // a ParentKeyName, any ReleaseType, no DisplayName or a blank one. SystemComponent 0 alone
    // does not hide ComponentOff.
    r.SetDword(list + "Component", "SystemComponent", 1);
    r.SetString(list + "ComponentOff", "DisplayName", "Fern Tools");
    r.SetDword(list + "ComponentOff", "SystemComponent", 0);
    r.SetString(list + "Child", "DisplayName", "Fern Spell Pack");
    r.SetString(list + "Child", "ParentKeyName", "Visible");
    r.SetString(list + "KB1001", "DisplayName", "Update for Fern Notes");
    r.SetString(list + "KB1001", "ReleaseType", "Update");
    r.SetString(list + "KB1002", "DisplayName", "Hotfix for Windows XP (KB1002)");
    r.SetString(list + "KB1002", "ReleaseType", "Hotfix");
    r.SetString(list + "KB1003", "DisplayName", "Security Update for Windows XP (KB1003)");
    r.SetString(list + "KB1003", "ReleaseType", "Security Update");
    r.SetString(list + "NoName", "UninstallString", "C:\\nothing\\uninst.exe");
    r.SetString(list + "BlankName", "DisplayName", "   ");
    // A DisplayName stored as an expandable string still counts, and an .ico icon names no
    // executable, so Bare's exe field stays empty.
    r.SetString(list + "Bare", "DisplayName", "Bare Tool", kRegExpandSz);
    r.SetString(list + "Bare", "DisplayIcon", "C:\\Bare\\bare.ico");
}

std::vector<std::string> Shown(const IRegistry& r, const std::string& key) {
    std::vector<std::string> rows;
    // EXPECT_TRUE checks that the list key was found. Each visit returns true to go on, and the
    // fields are joined with bars, so an empty field shows as two bars side by side.
    EXPECT_TRUE(CUninstallList::Read(r, key, [&](const std::string& subkey, const CUninstallList::SEntry& e) {
        rows.push_back(subkey + ": " + e.company + "|" + e.product + "|" + e.version + "|" + e.exeFile + "|" +
                       e.location);
        return true;
    }));
    return rows;
}

// Rows are in subkey-name order, and ElementsAreArray checks that order too, so each registry kind
// must hand the subkeys over in this order.
const char* const kExpected[] = {
    "Bare: |Bare Tool|||", "ComponentOff: |Fern Tools|||",
    "Visible: Fernleaf Software|Fern Notes 2|4.2.1|FNotes.EXE|C:\\Program Files\\Fern"};

}  // namespace

TEST(UninstallList, OnlyWhatAppsAndFeaturesShowsFromEveryKindOfRegistry) {
    CMemoryRegistry memory;
    Describe(memory, "");
    EXPECT_THAT(Shown(memory, kList), ::testing::ElementsAreArray(kExpected));

    // A user's hive file, read with its root as the registry's root.
    CMemoryRegistry hive;
    // The hive is built under the root key "$$$PROTO.HIV" and mounted with an empty prefix, so its
    // contents sit at the registry's top, as in the memory case.
    Describe(hive, "$$$PROTO.HIV\\");
    TempDir dir;
    std::string error;
    ASSERT_TRUE(CHiveBuilder::Write(hive, "$$$PROTO.HIV", dir / "NTUSER.DAT", error)) << error;
    CHiveRegistry user;
    ASSERT_TRUE(user.Mount("", dir / "NTUSER.DAT", error)) << error;
    EXPECT_THAT(Shown(user, kList), ::testing::ElementsAreArray(kExpected));
    // The same list reached by a differently cased path: lookups in the hive ignore case.
    EXPECT_THAT(Shown(user, "SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion\\uninstall"),
                ::testing::ElementsAreArray(kExpected));

    // Wine's user.reg.
    ASSERT_TRUE(CWineRegistry::Save(memory, dir / "user.reg", error, CWineRegistry::kUserRoot)) << error;
    CWineRegistry wine;
    ASSERT_TRUE(wine.Load(dir / "user.reg", error)) << error;
    EXPECT_THAT(Shown(wine, kList), ::testing::ElementsAreArray(kExpected));

    // A list that is not there; a visit that asks to stop.
    EXPECT_FALSE(
        CUninstallList::Read(memory, CUninstallList::kMachine32Key, [](auto&, auto&) { return true; }));
    int visits = 0;
    // The visitor returns false on its second call. That ends the walk after two visits, while
    // Read still answers true.
    EXPECT_TRUE(CUninstallList::Read(user, kList, [&](auto&, auto&) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);
}

TEST(UninstallList, ExecutableNamedByTheIcon) {
    struct SCase {
        const char* icon;
        const char* exe;
    };
    const SCase cases[] = {
        {"C:\\Program Files\\App\\app.exe", "app.exe"},
        {"\"C:\\Program Files\\App\\App.EXE\",0", "App.EXE"},
        {"C:\\Program Files\\App\\app.exe,-101", "app.exe"},
        {"%ProgramFiles%\\App\\app.exe , 2", "app.exe"},
        {"app.exe", "app.exe"},
        {"C:\\Program Files\\App,1\\app.exe", "app.exe"},  // a comma in a folder is no icon index
        {"C:\\Windows\\Installer\\{1234}\\icon.ico", ""},
        {"C:\\App\\app.dll,3", ""},
        {"C:\\App\\.exe", ""},
        {"", ""},
    };
    // Surrounding quotes and a trailing ",index" (blanks allowed around the comma) are cut off,
    // and only the file name is kept. Anything but a .exe in any letter case, with a name before
    // the dot, gives "".
    for (const SCase& c : cases) EXPECT_EQ(CUninstallList::ExeFromIcon(c.icon), c.exe) << c.icon;
}
