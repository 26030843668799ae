// SPDX-License-Identifier: Apache-2.0
#include "core/CTextCodec.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Byte sequences above 0x7F are decoded through tables: one iconv call per line would dominate the load
// time of a large file, and the tables make the codec easy to keep lossless. They are iconv's own, taken
// when the program was built (Cp949Tables.inc); the encoder is made from them at the first use.
#include "Cp949Tables.inc"

class CCp949Tables {
public:
    CCp949Tables() : m_pair(std::begin(kCp949Pairs), std::end(kCp949Pairs)) {
        static_assert(std::size(kCp949Pairs) == kLeads * kTrails);
        m_single.fill(0);
        for (int b = 0x80; b <= 0xFF; ++b) m_single[b] = kCp949Singles[b - 0x80];
        m_encode.assign(65536, 0);
        BuildEncoder();
    }

    // Code point of a two-byte sequence, 0 when it is not one that survives a round trip.
    uint32_t Pair(uint8_t lead, uint8_t trail) const {
        if (lead < kLeadFirst || lead > kLast || trail < kTrailFirst || trail > kLast) return 0;
        return m_pair[PairIndex(lead, trail)];
    }
    uint32_t Single(uint8_t b) const { return m_single[b]; }
    // CP949 bytes of a BMP code point: 0 none, below 0x100 one byte, else lead << 8 | trail.
    uint16_t Encode(uint32_t cp) const { return cp < 0x10000 ? m_encode[cp] : 0; }

private:
    // A code point that two byte sequences decode to is encoded as the first one only; the other
    // sequence is then treated as undecodable, so decoding and encoding again gives the same bytes.
    void BuildEncoder() {
        for (int b = 0x80; b <= 0xFF; ++b) {
            uint32_t cp = m_single[b];
            if (cp == 0) continue;
            if (cp >= 0x10000 || m_encode[cp] != 0) {
                m_single[b] = 0;
                continue;
            }
            m_encode[cp] = static_cast<uint16_t>(b);
        }
        // In the order of the two bytes read as one number, as the first sequence of a code point wins.
        for (int lead = kLeadFirst; lead <= kLast; ++lead) {
            for (int trail = kTrailFirst; trail <= kLast; ++trail) {
                uint16_t& cp = m_pair[PairIndex(lead, trail)];
                if (cp == 0) continue;
                if (m_encode[cp] != 0) {
                    cp = 0;
                    continue;
                }
                m_encode[cp] = static_cast<uint16_t>((lead << 8) | trail);
            }
        }
    }

    // Two-byte sequences start with 0x81..0xFE and go on with 0x41..0xFE: only those have a place in
    // the pair table, which keeps it small (it is made at the first decoding, and its pages cost).
    static constexpr int kLeadFirst = 0x81, kTrailFirst = 0x41, kLast = 0xFE;
    static constexpr int kLeads = kLast - kLeadFirst + 1, kTrails = kLast - kTrailFirst + 1;
    static size_t PairIndex(int lead, int trail) {
        return static_cast<size_t>((lead - kLeadFirst) * kTrails + (trail - kTrailFirst));
    }

    std::vector<uint16_t> m_pair;
    std::array<uint32_t, 256> m_single;
    std::vector<uint16_t> m_encode;
};

const CCp949Tables& Tables() {
    static const CCp949Tables tables;
    return tables;
}


// Decodes one UTF-8 sequence at text[i]. Answers its length (0 when the bytes are not a sequence).
// Surrogate code points are accepted on purpose: U+DC80..U+DCFF carry undecodable CP949 bytes.
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t& cp) {
    auto b0 = static_cast<uint8_t>(text[i]);
    size_t len = 0;
    uint32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        auto b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF) return 0;
    return len;
}

// The code point (below 0x10000, as every table entry is) as UTF-8 at o; answers the end.
char* PutUtf8(char* o, uint32_t cp) {
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

// Where the run of ASCII that begins at from ends. Eight bytes at a time: most of what the files and
// pages hold is ASCII, in long runs between the Korean names.
size_t AsciiRunEnd(std::string_view text, size_t from) {
    size_t i = from;
    const char* p = text.data();
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        __builtin_memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) break;
    }
    while (i < text.size() && !(static_cast<uint8_t>(p[i]) & 0x80)) ++i;
    return i;
}

bool IsAscii(std::string_view text) { return AsciiRunEnd(text, 0) == text.size(); }

} // namespace

std::string Cp949ToUtf8(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    const CCp949Tables& t = Tables();
    // Written through a pointer into room for the longest result: a byte becomes at most three.
    std::string out(cp949.size() * 3, '\0');
    char* o = out.data();
    for (size_t i = 0; i < cp949.size();) {
        auto b = static_cast<uint8_t>(cp949[i]);
        if (b < 0x80) {
            // A run of ASCII goes over at once.
            const size_t end = AsciiRunEnd(cp949, i);
            std::memcpy(o, cp949.data() + i, end - i);
            o += end - i;
            i = end;
            continue;
        }
        if (i + 1 < cp949.size()) {
            uint32_t cp = t.Pair(b, static_cast<uint8_t>(cp949[i + 1]));
            if (cp != 0) {
                o = PutUtf8(o, cp);
                i += 2;
                continue;
            }
        }
        uint32_t cp = t.Single(b);
        o = PutUtf8(o, cp != 0 ? cp : 0xDC00 + b);
        ++i;
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string Utf8ToCp949(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    AppendUtf8ToCp949(out, utf8);
    return out;
}

void AppendUtf8ToCp949(std::string& out, std::string_view utf8) {
    const CCp949Tables& t = Tables();
    // Written through a pointer, as the decoder does: no character grows (a UTF-8 sequence of n bytes
    // becomes at most two bytes, and never more than n), so the input's size is room enough.
    const size_t start = out.size();
    out.resize(start + utf8.size());
    char* o = out.data() + start;
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<uint8_t>(utf8[i]);
        if (b < 0x80) {
            const size_t end = AsciiRunEnd(utf8, i);
            std::memcpy(o, utf8.data() + i, end - i);
            o += end - i;
            i = end;
            continue;
        }
        uint32_t cp = 0;
        size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {
            // Not UTF-8 at all: keep the byte rather than lose it.
            *o++ = static_cast<char>(b);
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0xDC80 && cp <= 0xDCFF) {
            *o++ = static_cast<char>(cp - 0xDC00);
            continue;
        }
        uint16_t code = t.Encode(cp);
        if (code == 0) {
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = static_cast<char>(code);
        } else {
            *o++ = static_cast<char>(code >> 8);
            *o++ = static_cast<char>(code & 0xFF);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

bool IsAsciiText(std::string_view text) { return IsAscii(text); }

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool IsAsciiWithoutCr(std::string_view text) {
    const char* p = text.data();
    size_t i = 0;
#if defined(__SSE2__)
    // Every line of a file is asked this: sixteen bytes at a time, a byte with its top bit set or equal
    // to CR shows in the mask.
    const __m128i cr = _mm_set1_epi8('\r');
    auto clean = [&cr](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr))) == 0;
    };
    if (text.size() >= 16) {
        for (; i + 16 <= text.size(); i += 16) {
            if (!clean(p + i)) return false;
        }
        // The rest: the text's last sixteen bytes, some of them looked at again.
        return i == text.size() || clean(p + text.size() - 16);
    }
#endif
    // Eight bytes at a time, like IsAscii; a CR is found as a zero byte after XOR with CRs.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        __builtin_memcpy(&w, p + i, 8);
        const uint64_t cr = w ^ (kOnes * '\r');
        if ((w | ((cr - kOnes) & ~cr)) & kHigh) return false;
    }
    for (; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(p[i]);
        if (b >= 0x80 || b == '\r') return false;
    }
    return true;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
