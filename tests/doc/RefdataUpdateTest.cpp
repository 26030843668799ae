// SPDX-License-Identifier: Apache-2.0
// The update against a real HTTP server on 127.0.0.1, with the document that the desktop program and the
// command line use.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "core/CIniFile.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "refdata/CRefdataUpdate.h"
#include "refdata/RefdataTestKit.h"
#include "support/LoopbackHttpServer.h"

using refdata_test::CRefdataTest;
using refdata_test::PlainBytes;
using refdata_test::ScrambleWithDefaultKey;
using refdata_test::SignFolder;
using refdata_test::TestKeyPath;

namespace {

using Flags = std::array<bool, CRefdataUpdate::kFileCount>;
// The local files start at kOld and the served ones carry kNew; kClosing ends a report section
// that lists checklist or package rows.
const char* const kOld = "2024.06.01";
const char* const kNew = "2024.07.01";
const char* const kClosing = "======================================\r\n";

// Builds a plain checklist: a header with the version, then one nine-field tab-separated row per
// id, with the id first. The Korean fields and "1.0" are what the report lines show.
std::string CheckListText(const std::string& version, const std::vector<int>& ids) {
    std::string text = "#HEADER_START\n" + version + "\n#HEADER_END\n#CHECKLIST_START\n";
    for (int id : ids) {
        const std::string n = std::to_string(id);
        text += n + "\tMaker\tProduct " + n + "\t1.0\tP" + n + ".EXE\tp" + n + ".exe\t메이커\t제품 " + n + "\t1000\n";
    }
    return text + "#CHECKLIST_END\n";
}

// One package row per id, each naming 1001;1002;, followed by an empty SUB section.
std::string PackageText(const std::string& version, const std::vector<int>& ids) {
    std::string text = "#HEADER_START\n" + version + "\n#HEADER_END\n#PACKAGE_START\n";
    for (int id : ids) text += std::to_string(id) + "\tSuiteMaker\tSuite " + std::to_string(id) + "\t1001;1002;\n";
    return text + "#PACKAGE_END\n#SUB_START\n#SUB_END\n";
}

std::string FilterText(const std::string& version) {
    return "#HEADER_START\n" + version + "\n#HEADER_END\n#SWLIST_START\nMaker\tTool\t1\tTOOL.EXE\n#SWLIST_END\n";
}

// The bytes as kept in a .dat file, scrambled with the default key. Serving PlainBytes alone is
// one of the refused cases.
std::string Stored(const std::string& text) { return ScrambleWithDefaultKey(PlainBytes(text)); }

// The program folder's settings trust the test publisher's key.
void TrustTestKey() {
    // TableOfServerStates calls this again after each new TempDir home(true), so the settings path
    // it reaches then also names the key.
    CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "UpdatePublicKey",
                          TestKeyPath("test.pub"));
}

// The serial SignFolder writes into refdata.sums. The refusal table expects the text "serial 100"
// and refuses this set once an installed manifest says 200.
constexpr uint64_t kSerial = 100;

class RefdataUpdateTest : public CRefdataTest {
protected:
    void SetUp() override {
        // Every test needs the loopback server; the home starts with the three old .dat files,
        // scrambled.
        ASSERT_TRUE(m_server.Started());
        TrustTestKey();
        WriteLocal("checklist.dat", Stored(CheckListText(kOld, {1001, 1002})));
        WriteLocal("package.dat", Stored(PackageText(kOld, {9001, 9002})));
        WriteLocal("filter.dat", Stored(FilterText(kOld)));
    }
    void WriteLocal(const std::string& name, const std::string& bytes) { WriteBytes(Home(name), bytes); }
    // The served set stays signed by the test publisher.
    void Serve(const std::string& name, const std::string& bytes) {
        // The folder is signed again after each write, so the manifest covers the current files.
        // Writing m_served directly leaves it stale.
        m_served.Write(name, bytes);
        SignFolder(m_served.Path(), kSerial);
    }
    std::string Local(const std::string& name) const { return ReadFileBytes(Home(name)); }

    CRefdataUpdate Update(const std::string& baseUrl = "") {
        // An empty baseUrl means the loopback server.
        return CRefdataUpdate(m_doc, baseUrl.empty() ? m_server.BaseUrl() : baseUrl, Home());
    }
    void ExpectNoTemporaries() const {
        for (const auto& entry : std::filesystem::directory_iterator(Home())) {
            const std::string name = entry.path().filename();
            // After any check or run, neither a .tmp file nor ver.dat may remain in the home
            // folder.
            EXPECT_TRUE(name.find(".tmp") == std::string::npos && name != "ver.dat") << name;
        }
    }

    TempDir m_served;
    // Declared after m_served because members are built in declaration order and the server is
    // given m_served.Path().
    LoopbackHttpServer m_server{m_served.Path()};
    CVeskar5Doc m_doc;
};

// One server state per row; the local files are always the old checklist (1001, 1002), the old package
// file (9001, 9002) and the old filter file, unless the row removes one.
struct SUpdateCase {
    const char* name;
    // The ver.dat line lists versions in the order checklist|package|filter, the same order as
    // flags and replaced.
    std::string verLine;
    std::optional<std::string> checklist, package, filter; // served bytes; none: 404
    const char* removeLocal;                               // a local file that is missing, or nullptr
    Flags flags;
    bool ok;
    std::string report;
    // Each line must be logged, either whole or followed by " : " and a detail.
    std::vector<std::string> log;
    Flags replaced; // which .dat files now hold the served bytes (the others are untouched)
};

std::vector<SUpdateCase> UpdateCases() {
    const std::string newChecklist = Stored(CheckListText(kNew, {1001, 1002, 1003, 1000, 1004}));
    const std::string newPackage = Stored(PackageText(kNew, {9001, 9002, 9003}));
    const std::string newFilter = Stored(FilterText(kNew));
    // Half of the scrambled checklist bytes.
    std::string truncated = newChecklist.substr(0, newChecklist.size() / 2);
    return {
        {"only the package newer", "2024.06.01|2024.07.01|2024.06.01", std::nullopt, newPackage, std::nullopt, nullptr,
         {false, true, false}, true,
         "=== PACKAGE 버젼 : 2024.07.01 ===\r\nSuiteMaker Suite 9003\r\n" + std::string(kClosing), {},
         {false, true, false}},
        {"a missing local filter is fetched even when older", "2024.06.01|2024.06.01|2024.01.01", std::nullopt,
         std::nullopt, Stored(FilterText("2024.01.01")), "filter.dat", {false, false, true}, true,
         "=== FILTER 버젼 : 2024.01.01 ===\r\n", {}, {false, false, true}},
        {"a new checklist lists the rows above the old last DB_ID", "2024.07.01|2024.06.01|2024.06.01", newChecklist,
         std::nullopt, std::nullopt, nullptr, {true, false, false}, true,
         "=== 체크리스트 버젼 : 2024.07.01 ===\r\n메이커 제품 1003 1.0\r\n메이커 제품 1004 1.0\r\n" +
             std::string(kClosing),
         {}, {true, false, false}},
        {"a 404 for the package keeps the filter too", "2024.06.01|2024.07.01|2024.07.01", std::nullopt,
         std::nullopt, newFilter, nullptr, {false, true, true}, false,
         "========= PACKAGE 갱신실패 =========\r\n========= FILTER 갱신실패 =========\r\n",
         {"PACKAGE DOWNLOAD FAIL"}, {false, false, false}},
        {"a checklist without products is refused", "2024.07.01|2024.06.01|2024.06.01",
         Stored(CheckListText(kNew, {})), std::nullopt, std::nullopt, nullptr, {true, false, false}, false,
         "========= 체크리스트 갱신실패 =========\r\n", {"#CHECKLIST HAS NO ROWS", "CHECKLIST NULL"},
         {false, false, false}},
        {"a package file without packages is refused with the rest", "2024.07.01|2024.07.01|2024.06.01",
         newChecklist, Stored(PackageText(kNew, {})), std::nullopt, nullptr, {true, true, false}, false,
         "========= 체크리스트 갱신실패 =========\r\n========= PACKAGE 갱신실패 =========\r\n",
         {"#PACKAGE HAS NO ROWS"}, {false, false, false}},
        {"a file of another version than ver.dat names is refused", "2024.07.01|2024.06.01|2024.06.01",
         Stored(CheckListText("2024.08.01", {1001})), std::nullopt, std::nullopt, nullptr, {true, false, false},
         false, "========= 체크리스트 갱신실패 =========\r\n", {}, {false, false, false}},
        {"a truncated checklist is refused", "2024.07.01|2024.06.01|2024.06.01", truncated, std::nullopt,
         std::nullopt, nullptr, {true, false, false}, false, "========= 체크리스트 갱신실패 =========\r\n",
         {"CHECKLIST NULL"}, {false, false, false}},
        {"an unscrambled checklist is refused", "2024.07.01|2024.06.01|2024.06.01",
         PlainBytes(CheckListText(kNew, {1001, 1002, 1003})), std::nullopt, std::nullopt, nullptr,
         {true, false, false}, false, "========= 체크리스트 갱신실패 =========\r\n", {"CHECKLIST NULL"},
         {false, false, false}},
        {"every file at once", "2024.07.01|2024.07.01|2024.07.01", newChecklist, newPackage, newFilter, nullptr,
         {true, true, true}, true,
         "=== 체크리스트 버젼 : 2024.07.01 ===\r\n메이커 제품 1003 1.0\r\n메이커 제품 1004 1.0\r\n" +
             std::string(kClosing) + "=== PACKAGE 버젼 : 2024.07.01 ===\r\nSuiteMaker Suite 9003\r\n" + kClosing +
             "=== FILTER 버젼 : 2024.07.01 ===\r\n",
         {}, {true, true, true}},
    };
}

TEST_F(RefdataUpdateTest, TableOfServerStates) {
    // Each row gets a fresh home, a fresh server and a document with its files released, so no row
    // sees what an earlier one wrote or loaded.
    for (const SUpdateCase& c : UpdateCases()) {
        SCOPED_TRACE(c.name);
        TempDir home(true);
        TrustTestKey();
        m_doc.ReleaseCheckList();
        m_doc.ReleasePackage();
        m_doc.ReleaseFilter();
        TempDir served;
        LoopbackHttpServer server(served.Path());
        const std::array<std::string, 3> names = {"checklist.dat", "package.dat", "filter.dat"};
        const std::array<std::string, 3> oldBytes = {Stored(CheckListText(kOld, {1001, 1002})),
                                                     Stored(PackageText(kOld, {9001, 9002})),
                                                     Stored(FilterText(kOld))};
        const std::array<std::optional<std::string>, 3> servedBytes = {c.checklist, c.package, c.filter};
        for (int f = 0; f < 3; ++f) {
            // Writes every old local file except the one the row removes; only files the row
            // serves are put on the server, so the rest answer 404.
            if (!c.removeLocal || names[f] != c.removeLocal) home.Write(names[f], oldBytes[f]);
            if (servedBytes[f]) served.Write(names[f], *servedBytes[f]);
        }
        served.Write("ver.dat", c.verLine + "\r\n");
        // Signed after ver.dat and the served files are written, so the manifest covers them all.
        SignFolder(served.Path(), kSerial);
        CRefdataUpdate update(m_doc, server.BaseUrl(), home.Path() + "/");

        const CRefdataUpdate::SVersionCheck check = update.CheckVersions();
        // Every row passes the version check; failures show only in Run, its report and the log.
        ASSERT_EQ(check.result, CRefdataUpdate::SVersionCheck::kUpdateNeeded);
        EXPECT_EQ(check.flags, c.flags);
        m_log.Clear();
        EXPECT_EQ(update.Run(check.flags), c.ok);
        EXPECT_EQ(update.Report(), c.report);
        for (const std::string& line : c.log) EXPECT_TRUE(m_log.Has(line) || m_log.HasPrefix(line + " : ")) << line;

        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE(names[f]);
            // Strips ".dat" to name the .tmp and .bak siblings.
            const std::string base = names[f].substr(0, names[f].size() - 4);
            EXPECT_FALSE(FileExists(home / (base + ".tmp")));
            // A replaced file holds the served bytes, and its .bak holds the old bytes only when
            // an old file existed. An untouched file keeps its old bytes and gets no .bak.
            if (c.replaced[f]) {
                EXPECT_EQ(ReadFileBytes(home / names[f]), *servedBytes[f]);
                const bool hadOld = !c.removeLocal || names[f] != c.removeLocal;
                EXPECT_EQ(FileExists(home / (base + ".bak")), hadOld);
                if (hadOld) {
                    EXPECT_EQ(ReadFileBytes(home / (base + ".bak")), oldBytes[f]);
                }
            } else if (!c.removeLocal || names[f] != c.removeLocal) {
                EXPECT_EQ(ReadFileBytes(home / names[f]), oldBytes[f]);
                EXPECT_FALSE(FileExists(home / (base + ".bak")));
            }
        }
        // The document holds what is on disk now: the new version where a file was replaced.
        const std::array<CReferenceFile*, 3> loaded = {m_doc.GetCheckList(), m_doc.GetPackage(), m_doc.GetFilter()};
        for (int f = 0; f < 3; ++f) {
            // A null pointer means the document has no such file loaded, so it is skipped.
            if (!loaded[f]) continue;
            // The version differs from kOld exactly when the file was replaced; for example, the
            // fetched filter is at 2024.01.01.
            EXPECT_EQ(loaded[f]->GetVersion() != kOld, c.replaced[f]) << names[f];
        }
    }
}

TEST_F(RefdataUpdateTest, EqualVersionsNeedNothingAndFetchOnlyTheVersionList) {
    Serve("ver.dat", "2024.06.01|2024.06.01|2024.06.01\r\n");
    const CRefdataUpdate::SVersionCheck check = Update().CheckVersions();
    EXPECT_EQ(check.result, CRefdataUpdate::SVersionCheck::kUpToDate);
    EXPECT_EQ(check.flags, (Flags{false, false, false}));
    EXPECT_EQ(check.local[0], kOld);
    // When nothing is newer, only the manifest, its signature and ver.dat are requested, in that
    // order.
    EXPECT_EQ(m_server.Requests(),
              (std::vector<std::string>{"/refdata.sums", "/refdata.sums.minisig", "/ver.dat"}));
    ExpectNoTemporaries();
}

TEST_F(RefdataUpdateTest, VersionListFailures) {
    // No server at all, a server that never answers (short timeout from the setting), and a 500.
    CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "UpdateTimeout", "1");
    LoopbackHttpServer stalling(m_served.Path());
    stalling.SetStall("/ver.dat");
    // SetStatus answers 500 only for ver.dat, so the manifest and its signature still come back
    // from m_server.
    m_server.SetStatus("/ver.dat", 500);
    for (const std::string& url : {LoopbackHttpServer::DeadUrl(), stalling.BaseUrl(), m_server.BaseUrl()}) {
        SCOPED_TRACE(url);
        m_log.Clear();
        const CRefdataUpdate::SVersionCheck check = Update(url).CheckVersions();
        EXPECT_EQ(check.result, CRefdataUpdate::SVersionCheck::kDownloadFailed);
        EXPECT_TRUE(m_log.Has("VER DOWNLOAD FAIL"));
        EXPECT_FALSE(check.error.empty());
        ExpectNoTemporaries();
    }
}

// A version list that does not name the three versions (and at most the OS prices' fourth) would leave a
// file never updated (an empty version is older than any): refused, nothing downloaded.
TEST_F(RefdataUpdateTest, VersionListsWithoutThreeVersionsAreRefused) {
    // The odd lists are undecodable bytes around a bar, one version with no bar, 10 MiB of digits,
    // an empty file, an empty middle version, and five versions.
    const std::string odd[] = {
        std::string("\xff\xfe\x00\x01|\x80\x81", 7) + "\r\n", "2099.01.01", std::string(10 << 20, '9'), "",
        "2024.07.01||2024.07.01\r\n", "2024.07.01|2024.07.01|2024.07.01|2024.07.01|2024.07.01\r\n",
    };
    for (const std::string& bytes : odd) {
        SCOPED_TRACE(bytes.substr(0, 40));
        Serve("ver.dat", bytes);
        const CRefdataUpdate::SVersionCheck check = Update().CheckVersions();
        EXPECT_EQ(check.result, CRefdataUpdate::SVersionCheck::kOpenFailed);
        EXPECT_NE(check.error.find("version(s), not the 3"), std::string::npos) << check.error;
        EXPECT_EQ(check.flags, (Flags{false, false, false}));
        ExpectNoTemporaries();
    }
    const std::vector<std::string> requests = m_server.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/ver.dat"), 6);
    // Six checks times three requests (manifest, signature, ver.dat) make 18; no .dat file is
    // requested.
    EXPECT_EQ(requests.size(), 18U); // each with the manifest and its signature, never a reference file
}

TEST_F(RefdataUpdateTest, FileUrlUpdatesFromAFolder) {
    Serve("ver.dat", "2024.06.01|2024.07.01|2024.06.01\r\n");
    Serve("package.dat", Stored(PackageText(kNew, {9001, 9002, 9003})));
    CRefdataUpdate update = Update("file://" + m_served.Path() + "/");
    const CRefdataUpdate::SVersionCheck check = update.CheckVersions();
    ASSERT_EQ(check.result, CRefdataUpdate::SVersionCheck::kUpdateNeeded);
    EXPECT_TRUE(update.Run(check.flags));
    EXPECT_EQ(m_doc.GetPackage()->GetVersion(), kNew);
}

TEST_F(RefdataUpdateTest, OsPricesAreFetchedOnlyFromAServerThatHasThem) {
    const auto osPriceText = [](const std::string& version, const std::string& price) {
        return "#HEADER_START\n" + version + "\n#HEADER_END\n#OSPRICE_START\nWindows11(Pro)\t" + price +
               "\n#OSPRICE_END\n";
    };
    // A server of the three files alone: nothing to fetch, and no request for a fourth.
    Serve("ver.dat", "2024.06.01|2024.06.01|2024.06.01\r\n");
    CRefdataUpdate::SVersionCheck check = Update().CheckVersions();
    EXPECT_EQ(check.result, CRefdataUpdate::SVersionCheck::kUpToDate);
    // With only three versions listed, the fourth flag stays false.
    EXPECT_FALSE(check.flags[CRefdataUpdate::kOsPrice]);

    struct CPositions : IUpdateObserver {
        // Records each position the run reports.
        void OnProgress(int position) override { seen.push_back(position); }
        std::vector<int> seen;
    } positions;
    Serve("ver.dat", "2024.06.01|2024.06.01|2024.06.01|2026.01.01\r\n");
    Serve("osprice.dat", Stored(osPriceText("2026.01.01", "319000")));
    CRefdataUpdate update = Update();
    check = update.CheckVersions();
    ASSERT_EQ(check.result, CRefdataUpdate::SVersionCheck::kUpdateNeeded);
    EXPECT_EQ(check.flags, (Flags{false, false, false, true}));
    EXPECT_TRUE(update.Run(check.flags, &positions));
    EXPECT_EQ(update.Report(), "=== OSPRICE 버젼 : 2026.01.01 ===\r\n");
    // One position for each of the four file slots, although only the fourth was downloaded.
    EXPECT_EQ(positions.seen, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(m_doc.GetOsPrice());
    EXPECT_EQ(COsPriceFile::PriceOf(m_doc.GetOsPrice(), "Windows11(Pro)"), "319000");
    // After the run the installed price file matches the server, so a new check finds nothing
    // newer.
    EXPECT_EQ(Update().CheckVersions().result, CRefdataUpdate::SVersionCheck::kUpToDate);

    // A newer file that does not load leaves the prices in use.
    Serve("ver.dat", "2024.06.01|2024.06.01|2024.06.01|2026.02.01\r\n");
    // The file is unscrambled, so it fails to load and the document keeps the 319000 prices.
    Serve("osprice.dat", PlainBytes(osPriceText("2026.02.01", "1")));
    CRefdataUpdate broken = Update();
    check = broken.CheckVersions();
    EXPECT_FALSE(broken.Run(check.flags));
    EXPECT_EQ(broken.Report(), "========= OSPRICE 갱신실패 =========\r\n");
    EXPECT_EQ(COsPriceFile::PriceOf(m_doc.GetOsPrice(), "Windows11(Pro)"), "319000");
    ExpectNoTemporaries();
}

TEST(RefdataUpdateRules, VersionsCompareAsCp949Bytes) {
    struct SCompare {
        const char* server;
        const char* local;
        bool newer;
    };
    const SCompare cases[] = {
        {"2024.06.02", "2024.06.01", true}, {"2024.06.01", "2024.06.01", false},
        {"2024.6.1", "2024.06.01", true},   {"", "2024.06.01", false},
        {"a", "B", true},                   // case counts: 'a' is a larger byte than 'B'
        {"伽", "가", true},                 // CP949 CAA1 > B0A1, though UTF-8 orders them the other way
    };
    // Bytes compare one by one: "2024.6.1" beats "2024.06.01" at index 5, where '6' (0x36) exceeds
    // '0' (0x30). An empty server version is never newer.
    for (const SCompare& c : cases) EXPECT_EQ(CRefdataUpdate::IsNewer(c.server, c.local), c.newer) << c.server;
}

TEST(RefdataUpdateRules, BaseUrlFromArgumentSettingOrDefault) {
    TempDir home(true);
    struct SUrl {
        const char* given;
        const char* setting; // nullptr: no setting
        const char* expected; // nullptr: refused
    };
    const SUrl cases[] = {
        {"http://127.0.0.1:8080/refdata", nullptr, "http://127.0.0.1:8080/refdata/"},
        {"https://update.example/", nullptr, "https://update.example/"},
        {"file:///media/usb", nullptr, "file:///media/usb/"},
        {"", "  http://mirror.example/veskar  ", "http://mirror.example/veskar/"},
        {"", "", "https://update.veskar.example/refdata/"},
        {"ftp://update.example/", nullptr, nullptr},
        {"http://update.example/my files/", nullptr, nullptr},
        {"", "gopher://old.example/", nullptr},
    };
    // The argument wins over the UpdateUrl setting, which is trimmed, and then the default is
    // used. Every accepted URL ends in a slash, only http, https and file are taken, and a space
    // refuses a URL. The setting written by one case stays for the later ones.
    for (const SUrl& c : cases) {
        SCOPED_TRACE(std::string(c.given) + " / " + (c.setting ? c.setting : "(none)"));
        if (c.setting) CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "UpdateUrl", c.setting);
        std::string url, error;
        EXPECT_EQ(CRefdataUpdate::ResolveBaseUrl(c.given, url, error), c.expected != nullptr) << error;
        if (c.expected) {
            EXPECT_EQ(url, c.expected);
        }
    }
}

} // namespace

namespace {

// What a run reported as the reasons for its files.
class CFailureLog : public IUpdateObserver {
public:
    void OnFailure(const std::string& fileName, const std::string& reason) override {
        // Collects one "file: reason" line per failure.
        text += fileName + ": " + reason + "\n";
    }
    std::string text;
};

std::string ReadText(const std::string& path) {
    std::string bytes, error;
    // Any read error is dropped, leaving empty text.
    CUtility::ReadFileBytes(path, bytes, error, true);
    return bytes;
}

void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadText(path);
    const size_t at = text.find(from);
    // Only the first occurrence is replaced; the ASSERT ends only this helper.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The signature file with its signature line replaced by base64 of bytes.
std::string SignatureWithLine(const std::string& signature, const std::string& line) {
    // Keeps the first line, puts the given line second, and keeps everything from the following
    // newline on.
    const size_t first = signature.find('\n') + 1;
    return signature.substr(0, first) + line + signature.substr(signature.find('\n', first));
}

} // namespace

// A newer set of all three files, signed, then spoiled the way an attacker or a broken server would:
// each is refused with its reason, and the set in place before still loads, with nothing left behind.
TEST_F(RefdataUpdateTest, SignedSetRefusals) {
    using Spoil = std::function<void(const std::string& served)>;
    struct SRefusal {
        const char* name;
        Spoil spoil;
        const char* reason;
    };
    // Signs refdata.sums as it stands with the test secret key, for spoilers that edit the
    // manifest itself.
    const auto resign = [](const std::string& served) {
        // Signs refdata.sums as it is now (SignFolder would list the files again).
        const std::string sums = ReadText(served + "/refdata.sums");
        std::ofstream(served + "/refdata.sums.minisig", std::ios::binary | std::ios::trunc)
            << CMinisign::Sign(refdata_test::TestSecretKey(), sums, "resigned");
    };
    const SRefusal cases[] = {
        {"a file changed after signing",
         [](const std::string& served) {
             std::ofstream(served + "/package.dat", std::ios::binary | std::ios::trunc)
                 << Stored(PackageText(kNew, {9001, 9002, 9666}));
         },
         "package.dat: the download's SHA-256 differs"},
        {"a truncated download",
         [](const std::string& served) { std::filesystem::resize_file(served + "/filter.dat", 20); },
         "filter.dat: the download has 20 bytes"},
        {"ver.dat changed after signing",
         [](const std::string& served) {
             std::ofstream(served + "/ver.dat", std::ios::binary | std::ios::trunc)
                 << "2024.07.01|2024.07.01|2024.07.02\r\n";
         },
         "ver.dat: the download's SHA-256 differs"},
        {"a manifest signed by another key",
         [](const std::string& served) {
             std::string pub, sec, error;
             ASSERT_TRUE(CMinisign::Generate(pub, sec, error));
             CMinisign::SSecretKey other;
             ASSERT_TRUE(CMinisign::ParseSecretKey(sec, other, error));
             // The set is signed with a new key at serial 101 that the settings do not trust.
             SignFolder(served, kSerial + 1, &other);
         },
         "which is not a trusted key"},
        {"a manifest changed after signing",
         [](const std::string& served) { Replace(served + "/refdata.sums", "serial 100", "serial 101"); },
         "the signature does not match"},
        {"a trusted comment changed after signing",
         [](const std::string& served) {
             Replace(served + "/refdata.sums.minisig", "serial:100", "serial:999");
         },
         "trusted comment was changed"},
        {"a signature of the wrong length",
         [](const std::string& served) {
             const std::string sig = ReadText(served + "/refdata.sums.minisig");
             std::ofstream(served + "/refdata.sums.minisig", std::ios::binary | std::ios::trunc)
                 << SignatureWithLine(sig, "RUQAAAAAAAAAAAAA");
         },
         "the signature has the wrong length"},
        {"a signature of another algorithm",
         [](const std::string& served) {
             const std::string sig = ReadText(served + "/refdata.sums.minisig");
             const size_t first = sig.find('\n') + 1;
             // A signature line starting "RUQ" begins "ED"; one starting "WFh" begins "XX".
             std::ofstream(served + "/refdata.sums.minisig", std::ios::binary | std::ios::trunc)
                 << sig.substr(0, first) + "WFh" + sig.substr(first + 3);
         },
         "the signature is of an unknown algorithm"},
        {"a manifest naming a file with a path",
         [resign](const std::string& served) {
             // The manifest is re-signed after the edit, so only the path check can refuse it.
             Replace(served + "/refdata.sums", " package.dat", " ../package.dat");
             resign(served);
         },
         "\"../package.dat\" is not a plain file name"},
        {"a manifest that leaves out a file downloaded",
         [resign](const std::string& served) {
             std::string sums = ReadText(served + "/refdata.sums");
             const size_t at = sums.find(" filter.dat\n");
             const size_t start = sums.rfind('\n', at) + 1;
             // at+12 is where " filter.dat\n" ends (12 bytes), so the filter's whole line is
             // erased.
             sums.erase(start, at + 12 - start);
             std::ofstream(served + "/refdata.sums", std::ios::binary | std::ios::trunc) << sums;
             resign(served);
         },
         "filter.dat: not listed in the signed refdata.sums"},
        {"a manifest naming a file the server does not have",
         [](const std::string& served) { std::filesystem::remove(served + "/checklist.dat"); },
         "checklist.dat: download failed"},
        {"an older set than the one installed",
         [this](const std::string&) { WriteLocal("refdata.sums", "serial 200\n"); },
         "older than the one installed (serial 100, installed 200)"},
        {"no signature (the default requires one)",
         [](const std::string& served) { std::filesystem::remove(served + "/refdata.sums.minisig"); },
         "publishes no signed refdata.sums"},
        {"no manifest at all",
         [](const std::string& served) {
             std::filesystem::remove(served + "/refdata.sums.minisig");
             std::filesystem::remove(served + "/refdata.sums");
         },
         "UpdateRequireSignature=0"},
    };
    // Old bytes are captured from SetUp's files before any case runs.
    const std::array<std::string, 3> names = {"checklist.dat", "package.dat", "filter.dat"};
    std::array<std::string, 3> oldBytes;
    for (int f = 0; f < 3; ++f) oldBytes[f] = Local(names[f]);
    for (const SRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir served;
        LoopbackHttpServer server(served.Path());
        served.Write("checklist.dat", Stored(CheckListText(kNew, {1001, 1002, 1003})));
        served.Write("package.dat", Stored(PackageText(kNew, {9001, 9002, 9003})));
        served.Write("filter.dat", Stored(FilterText(kNew)));
        served.Write("ver.dat", "2024.07.01|2024.07.01|2024.07.01\r\n");
        // Each case starts from a newer set of all three files signed at kSerial, then spoils it.
        SignFolder(served.Path(), kSerial);
        c.spoil(served.Path());
        m_log.Clear();

        CRefdataUpdate update = Update(server.BaseUrl());
        const CRefdataUpdate::SVersionCheck check = update.CheckVersions();
        std::string reasons = check.error;
        // A spoil the check cannot see fails in Run, with its reason sent to the observer.
        // Otherwise the check itself must refuse as unsigned or with a bad signature, with the
        // reason in check.error.
        if (check.result == CRefdataUpdate::SVersionCheck::kUpdateNeeded) {
            CFailureLog failures;
            EXPECT_FALSE(update.Run(check.flags, &failures));
            reasons = failures.text;
        } else {
            EXPECT_TRUE(check.result == CRefdataUpdate::SVersionCheck::kUnsigned ||
                        check.result == CRefdataUpdate::SVersionCheck::kBadSignature)
                << check.result;
        }
        EXPECT_NE(reasons.find(c.reason), std::string::npos) << reasons;
        EXPECT_FALSE(m_log.Lines().empty());
        // No refusal may touch the installed files.
        for (int f = 0; f < 3; ++f) EXPECT_EQ(Local(names[f]), oldBytes[f]) << names[f];
        ExpectNoTemporaries();
        // Releasing the files makes the document reload from disk, and what loads must still be
        // the kOld set.
        m_doc.ReleaseCheckList();
        m_doc.ReleasePackage();
        m_doc.ReleaseFilter();
        ASSERT_NE(m_doc.GetCheckList(), nullptr);
        EXPECT_EQ(m_doc.GetCheckList()->GetVersion(), kOld);
        ASSERT_NE(m_doc.GetFilter(), nullptr);
        EXPECT_EQ(m_doc.GetFilter()->GetVersion(), kOld);
        // Drops any installed manifest, so the serial-200 case cannot affect later cases.
        std::filesystem::remove(Home("refdata.sums"));
    }
}

// A good signed update keeps its manifest with the files; the same set again is taken (nothing newer),
// an older one is not; "UpdateRequireSignature=0" lets a server that signs nothing through.
TEST_F(RefdataUpdateTest, SignedUpdateKeepsItsSerialAndUnsignedNeedsTheSetting) {
    Serve("ver.dat", "2024.06.01|2024.07.01|2024.06.01\r\n");
    Serve("package.dat", Stored(PackageText(kNew, {9001, 9002, 9003})));
    CRefdataUpdate update = Update();
    CRefdataUpdate::SVersionCheck check = update.CheckVersions();
    ASSERT_EQ(check.result, CRefdataUpdate::SVersionCheck::kUpdateNeeded) << check.error;
    // The signature text starts with "good, serial 100".
    EXPECT_EQ(check.signature.rfind("good, serial 100", 0), 0U) << check.signature;
    ASSERT_TRUE(update.Run(check.flags));
    // A successful run installs the served manifest beside the files.
    EXPECT_EQ(Local("refdata.sums"), ReadText(m_served / "refdata.sums"));
    EXPECT_EQ(Update().CheckVersions().result, CRefdataUpdate::SVersionCheck::kUpToDate);

    m_served.Write("ver.dat", "2024.06.01|2024.07.01|2024.07.01\r\n");
    m_served.Write("filter.dat", Stored(FilterText(kNew)));
    std::filesystem::remove(m_served / "refdata.sums");
    std::filesystem::remove(m_served / "refdata.sums.minisig");
    // Without a manifest and signature, the check is refused as unsigned by default, even though
    // the filter is newer.
    EXPECT_EQ(Update().CheckVersions().result, CRefdataUpdate::SVersionCheck::kUnsigned);
    CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "UpdateRequireSignature", "0");
    CRefdataUpdate unsignedUpdate = Update();
    check = unsignedUpdate.CheckVersions();
    ASSERT_EQ(check.result, CRefdataUpdate::SVersionCheck::kUpdateNeeded) << check.error;
    // With the setting at 0 the check proceeds, and its signature text names the setting.
    EXPECT_NE(check.signature.find("UpdateRequireSignature=0"), std::string::npos);
    EXPECT_TRUE(unsignedUpdate.Run(check.flags));
    EXPECT_EQ(m_doc.GetFilter()->GetVersion(), kNew);
}
