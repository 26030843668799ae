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
    void Invalidate();

private:
    void Sync(const CMultiTable& list);
    void Rebuild(const CMultiTable& list);
    bool RowHasKey(const CStringArray& row, const std::string& key) const;

    // The keys live back to back in m_keys; an open-addressing table of slots points into it, so that
    // indexing a row costs no allocation and a question reads one slot and one key.
    struct SSlot {
        uint64_t hash = 0;
        size_t offset = 0;
        size_t length = 0;
        int row = -1;  // -1: empty
    };
    // The slot holding the key, or the empty slot where it belongs.
    size_t Probe(std::string_view key, uint64_t hash) const;
    void Insert(std::string_view key, int row);

    std::vector<int> m_columns;
    std::string m_keys;
    std::vector<SSlot> m_slots;
    size_t m_count = 0;
    int m_indexedRows = 0;
    std::string m_scratch;
};
