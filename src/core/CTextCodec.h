// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Text is UTF-8 inside the program and code page 949 on disk. The conversion is lossless for bytes that
// are not valid CP949: each such byte becomes U+DC80+byte on the way in and the same byte on the way out.
// A character that CP949 cannot hold is written as "?".
std::string Cp949ToUtf8(std::string_view cp949);
std::string Utf8ToCp949(std::string_view utf8);
// The same conversion appended to out, for a writer that gathers many pieces into one buffer.
void AppendUtf8ToCp949(std::string& out, std::string_view utf8);

// TRUE when every byte is below 0x80 (the same text in both encodings).
bool IsAsciiText(std::string_view text);
// TRUE when every byte is below 0x80 and none is a CR: a line read from a file that goes to a table as
// it is.
bool IsAsciiWithoutCr(std::string_view text);

// TRUE when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF):
// how a text a user wrote tells Linux UTF-8 from a Windows editor's CP949.
bool IsValidUtf8(std::string_view text);

// Lower-cases the ASCII letters only; multibyte characters are never touched.
std::string AsciiLower(std::string_view text);

// Appends one code point as UTF-8 (1 to 4 bytes).
void AppendUtf8(std::string& out, uint32_t codePoint);
