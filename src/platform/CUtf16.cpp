// SPDX-License-Identifier: Apache-2.0
#include "platform/CUtf16.h"

#include "core/CTextCodec.h"
#include "platform/CLittleEndian.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one UTF-8 sequence at text[i]; advances i. Overlong forms and surrogates count as malformed.
uint32_t NextCodePoint(std::string_view text, size_t& i) {
    // A lead byte below 0x80 is ASCII and stands alone as one byte.
    const auto lead = static_cast<uint8_t>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    uint32_t cp = 0;
    uint32_t minimum = 0;
    // The pattern 110xxxxx starts two bytes, 1110xxxx three and 11110xxx four. minimum is the
    // smallest code point that needs that length, so anything below it is an overlong form. A
    // stray continuation byte or a byte from 0xF8 to 0xFF yields U+FFFD and consumes only itself.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // A missing or non-continuation byte is not consumed, so it is read again as the next
        // lead. For example, "\xC3A" gives U+FFFD and then 'A'.
        if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
    }
    // C0 80 decodes to 0, which is below the minimum of 0x80 and so is overlong. ED A0 80 decodes
    // to 0xD800, a surrogate. Both become U+FFFD.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kReplacement;
    }
    return cp;
}

} // namespace

std::string CUtf16::ToUtf8(const std::u16string& units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        // A NUL unit ends the text, and every unit after it is dropped.
        if (u == 0) {
            break;
        }
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the
            // end of the input, or one not followed by a low surrogate, falls to the replacement.
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            u = kReplacement;
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::string CUtf16::ToUtf8(const uint8_t* bytes, size_t byteCount) {
    std::u16string units;
    units.reserve(byteCount / 2);
    // An odd trailing byte is ignored: with byteCount 5, only two units are read.
    for (size_t i = 0; i + 1 < byteCount; i += 2) {
        const char16_t u = CLittleEndian::Get16(bytes + i);
        if (u == 0) {
            break;
        }
        units += u;
    }
    return ToUtf8(units);
}

std::u16string CUtf16::FromUtf8(std::string_view utf8) {
    std::u16string out;
    // Every UTF-8 byte yields at most one UTF-16 unit (four bytes yield two units), so the input
    // size is an upper bound.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const uint32_t cp = NextCodePoint(utf8, i);
        // 0x1F600 - 0x10000 = 0xF600; 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200
        // gives DE00. Replacement characters and BMP code points take the single-unit branch.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::vector<uint8_t> CUtf16::BytesFromUtf8(std::string_view utf8, bool withNul) {
    std::vector<uint8_t> out;
    // Each unit is written low byte first, in order.
    for (const char16_t u : FromUtf8(utf8)) {
        CLittleEndian::Append16(out, u);
    }
    if (withNul) {
        CLittleEndian::Append16(out, 0);
    }
    return out;
}
