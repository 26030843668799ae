// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-16LE, the text of version resources and registry hives, to and from the UTF-8 used inside.
class CUtf16 {
public:
    // Decodes little-endian code units up to the first NUL or the end. A lone surrogate becomes U+FFFD.
    static std::string ToUtf8(const uint8_t* bytes, size_t byteCount);
    static std::string ToUtf8(const std::u16string& units);
    // Encodes UTF-8; a malformed byte becomes U+FFFD. No terminating NUL.
    static std::u16string FromUtf8(std::string_view utf8);
    // Little-endian bytes of FromUtf8, with a terminating NUL unit when withNul.
    static std::vector<uint8_t> BytesFromUtf8(std::string_view utf8, bool withNul);

};
