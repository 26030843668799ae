// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Bit 7 of each byte of w that is zero, and no other bit: exact, as no carry runs from one byte into the
// next (it can in the shorter test that only tells whether there is a zero byte). Bytes equal to c are
// the zero bytes of w ^ (0x0101010101010101 * c).
constexpr uint64_t ZeroBytes(uint64_t w) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((w & kLow7) + kLow7) | w | kLow7);
}

// Which of the 64 bytes at p (fewer when n is smaller) are one of the characters C, as bits from the
// lowest.
template <char... C>
uint64_t ByteBits(const char* p, size_t n) {
#if defined(__SSE2__)
    if (n >= 64) {
        uint64_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const __m128i hits = (_mm_cmpeq_epi8(v, _mm_set1_epi8(C)) | ...);
            bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hits))) << (16 * i);
        }
        return bits;
    }
#endif
    uint64_t bits = 0;
    for (size_t i = 0; i < std::min<size_t>(n, 64); ++i) {
        if (((p[i] == C) || ...)) bits |= uint64_t{1} << i;
    }
    return bits;
}

inline uint64_t BreakBits(const char* p, size_t n) { return ByteBits<'\t', '\r', '\n'>(p, n); }

// The number of bits set in w, in a few operations: std::popcount calls the compiler's library unless
// the build asks for a processor newer than the x86-64 base. Where the processor has an instruction for
// it, the compiler makes these operations that one instruction, in a function marked VESKAR_COUNTS_BITS.
constexpr int CountBits(uint64_t w) {
    w -= (w >> 1) & 0x5555555555555555ull;
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((w * 0x0101010101010101ull) >> 56);
}

// For a function that counts bits in its inner loop: built twice, for processors with the popcnt
// instruction (nearly every one since 2008) and for the x86-64 base, the one that fits taken as the
// program starts.
#if defined(__x86_64__) && !defined(__POPCNT__) && defined(__GNUC__) && !defined(__clang__)
#define VESKAR_COUNTS_BITS __attribute__((target_clones("popcnt", "default")))
#else
#define VESKAR_COUNTS_BITS
#endif

// The value of the size decimal digits at p (size 1 to 8, with 8 bytes readable from p), read as one
// word; -1 when a byte is no digit. No branch depends on the size: for the short numbers of a file's
// rows, a loop's end is mispredicted more often than not.
inline int DecimalWord(const char* p, size_t size) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // The digits as their values, moved to the top so that the bytes below read as leading zeros.
    const uint64_t digits = (word ^ 0x3030303030303030ull) << (8 * (8 - size));
    // A digit's byte is 0 to 9: no high bits, and none once 6 is added.
    if (((digits | (digits + 0x0606060606060606ull)) & 0xF0F0F0F0F0F0F0F0ull) != 0) return -1;
    uint64_t value = (digits * 2561) >> 8 & 0x00FF00FF00FF00FFull;
    value = (value * 6553601) >> 16 & 0x0000FFFF0000FFFFull;
    return static_cast<int>((value * 42949672960001ull) >> 32);
}

// The tabs, CRs and LFs among 64 bytes, each kind as bits from the lowest.
struct SBreakMasks {
    uint64_t tabs, crs, lfs;
};

// For the 64 bytes at p, all readable.
inline SBreakMasks BreakMasks(const char* p) {
#if defined(__SSE2__)
    SBreakMasks masks{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        auto bits = [&v, i](char c) {
            const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
            return static_cast<uint64_t>(static_cast<uint32_t>(hits)) << (16 * i);
        };
        masks.tabs |= bits('\t');
        masks.crs |= bits('\r');
        masks.lfs |= bits('\n');
    }
    return masks;
#else
    return {ByteBits<'\t'>(p, 64), ByteBits<'\r'>(p, 64), ByteBits<'\n'>(p, 64)};
#endif
}

// Whether a text holds a tab or a line break, which a cell must not if its row is to read back as one
// row. (find_first_of("\t\r\n") looks the three up once per character: slow for a million cells.)
inline bool HoldsBreak(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    size_t at = 0;
    for (; at + 64 <= n; at += 64) {
        if (BreakBits(p + at, 64) != 0) return true;
    }
    if (n < 8) return BreakBits(p, n) != 0;
    // The rest, under 64 bytes, eight at a time; the last word ends with the text (and may look again at
    // bytes of the one before).
    constexpr uint64_t kBytes01 = 0x0101010101010101ull;
    auto breaks = [](const char* from) {
        uint64_t w;
        std::memcpy(&w, from, 8);
        return ZeroBytes(w ^ ('\t' * kBytes01)) | ZeroBytes(w ^ ('\r' * kBytes01)) | ZeroBytes(w ^ ('\n' * kBytes01));
    };
    for (; at + 8 < n; at += 8) {
        if (breaks(p + at) != 0) return true;
    }
    return breaks(p + n - 8) != 0;
}

// The tabs and line breaks of a text one after another, found 64 bytes at a time: a history row has
// six of them, and looking for each with a search of its own cost more than the rest of the load.
class CBreakCursor {
public:
    static constexpr size_t kNone = std::string_view::npos;
    explicit CBreakCursor(std::string_view text) : m_text(text), m_bits(BreakBits(text.data(), text.size())) {}
    // The position of the next tab, CR or LF, kNone after the last.
    size_t Next() {
        while (m_bits == 0) {
            m_block += 64;
            if (m_block >= m_text.size()) return kNone;
            // A text mapped from a file lies on pages of its own, across which the processor does not
            // fetch ahead by itself: asked for a kilobyte ahead, the next page is there when it is needed.
            __builtin_prefetch(m_text.data() + m_block + 1024);
            m_bits = BreakBits(m_text.data() + m_block, m_text.size() - m_block);
        }
        const size_t pos = m_block + static_cast<size_t>(std::countr_zero(m_bits));
        m_bits &= m_bits - 1;
        return pos;
    }
    // Whether the next one is the character c right at pos (and passes it).
    bool NextIs(size_t pos, char c) { return Next() == pos && m_text[pos] == c; }

private:
    std::string_view m_text;
    size_t m_block = 0;
    uint64_t m_bits;
};
