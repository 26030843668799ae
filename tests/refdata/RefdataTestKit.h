// SPDX-License-Identifier: Apache-2.0
#pragma once
// Helpers shared by the reference-data and document tests: a writer of scrambled reference files that
// does the scrambling on its own (with the default key), so the tests also prove that files made by other
// tools read back, and a fixture with a fresh program folder and the log captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "refdata/CMinisign.h"
#include "refdata/CRefdataManifest.h"
#include "support/TestSupport.h"

namespace refdata_test {

// The stored form of a reference file: plain bytes XOR the key, then reversed.
inline std::string ScrambleWithDefaultKey(const std::string& plain) {
    static const std::string key = "Marquette7_Zolb!";
    std::string out(plain);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return std::string(out.rbegin(), out.rend());
}

// UTF-8 lines separated by "\n" → CP949 with CR LF line ends, as the authors' tools store it.
inline std::string PlainBytes(const std::string& utf8Text) {
    std::string crlf;
    for (char c : utf8Text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return Utf8ToCp949(crlf);
}

// The test publisher's key files ("test.pub", "test.key"): made by minisign -G -W, never installed.
inline std::string TestKeyPath(const std::string& name) {
    return std::string(VESKAR_TEST_DATA) + "/keys/" + name;
}

inline CMinisign::SSecretKey TestSecretKey() {
    std::string text, error;
    CMinisign::SSecretKey key;
    EXPECT_TRUE(CUtility::ReadFileBytes(TestKeyPath("test.key"), text, error, true)) << error;
    EXPECT_TRUE(CMinisign::ParseSecretKey(text, key, error)) << error;
    return key;
}

// Publishes folder's files as signed: refdata.sums over every file but itself and its signature, and
// refdata.sums.minisig by key (the test key when none).
inline void SignFolder(const std::string& folder, uint64_t serial,
                       const CMinisign::SSecretKey* key = nullptr) {
    CRefdataManifest manifest;
    manifest.SetSerial(serial);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name == CRefdataManifest::kName || name == CRefdataManifest::kSignatureName) continue;
        std::string bytes, error;
        ASSERT_TRUE(CUtility::ReadFileBytes(folder + "/" + name, bytes, error, true)) << error;
        manifest.Add(name, bytes);
    }
    const CMinisign::SSecretKey testKey = key ? *key : TestSecretKey();
    const std::string sums = manifest.Format();
    std::ofstream(folder + "/" + CRefdataManifest::kName, std::ios::binary) << sums;
    std::ofstream(folder + "/" + CRefdataManifest::kSignatureName, std::ios::binary)
        << CMinisign::Sign(testKey, sums, "serial:" + std::to_string(serial));
}

class CRefdataTest : public ::testing::Test {
protected:
    // A file in the program folder.
    std::string Home(const std::string& name = "") const { return m_home / name; }
    void WriteBytes(const std::string& path, const std::string& bytes) const {
        m_home.Write(path.substr(m_home.Path().size() + 1), bytes);
    }
    // A reference file with the given text (UTF-8, lines ended by "\n").
    void WriteReferenceFile(const std::string& path, const std::string& utf8Text) const {
        WriteBytes(path, ScrambleWithDefaultKey(PlainBytes(utf8Text)));
    }
    // The lines logged since the last call.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines = m_log.Lines();
        m_log.Clear();
        return lines;
    }

    TempDir m_home{true};
    CaptureLog m_log;
};

}  // namespace refdata_test
