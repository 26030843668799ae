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
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
    // A slot is 8 bytes so that the table stays small: most questions (the scan asks mostly for what
    // the list does not hold) read only the slot. A key's row and length stand in m_keys just before
    // its text, so a hit reads the slot and that one place.
    struct SSlot {
        uint32_t tag = 0;            // high half of the key's hash, to skip most key comparisons
        uint32_t offset = kNoEntry;  // where the key's record starts in m_keys; kNoEntry marks an empty slot
    };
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
    std::vector<SSlot> m_slots;
    size_t m_count = 0;
};
