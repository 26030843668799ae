// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/CHomeFolder.h"
#include "support/TempDir.h"

namespace {

// A machine laid out for every case at once: a folder for --home, one for VESKAR_HOME, a program folder
// with and one without checklist.dat, the installed reference files, a data home and a user home.
struct SMachine {
    TempDir root;
    SMachine() {
        root.Write("option/.keep", "");
        root.Write("env/.keep", "");
        root.Write("portable/checklist.dat", "portable");
        root.Write("installed/bin/.keep", "");
        root.Write("installed/share/veskar/refdata/checklist.dat", "checklist");
        root.Write("installed/share/veskar/refdata/package.dat", "package");
        root.Write("installed/share/veskar/refdata/README", "not a reference file");
        root.Write("user/.keep", "");
    }
    CHomeFolder::SInputs Inputs() const {
        CHomeFolder::SInputs in;
        in.programFolder = root / "installed/bin";
        in.refdataSource = CHomeFolder::InstalledRefdata(in.programFolder);
        in.xdgDataHome = root / "data";
        in.userHome = root / "user";
        return in;
    }
};

} // namespace

TEST(HomeFolder, OptionThenEnvironmentThenPortableFolderThenDataHome) {
    SMachine m;
    struct SCase {
        const char* name;
        bool option, environment, portable;
        std::string folder;
        CHomeFolder::ESource source;
    };
    const SCase cases[] = {
        {"--home wins over everything", true, true, true, m.root / "option/", CHomeFolder::kOption},
        {"VESKAR_HOME over the program folder", false, true, true, m.root / "env/", CHomeFolder::kEnvironment},
        {"a program folder holding checklist.dat", false, false, true, m.root / "portable/",
         CHomeFolder::kProgramFolder},
        {"the data home otherwise", false, false, false, m.root / "data/veskar/", CHomeFolder::kDataHome},
    };
    for (const SCase& c : cases) {
        CHomeFolder::SInputs in = m.Inputs();
        if (c.option) in.option = m.root / "option";
        if (c.environment) in.environment = m.root / "env";
        if (c.portable) in.programFolder = m.root / "portable";
        CHomeFolder::SChoice choice = CHomeFolder::Resolve(in);
        EXPECT_TRUE(choice.ok) << c.name << ": " << choice.message;
        EXPECT_EQ(choice.folder, c.folder) << c.name;
        EXPECT_EQ(choice.source, c.source) << c.name;
        // Only the data home is made or filled; a folder the user named is left as it is.
        EXPECT_FALSE(FileExists(m.root / "option/checklist.dat")) << c.name;
        EXPECT_FALSE(FileExists(m.root / "env/checklist.dat")) << c.name;
    }
}

TEST(HomeFolder, DataHomeIsMadeAndSeededOnceWithOneLineSayingSo) {
    SMachine m;
    CHomeFolder::SChoice first = CHomeFolder::Resolve(m.Inputs());
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.seeded, (std::vector<std::string>{"checklist.dat", "package.dat"}));
    EXPECT_EQ(ReadFileBytes(m.root / "data/veskar/checklist.dat"), "checklist");
    EXPECT_FALSE(FileExists(m.root / "data/veskar/README"));
    EXPECT_NE(first.message.find("made the home folder " + m.root / "data/veskar/"), std::string::npos);
    EXPECT_EQ(first.message.find('\n'), std::string::npos);

    // A later start says nothing and keeps a reference file the user has updated since.
    m.root.Write("data/veskar/checklist.dat", "updated");
    CHomeFolder::SChoice again = CHomeFolder::Resolve(m.Inputs());
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.seeded.empty());
    EXPECT_EQ(again.message, "");
    EXPECT_EQ(ReadFileBytes(m.root / "data/veskar/checklist.dat"), "updated");

    // One that went missing comes back, and the line says so.
    std::remove((m.root / "data/veskar/package.dat").c_str());
    CHomeFolder::SChoice mended = CHomeFolder::Resolve(m.Inputs());
    EXPECT_EQ(mended.seeded, (std::vector<std::string>{"package.dat"}));
    EXPECT_NE(mended.message.find("package.dat"), std::string::npos);
}

TEST(HomeFolder, DataHomeFallsBackToTheUserHomeAndFailuresSayWhy) {
    SMachine m;
    struct SCase {
        const char* name;
        std::string xdg, user, option;
        bool ok;
        std::string folder;
    };
    const SCase cases[] = {
        {"XDG_DATA_HOME unset", "", m.root / "user", "", true, m.root / "user/.local/share/veskar/"},
        {"a relative XDG_DATA_HOME is ignored", "relative/data", m.root / "user", "", true,
         m.root / "user/.local/share/veskar/"},
        {"no HOME either", "", "", "", false, ""},
        {"--home that does not exist", "", m.root / "user", m.root / "missing", false, ""},
        {"a data home that cannot be made", m.root / "installed/share/veskar/refdata/README", "", "", false, ""},
    };
    for (const SCase& c : cases) {
        CHomeFolder::SInputs in = m.Inputs();
        in.xdgDataHome = c.xdg;
        in.userHome = c.user;
        in.option = c.option;
        CHomeFolder::SChoice choice = CHomeFolder::Resolve(in);
        EXPECT_EQ(choice.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(choice.folder, c.folder) << c.name;
            EXPECT_TRUE(FileExists(c.folder + "checklist.dat")) << c.name;
        } else {
            EXPECT_FALSE(choice.message.empty()) << c.name;
        }
    }
}

// Audit data is its owner's alone: the data home is made 0700 and an older, looser one of this program's
// own is closed; a folder the user named, or a link they put at the data home's place, is left as it is.
TEST(HomeFolder, TheDataHomeIsPrivateAndOtherFoldersAreLeftAlone) {
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    SMachine m;
    const mode_t mask = umask(022);
    ASSERT_TRUE(CHomeFolder::Resolve(m.Inputs()).ok);
    EXPECT_EQ(mode(m.root / "data/veskar"), 0700u);

    chmod((m.root / "data/veskar").c_str(), 0755);
    CHomeFolder::SChoice again = CHomeFolder::Resolve(m.Inputs());
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.message, "");  // closed without a word
    EXPECT_EQ(mode(m.root / "data/veskar"), 0700u);

    chmod((m.root / "option").c_str(), 0755);
    CHomeFolder::SInputs named = m.Inputs();
    named.option = m.root / "option";
    EXPECT_TRUE(CHomeFolder::Resolve(named).ok);
    EXPECT_EQ(mode(m.root / "option"), 0755u);

    m.root.Write("shared/.keep", "");
    chmod((m.root / "shared").c_str(), 0755);
    m.root.Write("linked/.keep", "");
    symlink((m.root / "shared").c_str(), (m.root / "linked/veskar").c_str());
    CHomeFolder::SInputs linked = m.Inputs();
    linked.xdgDataHome = m.root / "linked";
    EXPECT_TRUE(CHomeFolder::Resolve(linked).ok);
    EXPECT_EQ(mode(m.root / "shared"), 0755u);
    umask(mask);
}
