// SPDX-License-Identifier: Apache-2.0
#include "collect/CHistoryIndex.h"

#include "core/CMultiTable.h"

CHistoryIndex::CHistoryIndex(int statusColumn, int listIdColumn)
    : m_statusColumn(statusColumn), m_listIdColumn(listIdColumn) {}

// The reference points into the map or at m_none; the next Find or Invalidate can change or free
// it.
const std::vector<int>& CHistoryIndex::Find(const CMultiTable& history, const std::string& status,
                                            const std::string& listId) {
    // Sync first, so rows appended since the last call are in the map.
    Sync(history);
    KeyOf(status, listId);
    // SHash and std::equal_to<> let the map look up a view of m_key without making a std::string.
    auto it = m_rows.find(std::string_view(m_key));
    if (it == m_rows.end()) return m_none;
    // Only the rows of the key asked for are checked; when all still hold this status and list id
    // they are answered as they are.
    if (StillMatches(history, it->second, status, listId)) return it->second;
    // Some row no longer holds what it was indexed under: the map is rebuilt whole, and m_key made
    // again because Sync overwrote it.
    Invalidate();
    Sync(history);
    KeyOf(status, listId);
    it = m_rows.find(std::string_view(m_key));
    return it == m_rows.end() ? m_none : it->second;
}

void CHistoryIndex::Invalidate() {
    m_rows.clear();
    m_indexedRows = 0;
}

void CHistoryIndex::Sync(const CMultiTable& history) {
    int count = history.GetCount();
    // A shorter history is indexed again from row 0.
    if (count < m_indexedRows) Invalidate();
    for (int r = m_indexedRows; r < count; ++r) {
        const std::string_view status = history.GetText(r, m_statusColumn), listId = history.GetText(r, m_listIdColumn);
        // Rows emptied of both columns are left out of every list.
        if (!HasColumns(status, listId)) continue;
        KeyOf(status, listId);
        auto it = m_rows.find(std::string_view(m_key));
        // A key's string is copied only for its first row; rows are appended in history order, so
        // each list stays ascending.
        if (it == m_rows.end()) it = m_rows.emplace(m_key, std::vector<int>()).first;
        it->second.push_back(r);
    }
    m_indexedRows = count;
}

bool CHistoryIndex::StillMatches(const CMultiTable& history, const std::vector<int>& rows,
                                 std::string_view status, std::string_view listId) const {
    for (int r : rows) {
        const std::string_view rowStatus = history.GetText(r, m_statusColumn);
        const std::string_view rowListId = history.GetText(r, m_listIdColumn);
        if (!HasColumns(rowStatus, rowListId) || rowStatus != status || rowListId != listId) {
            return false;
        }
    }
    return true;
}

void CHistoryIndex::KeyOf(std::string_view status, std::string_view listId) {
    m_key.assign(status).append(1, '\t').append(listId);
}

// A row emptied by a result made from the collection (its texts moved out) holds neither column, and
// answers two empty texts, which a row read or collected never holds (an empty cell is "-").
bool CHistoryIndex::HasColumns(std::string_view status, std::string_view listId) {
    return !status.empty() || !listId.empty();
}
