// SPDX-License-Identifier: Apache-2.0
#include "collect/CFirstRowIndex.h"

#include <cstring>
#include <functional>

#include "core/CMultiTable.h"

namespace {
// Cells never hold a tab (rows are stored as tab-separated lines), so joining with one is unambiguous.
constexpr char kKeySeparator = '\t';

// Find and Insert must hash a key the same way, so both go through here; Hash exposes it to
// callers that prefetch.
uint64_t HashKey(std::string_view key) { return std::hash<std::string_view>{}(key); }
}  // namespace

CFirstRowIndex::CFirstRowIndex(std::vector<int> columns) : m_columns(std::move(columns)) {}

// Joins the cells with tabs exactly as Sync joins a row's key cells, so a key made here equals the
// key indexed for a row with those cells; e.g. {"A", "B"} gives "A\tB".
void CFirstRowIndex::MakeKey(std::string& key, std::initializer_list<std::string_view> cells) {
    key.clear();
    bool first = true;
    for (std::string_view cell : cells) {
        if (!first) key += kKeySeparator;
        key += cell;
        first = false;
    }
}

size_t CFirstRowIndex::Probe(const CMultiTable& list, std::string_view key, uint64_t hash,
                             bool& mismatch) const {
    // The slot count is a power of two (64, then doubled by Grow), so masking with size − 1 takes
    // the hash modulo it; Probe is only reached with a non-empty table.
    const size_t mask = m_slots.size() - 1;
    // Linear probing, wrapping at the end; the loop ends because Insert keeps at most half the
    // slots used, so an empty slot is always met.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const SSlot& s = m_slots[i];
        // An empty slot ends the run: the key is not indexed, and this is where Insert puts it.
        if (s.row < 0) return i;
        if (s.hash != hash) continue;
        const CStringArray* row = list.GetRow(s.row);
        // Same hash: only the row's cells can tell whether it holds the key; a missing row or
        // other cells counts as a mismatch and probing goes on.
        if (row && RowHasKey(*row, key)) return i;
        mismatch = true;
    }
}

// Puts each used slot back by its stored hash; no key or row is read, so Grow needs no list.
void CFirstRowIndex::Grow() {
    std::vector<SSlot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, SSlot{});
    const size_t mask = m_slots.size() - 1;
    for (const SSlot& s : old) {
        if (s.row < 0) continue;
        size_t i = s.hash & mask;
        while (m_slots[i].row >= 0) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

void CFirstRowIndex::Insert(const CMultiTable& list, std::string_view key, int row) {
    // Keeps the load at or below one half: with 64 slots, inserting the 33rd key gives (32 + 1) ×
    // 2 = 66 > 64 and grows to 128 first.
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    const uint64_t hash = HashKey(key);
    bool mismatch = false;
    SSlot& s = m_slots[Probe(list, key, hash, mismatch)];
    // The first row of a key wins, as it would in a scan from the top.
    if (s.row >= 0) return;
    s.hash = hash;
    s.row = row;
    ++m_count;
}

uint64_t CFirstRowIndex::Hash(std::string_view key) { return HashKey(key); }

void CFirstRowIndex::Prefetch(uint64_t hash) const {
    // The check keeps an empty table from being indexed.
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

int CFirstRowIndex::Find(const CMultiTable& list, const std::string& key) { return Find(list, key, HashKey(key)); }

int CFirstRowIndex::Find(const CMultiTable& list, const std::string& key, uint64_t hash) {
    Sync(list);
    // Invalidate clears the slots with the count, so a zero count means there is no slot to probe.
    if (m_count == 0) return -1;
    bool mismatch = false;
    int found = m_slots[Probe(list, key, hash, mismatch)].row;
    // A found row was already checked by Probe; an empty slot reached with no mismatch means no
    // row has the key.
    if (found >= 0 || !mismatch) return found;
    // A row indexed under this key's hash holds something else now: someone changed the list in
    // place. Trust nothing indexed before and ask again.
    Rebuild(list);
    mismatch = false;
    // After the rebuild every row holds what it was indexed under, so a mismatch now is only
    // another key sharing the hash, which Probe steps past.
    return m_count == 0 ? -1 : m_slots[Probe(list, key, hash, mismatch)].row;
}

void CFirstRowIndex::Invalidate() {
    m_slots.clear();
    m_count = 0;
    m_indexedRows = 0;
}

void CFirstRowIndex::Sync(const CMultiTable& list) {
    int count = list.GetCount();
    // A list shorter than what was indexed is dropped whole and indexed again from row 0.
    if (count < m_indexedRows) Invalidate();
    for (int r = m_indexedRows; r < count; ++r) {
        const CStringArray& row = *list.GetRow(r);
        m_scratch.clear();
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (i) m_scratch += kKeySeparator;
            // A negative column turns into a huge size and, like a column past the row's end, adds
            // an empty cell: columns {0, 2} of the row {"A", "B"} give "A\t".
            size_t column = static_cast<size_t>(m_columns[i]);
            if (column < row.size()) m_scratch += row[column];
        }
        // Rows go in in list order, so Insert's keep-the-first rule leaves the topmost row of each
        // key.
        Insert(list, m_scratch, r);
    }
    m_indexedRows = count;
}

void CFirstRowIndex::Rebuild(const CMultiTable& list) {
    Invalidate();
    Sync(list);
}

// Checks the key against the row's cells piece by piece, without building the row's key: "A\tB"
// against cells "A", "B" matches "A", drops the tab, matches "B" and ends empty.
bool CFirstRowIndex::RowHasKey(const CStringArray& row, std::string_view key) const {
    std::string_view rest(key);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        size_t column = static_cast<size_t>(m_columns[i]);
        std::string_view cell = column < row.size() ? std::string_view(row[column]) : std::string_view();
        if (rest.substr(0, cell.size()) != cell) return false;
        rest.remove_prefix(cell.size());
        // After the last column, any text left means the key has more in it than the row.
        if (i + 1 == m_columns.size()) return rest.empty();
        // A cell that is only the start of the key's part ("A" against "AB\t…") fails here for
        // want of a separator.
        if (rest.empty() || rest.front() != kKeySeparator) return false;
        rest.remove_prefix(1);
    }
    return rest.empty();
}
