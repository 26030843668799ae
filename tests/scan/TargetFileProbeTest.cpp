// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ITargetFiles.h"
#include "scan/CTargetFileProbe.h"

namespace {

// Folders of a made-up image: "/img/p1" and below.
class CFakeFiles : public ITargetFiles {
public:
    std::map<std::string, std::vector<STargetEntry>> folders = {
        {"/img/p1/App", {{"App.exe", false}, {"Data", true}, {"readme.TXT", false}}},
        {"/img/p1/App/Data", {{"Pro.lic", false}}},
        {"/img/p1/Empty", {}},
    };
    bool List(const std::string& folder, bool, std::vector<STargetEntry>& entries) const override {
        const auto it = folders.find(folder);
        if (it == folders.end()) return false;
        entries = it->second;
        return true;
    }
    bool Stat(const std::string&, STargetEntry&) const override { return false; }
    std::unique_ptr<ITargetFile> Open(const std::string&) const override { return nullptr; }
};

} // namespace

// The edition lookup on an image asks the same questions it asks of a host folder.
TEST(TargetFileProbe, MatchesLevelsIgnoringCaseWithWildcards) {
    CFakeFiles files;
    const CTargetFileProbe probe(files);
    const struct {
        const char* folder;
        const char* pattern;
        bool exists;
    } cases[] = {
        {"/img/p1/App", "app.EXE", true},
        {"/img/p1/App", "*.txt", true},
        {"/img/p1/App", "data\\pro.lic", true},
        {"/img/p1/App", "/Data/*.LIC", true},
        {"/img/p1/App", "D?ta\\Pro.*", true},
        {"/img/p1/App", "readme.TXT\\x", false}, // a file is no folder
        {"/img/p1/App", "Data\\Std.lic", false},
        {"/img/p1/App", "Other\\*", false},
        {"/img/p1/Empty", "*", true}, // "." and ".." match, as in a listing on the host
        {"/img/p1/Empty", "x*", false},
        {"/img/p1/Missing", "*", false},
        {"/img/p1/App", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(probe.Exists(c.folder, c.pattern), c.exists) << c.folder << " " << c.pattern;
    }
}
