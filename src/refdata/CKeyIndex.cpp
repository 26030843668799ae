// SPDX-License-Identifier: Apache-2.0
#include "refdata/CKeyIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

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

// Up to eight bytes from p; missing bytes are zero. A whole word is one load; only a key's last few
// bytes are gathered one by one (a copy of a variable length would be a call to memcpy).
static_assert(std::endian::native == std::endian::little, "a word's bytes are gathered in memory order");
uint64_t LoadWord(const char* p, size_t n) {
    uint64_t w = 0;
    if (n >= 8) {
        std::memcpy(&w, p, 8);
        return w;
    }
    for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return w;
}

uint64_t Mix(uint64_t a, uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a ^ b) * kMul;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// stored is already lower-cased; query is lower-cased word by word while comparing.
bool EqualLower(const char* stored, std::string_view query) {
    size_t i = 0;
    for (; i < query.size(); i += 8) {
        const size_t n = query.size() - i;
        if (LoadWord(stored + i, n) != LowerWord(LoadWord(query.data() + i, n))) return false;
    }
    return true;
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

// Two lanes of sixteen bytes a step, so that the multiplications of a long key (a product key is some
// sixty bytes) do not wait on each other.
uint64_t CKeyIndex::Hash(std::string_view key) {
    uint64_t a = key.size() * kMul;
    uint64_t b = 0x2545F4914F6CDD1Dull;
    size_t i = 0;
    for (; i + 16 <= key.size(); i += 16) {
        a = Mix(a, LowerWord(LoadWord(key.data() + i, 8)));
        b = Mix(b, LowerWord(LoadWord(key.data() + i + 8, 8)));
    }
    for (; i < key.size(); i += 8) a = Mix(a, LowerWord(LoadWord(key.data() + i, key.size() - i)));
    return Mix(a, b);
}

void CKeyIndex::Clear() {
    m_keys.clear();
    m_slots.clear();
    m_count = 0;
}

void CKeyIndex::Reserve(size_t keys, size_t keyBytes) {
    if (keyBytes > m_keys.capacity()) m_keys.reserve(keyBytes);
    size_t want = 16;
    while (want < keys * 2) want *= 2;
    if (want <= m_slots.size()) return;
    std::vector<SSlot> old = std::move(m_slots);
    m_slots.assign(want, SSlot{});
    for (const SSlot& s : old) {
        if (s.offset == kNoEntry) continue;
        const std::string_view key = KeyAt(s.offset);
        m_slots[Probe(key, Hash(key))] = s;
    }
}

void CKeyIndex::Grow() { Reserve(m_slots.empty() ? 8 : m_slots.size()); }

size_t CKeyIndex::Probe(std::string_view key, uint64_t hash) const {
    const size_t mask = m_slots.size() - 1;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const SSlot& s = m_slots[i];
        if (s.offset == kNoEntry) return i;
        if (s.tag != tag) continue;
        const SRecord r = RecordAt(s.offset);
        if (r.length == key.size() && EqualLower(m_keys.data() + s.offset + sizeof(SRecord), key)) return i;
    }
}

int CKeyIndex::Find(std::string_view key) const {
    if (m_count == 0) return -1;
    const SSlot& s = m_slots[Probe(key, Hash(key))];
    return s.offset == kNoEntry ? -1 : RecordAt(s.offset).row;
}

void CKeyIndex::Assign(std::string_view key, int row) { Store(key, Hash(key), row, true); }

void CKeyIndex::AssignIfAbsent(std::string_view key, int row) { Store(key, Hash(key), row, false); }

void CKeyIndex::Assign(std::string_view key, uint64_t hash, int row) { Store(key, hash, row, true); }

void CKeyIndex::Prefetch(uint64_t hash) const {
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

void CKeyIndex::Store(std::string_view key, uint64_t hash, int row, bool overwrite) {
    if (row < 0) return;
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    SSlot& s = m_slots[Probe(key, hash)];
    if (s.offset != kNoEntry) {
        if (overwrite) std::memcpy(m_keys.data() + s.offset, &row, sizeof(row));
        return;
    }
    // Offsets are 32-bit; a key past 4 GB of keys is not indexed rather than pointing at the wrong text
    // (an offset of kNoEntry would mark the slot empty).
    if (m_keys.size() + sizeof(SRecord) + key.size() >= std::numeric_limits<uint32_t>::max()) return;
    s.tag = static_cast<uint32_t>(hash >> 32);
    s.offset = static_cast<uint32_t>(m_keys.size());
    const SRecord record{row, static_cast<uint32_t>(key.size())};
    m_keys.append(reinterpret_cast<const char*>(&record), sizeof(record));
    // Lower-cased eight bytes at a time, as the lookup does.
    const size_t start = m_keys.size();
    m_keys.append(key);
    char* out = m_keys.data() + start;
    for (size_t i = 0; i < key.size(); i += 8) {
        const size_t n = std::min<size_t>(key.size() - i, 8);
        const uint64_t w = LowerWord(LoadWord(key.data() + i, n));
        std::memcpy(out + i, &w, n);
    }
    ++m_count;
}
