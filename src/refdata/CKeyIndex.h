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
    // A slot is small so that the table stays small: the key's text and row live in an entry of their own,
    // which a question reads only when the slot's tag matches.
    struct SSlot {
        uint32_t tag = 0;              // high half of the key's hash, to skip most key comparisons
        uint32_t entry = kNoEntry;     // index into m_entries; kNoEntry marks an empty slot
    };
    struct SEntry {
        uint32_t offset = 0;  // where the key starts in m_keys
        uint32_t length = 0;
        int32_t row = -1;
    };
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

    // The slot holding the key, or the empty slot where it belongs.
    size_t Probe(std::string_view key, uint64_t hash) const;
    void Store(std::string_view key, uint64_t hash, int row, bool overwrite);
    void Grow();

    std::string m_keys;
    std::vector<SEntry> m_entries;
    std::vector<SSlot> m_slots;
    size_t m_count = 0;
};
