// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CDataTable.h"

class CMultiTable;

// Answers, for a key made of some cells of a list, the first row whose cells equal it exactly: the
// row a top-down scan of the list would stop at, found without the scan, so that merging thousands of
// PCs stays linear.
//
// The index follows the list by itself: rows appended since the last question are indexed when the
// next question comes, a list that shrank is indexed again, and a row found for a key is checked
// against the key before it is answered (a list changed in place is indexed again). Whoever reorders
// the list calls Invalidate.
class CFirstRowIndex {
public:
    // The list's columns whose cells make the key, in key order.
    explicit CFirstRowIndex(std::vector<int> columns);

    // The key of the given cells, in the order of the columns given to the constructor.
    static void MakeKey(std::string& key, std::initializer_list<std::string_view> cells);

    // The first row of the list whose key cells equal the key, or -1.
    int Find(const CMultiTable& list, const std::string& key);
    // The same with the key's hash computed ahead (Hash), after its slot was asked for with Prefetch a
    // few keys before: with a large list every slot is a cache miss, and this way the misses overlap.
    int Find(const CMultiTable& list, const std::string& key, uint64_t hash);
    static uint64_t Hash(std::string_view key);
    void Prefetch(uint64_t hash) const;
    void Invalidate();

private:
    void Sync(const CMultiTable& list);
    void Rebuild(const CMultiTable& list);
    bool RowHasKey(const CStringArray& row, std::string_view key) const;

    // An open-addressing table of (hash, row) slots; the key itself is read from the row. A question
    // reads one slot and the row it names, which it has to read anyway to check the answer.
    struct SSlot {
        uint64_t hash = 0;
        int row = -1;  // -1: empty
    };
    // The slot whose row holds the key, or the empty slot where the key belongs. mismatch tells
    // whether a slot of the same hash named a row without the key on the way: a row changed in place
    // since it was indexed (or, rarely, another key of the same hash).
    size_t Probe(const CMultiTable& list, std::string_view key, uint64_t hash, bool& mismatch) const;
    void Insert(const CMultiTable& list, std::string_view key, int row);
    void Grow();

    std::vector<int> m_columns;
    std::vector<SSlot> m_slots;
    size_t m_count = 0;
    int m_indexedRows = 0;
    std::string m_scratch;
};
