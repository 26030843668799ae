// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a version resource says, for writing one: the fixed part, the string tables and the translations.
struct SVersionSpec {
    struct STable {
        std::string name; // "041204b0", "040904B0": written as given
        std::vector<std::pair<std::string, std::string>> strings; // key, value (UTF-8)
    };

    uint16_t fileVersion[4] = {1, 0, 0, 0};
    uint16_t productVersion[4] = {1, 0, 0, 0};
    std::vector<STable> tables;
    // (language, code page) pairs of VarFileInfo\Translation, e.g. {0x0412, 1200}.
    std::vector<std::pair<uint16_t, uint16_t>> translations;
    bool withVarFileInfo = true;

    // The common case: one Korean Unicode table ("041204b0") with the four values the scan reads, and its
    // translation. An empty value is left out.
    static SVersionSpec Simple(const std::string& company, const std::string& product, const std::string& version,
                               const std::string& originalFile);
};
