// SPDX-License-Identifier: Apache-2.0
#pragma once
// Helpers shared by the reference-data and document tests: a writer of scrambled reference files that
// does the scrambling on its own (with the default key), so the tests also prove that files made by other
// tools read back, and a fixture with a fresh program folder and the log captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CTextCodec.h"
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
