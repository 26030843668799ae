// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A text → row index that ignores the letter case of ASCII letters (bytes of other characters are
// compared as they are, so a multibyte character is never split or altered).
//
// The scan looks up every executable it meets, so the lookup must not allocate: the keys are kept
// lower-cased back to back in one buffer, the slots of an open-addressing table point into it, and a
// lookup lower-cases the query on the fly while it hashes and compares.
class CKeyIndex {
public:
    void Clear();
    // Room for keys, and for keyBytes bytes of their text when the caller can tell.
    void Reserve(size_t keys, size_t keyBytes = 0);
    // Stores row for the key, overwriting an existing entry (the last row of a key wins).
    void Assign(std::string_view key, int row);
    // Stores row for the key only when the key has no entry yet (the first row of a key wins).
    void AssignIfAbsent(std::string_view key, int row);
    // The row stored for the key, or -1.
    int Find(std::string_view key) const;

    // For building a large index: the key's hash computed ahead, its slot asked for a few keys before
    // it is stored (the slots are far apart in memory), then Assign with the same hash.
    static uint64_t Hash(std::string_view key);
    void Prefetch(uint64_t hash) const;
    void Assign(std::string_view key, uint64_t hash, int row);
    size_t Size() const { return m_count; }

private:
    // The table is split in two so that a question for what the list does not hold (most of the scan's)
    // reads only a small array that stays in the cache: one byte a slot, the tag, holding eight bits of
    // the key's hash (0 marks an empty slot). Slots go by groups of eight whose tags are read as one
    // word. A tag that matches leads to the slot's offset, and there, in m_keys, the key's row and
    // length stand just before its text.
    static constexpr size_t kGroup = 8;
    struct SRecord {
        int32_t row;
        uint32_t length;
    };

    SRecord RecordAt(uint32_t offset) const;
    std::string_view KeyAt(uint32_t offset) const;
    // The slot holding the key, or the empty slot where it belongs.
    size_t Probe(std::string_view key, uint64_t hash) const;
    void Store(std::string_view key, uint64_t hash, int row, bool overwrite);
    void Grow();

    std::string m_keys;
    std::vector<uint8_t> m_tags;
    std::vector<uint32_t> m_offsets;  // where each slot's key record starts in m_keys
    size_t m_count = 0;
};
