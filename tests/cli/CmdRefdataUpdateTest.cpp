// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cli/CliCommand.h"
#include "cli/CliFixtures.h"
#include "core/CIniFile.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Exit code and the two streams of one run against a chosen home.
struct SRun {
    int code;
    std::string out, err;
};

// Three folders play three roles: the authors' plain files (m_work), the client home that gets
// updated (m_client), and what the loopback server serves (m_site).
class RefdataUpdateCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VESKAR_HOME");
        // ASSERT in SetUp stops the test before its body runs when the server could not start.
        ASSERT_TRUE(m_server.Started());
    }
    // Unlike the other fixtures, the home is a parameter. Publishing runs against m_work, while
    // updating and checking run against m_client.
    SRun Run(const TempDir& home, const std::vector<std::string>& words) {
        std::vector<std::string> argv = {"--home", home.Path(), "refdata"};
        argv.insert(argv.end(), words.begin(), words.end());
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(argv, io);
        return {code, out.str(), err.str()};
    }
    // A client home with the sample files at the given version, published from a plain folder.
    void MakeClient(const std::string& version) {
        // The client starts from a real publication of the samples at the given version. The
        // server gets a newer one, so only the version decides what updates.
        WritePlainRefdata(m_work, "client-plain", version);
        ASSERT_EQ(Run(m_client, {"publish", m_work / "client-plain", m_client.Path()}).code, kExitOk);
        // Removed so that the client home keeps only the published data files and none of the
        // publisher's version list or manifest.
        std::filesystem::remove(m_client / "ver.dat");
        std::filesystem::remove(m_client / "refdata.sums");
        // The client trusts the public key that pairs with kTestKey, which Publish signs with.
        CIniFile::WriteString(m_client / "VskSetting.ini", "Setting", "UpdatePublicKey", kTestPub);
    }
    // Publishes plain to out, signed with the test key.
    SRun Publish(const std::string& plain, const std::string& out) {
        // Runs with m_work as home and signs with kTestKey, so the client set up by MakeClient
        // accepts the result.
        return Run(m_work, {"publish", plain, out, "--sign", kTestKey});
    }

    TempDir m_work;   // authors' plain folders
    TempDir m_client; // the home folder being updated
    TempDir m_site;   // what the web server serves
    // Declared after m_site, and members are built in declaration order, so m_site.Path() already
    // exists when the server is constructed.
    LoopbackHttpServer m_server{m_site.Path()};
};

TEST_F(RefdataUpdateCliTest, PublishThenUpdateRoundTrip) {
    MakeClient("2024.06.01");
    WritePlainRefdata(m_work, "server-plain", "2024.09.30");
    SRun pub = Publish(m_work / "server-plain", m_site / "refdata");
    ASSERT_EQ(pub.code, kExitOk) << pub.err;
    // ver.dat joins the three versions with "|" and ends in CR LF. edition.dat is not among the
    // published files.
    EXPECT_EQ(ReadFileBytes(m_site / "refdata/ver.dat"), "2024.09.30|2024.09.30|2024.09.30\r\n");
    EXPECT_FALSE(FileExists(m_site / "refdata/edition.dat"));

    const std::string url = m_server.BaseUrl() + "refdata"; // without the closing "/"
    SRun check = Run(m_client, {"update", "--check", "--url", url});
    // 3 means a newer version is on the server. After the update the same check returns 0.
    EXPECT_EQ(check.code, 3) << check.err;
    EXPECT_NE(check.out.find("checklist.dat: here 2024.06.01, server 2024.09.30 (newer: update)"), std::string::npos)
        << check.out;

    // Each file gets a heading, and closing lines separate them. No rows are listed because the
    // rows did not change between versions.
    SRun update = Run(m_client, {"update", "--url", url});
    EXPECT_EQ(update.code, kExitOk) << update.err;
    // Same rows, newer versions: the headings and closing lines only.
    EXPECT_EQ(update.out, "=== 체크리스트 버젼 : 2024.09.30 ===\n======================================\n"
                          "=== PACKAGE 버젼 : 2024.09.30 ===\n======================================\n"
                          "=== FILTER 버젼 : 2024.09.30 ===\n");
    for (const char* name : {"checklist.dat", "package.dat", "filter.dat"}) {
        // Progress goes to stderr, one "downloading" line per file, and stdout keeps only the
        // headings.
        EXPECT_NE(update.err.find(std::string("downloading ") + name), std::string::npos) << update.err;
        EXPECT_EQ(ReadFileBytes(m_client / name), ReadFileBytes(m_site / (std::string("refdata/") + name)));
    }

    SRun again = Run(m_client, {"update", "--check", "--url", url});
    // With everything current, --check returns 0 and prints the nothing-to-update message; a plain
    // update prints that message alone.
    EXPECT_EQ(again.code, kExitOk);
    EXPECT_NE(again.out.find("업데이트 할 파일이 없습니다."), std::string::npos);
    SRun nothing = Run(m_client, {"update", "--url", url});
    EXPECT_EQ(nothing.code, kExitOk);
    EXPECT_EQ(nothing.out, "업데이트 할 파일이 없습니다.\n");
}

// The built program, in a process of its own, updates as the command does in-process: it loads libcurl
// for it, and neither Qt nor The Sleuth Kit.
TEST_F(RefdataUpdateCliTest, TheProgramUpdatesFromTheServer) {
    MakeClient("2024.06.01");
    WritePlainRefdata(m_work, "server-plain", "2024.09.30");
    ASSERT_EQ(Publish(m_work / "server-plain", m_site / "refdata").code, kExitOk);

    // VESKAR_EXE runs as a child process through the shell, so both paths are shell-quoted. The
    // true argument makes RunProgram also report the shared libraries the process loaded.
    const SProgramRun update = RunProgram(std::string(VESKAR_EXE) + " --home " + ShellQuote(m_client.Path()) +
                                              " refdata update --url " + ShellQuote(m_server.BaseUrl() + "refdata"),
                                          true);
    EXPECT_EQ(update.code, kExitOk) << update.err;
    EXPECT_EQ(update.out, "=== 체크리스트 버젼 : 2024.09.30 ===\n======================================\n"
                          "=== PACKAGE 버젼 : 2024.09.30 ===\n======================================\n"
                          "=== FILTER 버젼 : 2024.09.30 ===\n");
    for (const char* name : {"checklist.dat", "package.dat", "filter.dat"}) {
        EXPECT_EQ(ReadFileBytes(m_client / name), ReadFileBytes(m_site / (std::string("refdata/") + name)));
    }
    // Library names are matched as path fragments; libQt6 covers every Qt 6 module at once.
    EXPECT_NE(update.libraries.find("/libcurl.so"), std::string::npos) << update.libraries;
    EXPECT_EQ(update.libraries.find("/libQt6"), std::string::npos) << update.libraries;
    EXPECT_EQ(update.libraries.find("/libtsk.so"), std::string::npos) << update.libraries;
}

TEST_F(RefdataUpdateCliTest, FailuresAndBadUrls) {
    MakeClient("2024.06.01");
    struct SBad {
        std::vector<std::string> words;
        int code;
        const char* errPart;
    };
    // Bad schemes and URLs containing spaces are refused before any request (exit 2). The dead URL
    // and the missing "nothing/" folder are network failures (exit 1) with the same connection
    // message. An extra word fails as a usage error.
    const SBad bad[] = {
        {{"update", "--url", "ftp://127.0.0.1/"}, kExitUsage, "only http://, https:// and file://"},
        {{"update", "--url", m_server.BaseUrl() + "my files/"}, kExitUsage, "space"},
        {{"update", "--url", LoopbackHttpServer::DeadUrl()}, kExitFailure, "인터넷 연결 상태를 확인해 주세요."},
        {{"update", "--url", m_server.BaseUrl() + "nothing/"}, kExitFailure, "인터넷 연결 상태를 확인해 주세요."},
        {{"update", "extra"}, kExitUsage, "takes no FILE"},
    };
    for (const SBad& b : bad) {
        SRun r = Run(m_client, b.words);
        EXPECT_EQ(r.code, b.code) << b.words.back() << r.err;
        EXPECT_NE(r.err.find(b.errPart), std::string::npos) << r.err;
    }
    // The refused URLs never reached the server; the last two asked only for the manifest and ver.dat.
    EXPECT_EQ(m_server.Requests(), (std::vector<std::string>{"/nothing/refdata.sums", "/nothing/ver.dat"}));

    // A file that does not download: reported, exit 1, the current file kept.
    WritePlainRefdata(m_work, "server-plain", "2024.09.30");
    // Published straight into the site's root, so the plain BaseUrl serves it.
    ASSERT_EQ(Publish(m_work / "server-plain", m_site.Path()).code, kExitOk);
    // Removed after publishing, so ver.dat and the manifest still list a package.dat the server
    // cannot deliver.
    std::filesystem::remove(m_site / "package.dat");
    const std::string oldPackage = ReadFileBytes(m_client / "package.dat");
    const std::string oldChecklist = ReadFileBytes(m_client / "checklist.dat");
    SRun partial = Run(m_client, {"update", "--url", m_server.BaseUrl()});
    // Checklist and filter could still download, yet the package failure sends both the package
    // and filter headings to the failure form. The checklist on disk also stays unchanged.
    EXPECT_EQ(partial.code, kExitFailure);
    // All or nothing: the files that did download are not put in place either; each says why.
    EXPECT_NE(partial.out.find("========= PACKAGE 갱신실패 =========\n========= FILTER 갱신실패 =========\n"),
              std::string::npos)
        << partial.out;
    EXPECT_NE(partial.err.find("veskar refdata update: package.dat: download failed"), std::string::npos)
        << partial.err;
    EXPECT_NE(partial.err.find("veskar refdata update: filter.dat: not replaced"), std::string::npos) << partial.err;
    EXPECT_EQ(ReadFileBytes(m_client / "package.dat"), oldPackage);
    EXPECT_EQ(ReadFileBytes(m_client / "checklist.dat"), oldChecklist);
}

TEST_F(RefdataUpdateCliTest, OsPricesArePublishedAndFetchedWhenTheAuthorHasThem) {
    MakeClient("2024.06.01");
    // The three main files have the same version as the client, so only osprice, which the client
    // lacks, is new.
    WritePlainRefdata(m_work, "server-plain", "2024.06.01");
    m_work.Write("server-plain/osprice.txt",
                 "#HEADER_START\n2026.01.01\n#HEADER_END\n#OSPRICE_START\nWindows11(Pro)\t319000\n#OSPRICE_END\n");
    SRun pub = Publish(m_work / "server-plain", m_site.Path());
    ASSERT_EQ(pub.code, kExitOk) << pub.err;
    // A fourth "|" field in ver.dat carries the osprice version. The output then goes on to the
    // manifest's serial line.
    EXPECT_EQ(pub.out.rfind("ver.dat: 2024.06.01|2024.06.01|2024.06.01|2026.01.01\nrefdata.sums: serial ", 0), 0u)
        << pub.out;

    SRun update = Run(m_client, {"update", "--url", m_server.BaseUrl()});
    EXPECT_EQ(update.code, kExitOk) << update.err;
    EXPECT_EQ(update.out, "=== OSPRICE 버젼 : 2026.01.01 ===\n");
    EXPECT_EQ(ReadFileBytes(m_client / "osprice.dat"), ReadFileBytes(m_site / "osprice.dat"));
    EXPECT_EQ(Run(m_client, {"update", "--url", m_server.BaseUrl()}).out, "업데이트 할 파일이 없습니다.\n");

    // Its row in a broken plain file stops the whole publication.
    m_work.Write("server-plain/osprice.txt", "#OSPRICE_END\n");
    EXPECT_EQ(Publish(m_work / "server-plain", m_site.Path()).code, kExitFailure);
    EXPECT_EQ(ReadFileBytes(m_site / "ver.dat"), "2024.06.01|2024.06.01|2024.06.01|2026.01.01\r\n");
}

TEST_F(RefdataUpdateCliTest, PublishWritesNothingUnlessAllThreeLoad) {
    // The good publication sets the baseline that each broken attempt must leave untouched.
    WritePlainRefdata(m_work, "good", "2024.09.30");
    ASSERT_EQ(Publish(m_work / "good", m_site.Path()).code, kExitOk);
    const std::string published = ReadFileBytes(m_site / "checklist.dat");
    struct SBroken {
        const char* name;
        const char* file;
        std::string text;
        const char* errPart;
    };
    const SBroken broken[] = {
        {"a section without its start", "package.txt", "#HEADER_START\n2024.10.01\n#HEADER_END\n#PACKAGE_END\n",
         "PACKAGE"},
        {"no version", "filter.txt", "#HEADER_START\n#HEADER_END\n#SWLIST_START\n#SWLIST_END\n", "version"},
        {"a bar in the version", "filter.txt",
         "#HEADER_START\n2024|10\n#HEADER_END\n#SWLIST_START\n#SWLIST_END\n", "version"},
        {"a missing file", "checklist.txt", "", "checklist.txt"},
        {"a checklist without products", "checklist.txt",
         "#HEADER_START\n2024.10.01\n#HEADER_END\n#CHECKLIST_START\n#CHECKLIST_END\n", "#CHECKLIST HAS NO ROWS"},
        {"a package file without packages", "package.txt",
         "#HEADER_START\n2024.10.01\n#HEADER_END\n#PACKAGE_START\n#PACKAGE_END\n#SUB_START\n#SUB_END\n",
         "#PACKAGE HAS NO ROWS"},
    };
    for (const SBroken& b : broken) {
        SCOPED_TRACE(b.name);
        // Each case starts from a fresh full plain set, then breaks one file. An empty text means
        // the file is deleted rather than written.
        WritePlainRefdata(m_work, "bad", "2024.10.01");
        if (b.text.empty()) std::filesystem::remove(m_work / (std::string("bad/") + b.file));
        else m_work.Write(std::string("bad/") + b.file, b.text);
        SRun r = Publish(m_work / "bad", m_site.Path());
        EXPECT_EQ(r.code, kExitFailure);
        EXPECT_NE(r.err.find(b.errPart), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(m_site / "ver.dat"), "2024.09.30|2024.09.30|2024.09.30\r\n");
        EXPECT_EQ(ReadFileBytes(m_site / "checklist.dat"), published);
        // After a failed publish the site holds only .dat files, the manifest and its signature,
        // so no partly written file is left behind.
        for (const auto& entry : std::filesystem::directory_iterator(m_site.Path())) {
            const std::string name = entry.path().filename();
            EXPECT_TRUE(entry.path().extension() == ".dat" || name == "refdata.sums" ||
                        name == "refdata.sums.minisig")
                << name;
        }
    }
}

// keygen, publish --sign and update, with the key given in its one-line form; minisign itself signs a
// set veskar verifies and verifies veskar's signature; an unsigned site is refused with the way out.
TEST_F(RefdataUpdateCliTest, SignedPublishingWithVeskarOrMinisign) {
    // keygen runs from m_work's home and writes the public key and the secret key as two files.
    SRun keygen = Run(m_work, {"keygen", m_work / "pub.key", m_work / "secret.key"});
    ASSERT_EQ(keygen.code, kExitOk) << keygen.err;
    // The secret key file is readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(m_work / "secret.key").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string secret = ReadFileBytes(m_work / "secret.key");
    // 40 characters from the secret's second line must not appear on stdout.
    EXPECT_EQ(keygen.out.find(secret.substr(secret.find('\n') + 1, 40)), std::string::npos);
    // Never over an existing key.
    EXPECT_EQ(Run(m_work, {"keygen", m_work / "other.pub", m_work / "secret.key"}).code, kExitFailure);
    EXPECT_EQ(ReadFileBytes(m_work / "secret.key"), secret);

    MakeClient("2024.06.01");
    const std::string pub = ReadFileBytes(m_work / "pub.key");
    // The line between the first and second newline of pub.key. For "c\nKEY\n": find('\n') is 1,
    // so substr(2, 5−1−1=3) gives "KEY".
    const std::string oneLine =
        pub.substr(pub.find('\n') + 1, pub.find('\n', pub.find('\n') + 1) - pub.find('\n') - 1);
    CIniFile::WriteString(m_client / "VskSetting.ini", "Setting", "UpdatePublicKey", oneLine);
    WritePlainRefdata(m_work, "server-plain", "2024.09.30");
    SRun pubRun =
        Run(m_work, {"publish", m_work / "server-plain", m_site.Path(), "--sign", m_work / "secret.key"});
    ASSERT_EQ(pubRun.code, kExitOk) << pubRun.err;
    EXPECT_NE(pubRun.out.find("signed"), std::string::npos);
    // The publisher's key may also check the site with minisign.
    const std::string verify =
        "minisign -Vq -p " + ShellQuote(m_work / "pub.key") + " -m " + ShellQuote(m_site / "refdata.sums");
    // Exit code 0 from minisign means it accepts the signature veskar made.
    EXPECT_EQ(RunProgram(verify, false).code, 0) << "minisign rejects veskar's signature";

    SRun check = Run(m_client, {"update", "--check", "--url", m_server.BaseUrl()});
    EXPECT_EQ(check.code, 3) << check.err;
    EXPECT_NE(check.out.find("signature: good, serial "), std::string::npos) << check.out;
    SRun update = Run(m_client, {"update", "--url", m_server.BaseUrl()});
    ASSERT_EQ(update.code, kExitOk) << update.err;
    // A successful update also stores the server's manifest in the client home.
    EXPECT_EQ(ReadFileBytes(m_client / "refdata.sums"), ReadFileBytes(m_site / "refdata.sums"));

    // Published unsigned: refused by default, with how to sign; minisign's signature makes it good.
    WritePlainRefdata(m_work, "server-plain", "2024.10.31");
    // Publishing without --sign still succeeds, but writes no signature and points on stderr to
    // signing with minisign.
    SRun unsignedPub = Run(m_work, {"publish", m_work / "server-plain", m_site.Path()});
    ASSERT_EQ(unsignedPub.code, kExitOk) << unsignedPub.err;
    EXPECT_FALSE(FileExists(m_site / "refdata.sums.minisig"));
    EXPECT_NE(unsignedPub.err.find("minisign -S"), std::string::npos) << unsignedPub.err;
    SRun refused = Run(m_client, {"update", "--check", "--url", m_server.BaseUrl()});
    // The client refuses the update check with exit 1, reports no signature, and names the signed
    // publish command.
    EXPECT_EQ(refused.code, kExitFailure);
    EXPECT_NE(refused.out.find("signature: none"), std::string::npos) << refused.out;
    EXPECT_NE(refused.err.find("refdata publish PLAIN_DIR OUT_DIR --sign SECRET_KEY"), std::string::npos)
        << refused.err;
    const std::string sign =
        "minisign -Sq -s " + ShellQuote(kTestKey) + " -m " + ShellQuote(m_site / "refdata.sums");
    // minisign signs the manifest with kTestKey. The client is switched back to kTestPub so that
    // this signature is the one it checks.
    ASSERT_EQ(RunProgram(sign, false).code, 0) << "minisign -S failed";
    CIniFile::WriteString(m_client / "VskSetting.ini", "Setting", "UpdatePublicKey", kTestPub);
    SRun signedByMinisign = Run(m_client, {"update", "--url", m_server.BaseUrl()});
    EXPECT_EQ(signedByMinisign.code, kExitOk) << signedByMinisign.err;
    EXPECT_NE(signedByMinisign.out.find("2024.10.31"), std::string::npos);
}

} // namespace
