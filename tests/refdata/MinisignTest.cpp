// SPDX-License-Identifier: Apache-2.0
// Signatures and keys in minisign's formats, checked against the minisign tool itself, and the manifest
// that a publisher signs.
#include <gtest/gtest.h>

#include <string>

#include "core/CUtility.h"
#include "refdata/CMinisign.h"
#include "refdata/CRefdataManifest.h"
#include "refdata/RefdataTestKit.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

using refdata_test::TestKeyPath;
using refdata_test::TestSecretKey;

namespace {

// Reads the whole file as bytes. A failure is reported with the path and the reason, but the test
// keeps running.
std::string Read(const std::string& path) {
    std::string bytes, error;
    EXPECT_TRUE(CUtility::ReadFileBytes(path, bytes, error, true)) << path << ": " << error;
    return bytes;
}

// Parses the public key kept beside the test secret key. Each Verify below trusts only this key
// unless a test passes its own list.
CMinisign::SPublicKey TestPublicKey() {
    CMinisign::SPublicKey key;
    std::string error;
    EXPECT_TRUE(CMinisign::ParsePublicKey(Read(TestKeyPath("test.pub")), key, error)) << error;
    return key;
}

} // namespace

TEST(Minisign, SignatureRoundTripAndWhatBreaksIt) {
    const std::string message = "serial 7\nabc 3 ver.dat\n";
    // The third argument becomes the trusted comment, which Verify hands back on success.
    const std::string signature = CMinisign::Sign(TestSecretKey(), message, "timestamp:1\tfile:refdata.sums");
    std::string comment, error;
    ASSERT_TRUE(CMinisign::Verify({TestPublicKey()}, message, signature, comment, error)) << error;
    EXPECT_EQ(comment, "timestamp:1\tfile:refdata.sums");

    // One extra byte in the message breaks the signature.
    EXPECT_FALSE(CMinisign::Verify({TestPublicKey()}, message + " ", signature, comment, error));
    EXPECT_NE(error.find("does not match"), std::string::npos) << error;
    // With no trusted keys, the signature's key id matches none.
    EXPECT_FALSE(CMinisign::Verify({}, message, signature, comment, error));
    EXPECT_NE(error.find("not a trusted key"), std::string::npos) << error;
    // Empty text, a header alone, a truncated signature and one whose lines are not base64 are
    // each refused.
    for (const std::string& bad :
         {std::string(), std::string("untrusted comment: x\n"), signature.substr(0, 40),
          std::string("untrusted comment: x\n!!!!\ntrusted comment: y\nAAAA\n")}) {
        EXPECT_FALSE(CMinisign::Verify({TestPublicKey()}, message, bad, comment, error)) << bad;
    }
}

TEST(Minisign, KeysAreReadInEveryFormAndEncryptedSecretKeysRefused) {
    CMinisign::SPublicKey fromFile = TestPublicKey(), fromLine;
    const std::string file = Read(TestKeyPath("test.pub"));
    // Takes the second line of the .pub file, the bare key without its comment line, and parses it
    // on its own.
    const std::string line =
        file.substr(file.find('\n') + 1, file.find('\n', file.find('\n') + 1) - file.find('\n') - 1);
    std::string error;
    ASSERT_TRUE(CMinisign::ParsePublicKey(line, fromLine, error)) << error;
    EXPECT_EQ(fromLine.key, fromFile.key);
    // The public key's id equals the secret key's, which ties the pair together.
    EXPECT_EQ(fromLine.id, TestSecretKey().id);
    CMinisign::SPublicKey key;
    EXPECT_FALSE(CMinisign::ParsePublicKey("untrusted comment: x\nRWQAAA==\n", key, error));

    // A password-protected key (KDF "Sc"): the same bytes with the KDF field set.
    std::string secret = Read(TestKeyPath("test.key"));
    // Start of the second line, where the encoded secret key begins.
    const size_t at = secret.find('\n') + 1;
    ASSERT_EQ(secret.substr(at, 4), "RWQA");  // "Ed" then the KDF's first byte, zero
    secret.replace(at, 4, "RWRT");            // "Ed" "S..."
    CMinisign::SSecretKey sk;
    EXPECT_FALSE(CMinisign::ParseSecretKey(secret, sk, error));
    EXPECT_NE(error.find("password"), std::string::npos) << error;
}

// The minisign tool and this program read each other's keys and signatures, prehashed or not.
TEST(Minisign, InteroperatesWithTheMinisignTool) {
    // Needs the minisign program on the path; the test stops here when it is absent.
    ASSERT_EQ(RunProgram("minisign -v", false).code, 0) << "minisign is missing: run scripts/deps";
    TempDir dir;
    const std::string message = "serial 42\n";
    const std::string sums = dir.Write("refdata.sums", message);

    // minisign signs with the test key (prehashed by default, and the legacy form with -l).
    for (const char* legacy : {"", " -l"}) {
        SCOPED_TRACE(legacy);
        // -S signs, -q keeps it quiet, -s names the secret key, -t sets the trusted comment and -m
        // the file. The signature lands beside the file as .minisig.
        ASSERT_EQ(
            RunProgram("minisign -Sq" + std::string(legacy) + " -s " + ShellQuote(TestKeyPath("test.key")) +
                           " -t 'from minisign' -m " + ShellQuote(sums),
                       false)
                .code,
            0);
        std::string comment, error;
        EXPECT_TRUE(CMinisign::Verify({TestPublicKey()}, message, Read(sums + ".minisig"), comment, error))
            << error;
        EXPECT_EQ(comment, "from minisign");
    }

    // A key pair of this program signs in minisign's hands, and minisign accepts this program's signature.
    std::string pub, sec, error;
    // Generate yields the text of a public and a secret key file. The secret key must parse back
    // before it can sign.
    ASSERT_TRUE(CMinisign::Generate(pub, sec, error)) << error;
    const std::string pubPath = dir.Write("veskar.pub", pub), secPath = dir.Write("veskar.key", sec);
    CMinisign::SSecretKey key;
    ASSERT_TRUE(CMinisign::ParseSecretKey(sec, key, error)) << error;
    // The signature is written where minisign looks for it, next to refdata.sums.
    dir.Write("refdata.sums.minisig", CMinisign::Sign(key, message, "from veskar"));
    const std::string verify = "minisign -Vq -p " + ShellQuote(pubPath) + " -m " + ShellQuote(sums);
    EXPECT_EQ(RunProgram(verify, false).code, 0);
    dir.Write("refdata.sums", message + "changed\n");
    // After the signed file changes, minisign's check must fail.
    EXPECT_NE(RunProgram(verify, false).code, 0);
    // minisign re-signs the changed file with the generated secret key, and this program must
    // accept that signature.
    ASSERT_EQ(RunProgram("minisign -Sq -s " + ShellQuote(secPath) + " -m " + ShellQuote(sums), false).code,
              0);
    CMinisign::SPublicKey ours;
    ASSERT_TRUE(CMinisign::ParsePublicKey(pub, ours, error));
    std::string comment;
    EXPECT_TRUE(CMinisign::Verify({ours}, message + "changed\n", Read(sums + ".minisig"), comment, error))
        << error;
}

TEST(RefdataManifest, FormatParseAndRefusals) {
    CRefdataManifest manifest;
    // Format followed by Parse must give back the serial and both entries, the second of which has
    // empty content.
    manifest.SetSerial(20261217190800);
    manifest.Add("checklist.dat", "abc");
    manifest.Add("ver.dat", "");
    CRefdataManifest back;
    std::string error;
    ASSERT_TRUE(back.Parse(manifest.Format(), error)) << error;
    EXPECT_EQ(back.Serial(), 20261217190800U);
    ASSERT_EQ(back.Entries().size(), 2U);
    // The digest is stored as 64 lowercase hex characters; this one is the SHA-256 of abc.
    EXPECT_EQ(back.Entries()[0].sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(back.Check("checklist.dat", "abc", error));
    // Check fails for other content of the same or another length, and for a name the manifest
    // does not list.
    EXPECT_FALSE(back.Check("checklist.dat", "abd", error));
    EXPECT_FALSE(back.Check("checklist.dat", "abcd", error));
    EXPECT_FALSE(back.Check("osprice.dat", "abc", error));

    const std::string hash(64, 'a');
    struct SBad {
        std::string text;
        const char* errPart;
    };
    // Each text pairs with a piece of the error it must produce. They cover a serial too large for
    // 64 bits, a line short of three fields, a hash that is not 64 lowercase hex digits, a
    // negative size, names holding a path or .., and a name listed twice.
    const SBad bad[] = {
        {"", "empty"},
        {"serial x\n", "serial NUMBER"},
        {"serial 99999999999999999999\n", "serial NUMBER"},
        {"serial 1\n" + hash + " 3\n", "SHA256 SIZE NAME"},
        {"serial 1\n" + std::string(63, 'a') + " 3 a.dat\n", "SHA256 SIZE NAME"},
        {"serial 1\n" + std::string(64, 'A') + " 3 a.dat\n", "SHA256 SIZE NAME"},
        {"serial 1\n" + hash + " -3 a.dat\n", "SHA256 SIZE NAME"},
        {"serial 1\n" + hash + " 3 ../a.dat\n", "not a plain file name"},
        {"serial 1\n" + hash + " 3 /etc/passwd\n", "not a plain file name"},
        {"serial 1\n" + hash + " 3 ..\n", "not a plain file name"},
        {"serial 1\n" + hash + " 3 a\\b.dat\n", "not a plain file name"},
        {"serial 1\n" + hash + " 3 a.dat\n" + hash + " 4 a.dat\n", "listed twice"},
    };
    for (const SBad& b : bad) {
        EXPECT_FALSE(back.Parse(b.text, error)) << b.text;
        EXPECT_NE(error.find(b.errPart), std::string::npos) << b.text << " -> " << error;
    }
    // From 0 the next serial still exceeds 20260000000000, and for 99990000000000000 it is just
    // one more.
    EXPECT_GT(CRefdataManifest::NextSerial(0), 20260000000000U);
    EXPECT_EQ(CRefdataManifest::NextSerial(99990000000000000), 99990000000000001U);
}
