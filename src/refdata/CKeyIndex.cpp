// SPDX-License-Identifier: Apache-2.0
#include "refdata/CKeyIndex.h"

#include <bit>
#include <cstring>
#include <limits>

#include "core/CBreakCursor.h"

namespace {

constexpr uint64_t kBytes01 = 0x0101010101010101ull;
constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

// Lower-cases the ASCII capitals among eight bytes at once; bytes of 0x80 and above stay as they are.
uint64_t LowerWord(uint64_t w) {
    const uint64_t high = w & (0x80 * kBytes01);
    const uint64_t low = w & (0x7F * kBytes01);
    const uint64_t atLeastA = low + (0x3F * kBytes01);  // bit 7 set from 'A' (0x41) up
    const uint64_t aboveZ = low + (0x25 * kBytes01);    // bit 7 set above 'Z' (0x5A)
    const uint64_t capitals = atLeastA & ~aboveZ & ~high & (0x80 * kBytes01);
    return w | (capitals >> 2);
}

static_assert(std::endian::native == std::endian::little, "a word's bytes are gathered in memory order");

uint64_t Load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The n bytes from p (n < 8) as a word, the missing bytes zero, without reading past p + n: two loads
// that overlap, or for fewer than four bytes the first, middle and last byte.
uint64_t LoadShort(const char* p, size_t n) {
    if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        return first | static_cast<uint64_t>(last) << (8 * (n - 4));
    }
    if (n == 0) return 0;
    const auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i); };
    return byte(0) | byte(n / 2) | byte(n - 1);
}

// What the hash reads of eight bytes: bit 5 set in each, which lower-cases every ASCII capital in one
// step. Keys that differ only in that bit elsewhere ("[" and "{", two bytes of multibyte characters)
// merely hash alike, and the comparison of the text tells them apart.
uint64_t FoldForHash(uint64_t w) { return w | (0x20 * kBytes01); }

uint64_t Mix(uint64_t a, uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// stored is already lower-cased; query is lower-cased word by word while comparing. A key of eight
// bytes or more is read in whole words, the last of them ending with the key (it may overlap the one
// before); the differences are gathered and tested once.
bool EqualLower(const char* stored, std::string_view query) {
    const size_t n = query.size();
    const char* q = query.data();
    if (n < 8) return LoadShort(stored, n) == LowerWord(LoadShort(q, n));
    uint64_t diff = Load8(stored + n - 8) ^ LowerWord(Load8(q + n - 8));
    for (size_t i = 0; i + 8 < n; i += 8) diff |= Load8(stored + i) ^ LowerWord(Load8(q + i));
    return diff == 0;
}

void StoreLower(char* p) {
    const uint64_t w = LowerWord(Load8(p));
    std::memcpy(p, &w, 8);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The top byte of the hash, the slot's tag; the low bits choose the group. 0 marks an empty slot, so a
// hash whose top byte is 0 takes tag 1.
uint8_t TagOf(uint64_t hash) {
    const auto tag = static_cast<uint8_t>(hash >> 56);
    return tag == 0 ? 1 : tag;
}

}  // namespace

CKeyIndex::SRecord CKeyIndex::RecordAt(uint32_t offset) const {
    SRecord record;
    std::memcpy(&record, m_keys.data() + offset, sizeof(record));
    return record;
}

std::string_view CKeyIndex::KeyAt(uint32_t offset) const {
    return std::string_view(m_keys.data() + offset + sizeof(SRecord), RecordAt(offset).length);
}

// Sixteen bytes, folded, to one multiplication. The last sixteen end with the key (and may overlap the
// ones before); a key of eight to sixteen bytes is read as two words that may overlap, a shorter one as
// one word. The length goes in first, so that the zeros a short word is filled with tell nothing apart.
uint64_t CKeyIndex::Hash(std::string_view key) {
    constexpr uint64_t kSeed0 = 0xA0761D6478BD642Full, kSeed1 = 0xE7037ED1A0B428DBull;
    const char* p = key.data();
    const size_t n = key.size();
    uint64_t h = n * kMul;
    uint64_t first, last;
    if (n <= 16) {
        if (n >= 8) {
            first = Load8(p);
            last = Load8(p + n - 8);
        } else {
            first = LoadShort(p, n);
            last = 0;
        }
    } else {
        for (size_t i = 0; i + 16 < n; i += 16) {
            h = Mix(FoldForHash(Load8(p + i)) ^ kSeed0, FoldForHash(Load8(p + i + 8)) ^ h);
        }
        first = Load8(p + n - 16);
        last = Load8(p + n - 8);
    }
    return Mix(FoldForHash(first) ^ kSeed1, FoldForHash(last) ^ h);
}

void CKeyIndex::Clear() {
    m_keys.clear();
    m_tags.clear();
    m_offsets.clear();
    m_count = 0;
}

void CKeyIndex::Reserve(size_t keys, size_t keyBytes) {
    if (keyBytes > m_keys.capacity()) m_keys.reserve(keyBytes);
    size_t want = 2 * kGroup;
    while (want < keys * 2) want *= 2;
    if (want <= m_tags.size()) return;
    const std::vector<uint8_t> oldTags = std::move(m_tags);
    const std::vector<uint32_t> oldOffsets = std::move(m_offsets);
    m_tags.assign(want, 0);
    m_offsets.assign(want, 0);
    for (size_t i = 0; i < oldTags.size(); ++i) {
        if (oldTags[i] == 0) continue;
        const std::string_view key = KeyAt(oldOffsets[i]);
        const size_t slot = Probe(key, Hash(key));
        m_tags[slot] = oldTags[i];
        m_offsets[slot] = oldOffsets[i];
    }
}

void CKeyIndex::Grow() { Reserve(m_tags.empty() ? 8 : m_tags.size()); }

size_t CKeyIndex::Probe(std::string_view key, uint64_t hash) const {
    const size_t groupMask = m_tags.size() / kGroup - 1;
    const uint8_t tag = TagOf(hash);
    for (size_t g = hash & groupMask;; g = (g + 1) & groupMask) {
        const size_t first = g * kGroup;
        // Asked for along with the tags: when a tag matches, the offset is on its way, and the key's
        // text (the one place a hit must reach) is asked for that much sooner.
        __builtin_prefetch(&m_offsets[first]);
        uint64_t tags;
        std::memcpy(&tags, m_tags.data() + first, kGroup);
        for (uint64_t m = ZeroBytes(tags ^ (tag * kBytes01)); m != 0; m &= m - 1) {
            const size_t i = first + std::countr_zero(m) / 8;
            const uint32_t offset = m_offsets[i];
            if (RecordAt(offset).length == key.size() &&
                EqualLower(m_keys.data() + offset + sizeof(SRecord), key)) {
                return i;
            }
        }
        // Slots are never emptied, so a key stored further on would have taken this empty slot.
        if (const uint64_t empty = ZeroBytes(tags); empty != 0) return first + std::countr_zero(empty) / 8;
    }
}

int CKeyIndex::Find(std::string_view key) const {
    if (m_count == 0) return -1;
    const size_t i = Probe(key, Hash(key));
    return m_tags[i] == 0 ? -1 : RecordAt(m_offsets[i]).row;
}

void CKeyIndex::Assign(std::string_view key, int row) { Store(key, Hash(key), row, true); }

void CKeyIndex::AssignIfAbsent(std::string_view key, int row) { Store(key, Hash(key), row, false); }

void CKeyIndex::Assign(std::string_view key, uint64_t hash, int row) { Store(key, hash, row, true); }

void CKeyIndex::Prefetch(uint64_t hash) const {
    if (m_tags.empty()) return;
    const size_t first = (hash & (m_tags.size() / kGroup - 1)) * kGroup;
    __builtin_prefetch(&m_tags[first]);
    __builtin_prefetch(&m_offsets[first]);
}

void CKeyIndex::Store(std::string_view key, uint64_t hash, int row, bool overwrite) {
    if (row < 0) return;
    if ((m_count + 1) * 2 > m_tags.size()) Grow();
    const size_t slot = Probe(key, hash);
    if (m_tags[slot] != 0) {
        if (overwrite) std::memcpy(m_keys.data() + m_offsets[slot], &row, sizeof(row));
        return;
    }
    // Offsets are 32-bit; a key past 4 GB of keys is not indexed rather than pointing at the wrong text.
    if (m_keys.size() + sizeof(SRecord) + key.size() >= std::numeric_limits<uint32_t>::max()) return;
    m_tags[slot] = TagOf(hash);
    m_offsets[slot] = static_cast<uint32_t>(m_keys.size());
    const SRecord record{row, static_cast<uint32_t>(key.size())};
    m_keys.append(reinterpret_cast<const char*>(&record), sizeof(record));
    // Lower-cased eight bytes at a time, as the lookup does; the last word ends with the key and may
    // lower again bytes already lowered.
    const size_t start = m_keys.size();
    m_keys.append(key);
    char* out = m_keys.data() + start;
    const size_t n = key.size();
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) out[i] = AsciiLower(out[i]);
    } else {
        for (size_t i = 0; i + 8 < n; i += 8) StoreLower(out + i);
        StoreLower(out + n - 8);
    }
    ++m_count;
}
