// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Registry value types, numbered as Windows numbers them.
enum ERegType : uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegDwordBigEndian = 5,
    kRegLink = 6,
    kRegMultiSz = 7,
    kRegQword = 11,
};

// One registry value as Windows stores it: its type and its raw bytes (strings in UTF-16LE with their NUL).
struct SRegValue {
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;

    static SRegValue String(const std::string& utf8, uint32_t type = kRegSz);
    static SRegValue Dword(uint32_t value);
    static SRegValue MultiString(const std::vector<std::string>& utf8);
    static SRegValue Binary(const std::vector<uint8_t>& bytes, uint32_t type = kRegBinary);

    // The text of a string value (for a list of strings, the first), up to its first NUL, with every
    // control character (tab and line breaks too) made a space. FALSE for a value that is not a string.
    bool GetString(std::string& utf8) const;
    // GetString with the control characters kept: for a value that names a file to be found, never for
    // one that is shown or written.
    bool GetRawString(std::string& utf8) const;
    bool GetDword(uint32_t& value) const;
    bool GetMultiString(std::vector<std::string>& utf8) const;
};
