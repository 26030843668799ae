#include "collect/CHistoryIndex.h"

#include "core/CMultiTable.h"

CHistoryIndex::CHistoryIndex(int statusColumn, int listIdColumn)
    : m_statusColumn(statusColumn), m_listIdColumn(listIdColumn) {}

const std::vector<int>& CHistoryIndex::Find(const CMultiTable& history, const std::string& status,
                                            const std::string& listId) {
    Sync(history);
    std::string key = KeyOf(status, listId);
    auto it = m_rows.find(key);
    if (it == m_rows.end()) return m_none;
    if (StillMatches(history, it->second, key)) return it->second;
    Invalidate();
    Sync(history);
    it = m_rows.find(key);
    return it == m_rows.end() ? m_none : it->second;
}

void CHistoryIndex::Invalidate() {
    m_rows.clear();
    m_indexedRows = 0;
}

void CHistoryIndex::Sync(const CMultiTable& history) {
    int count = history.GetCount();
    if (count < m_indexedRows) Invalidate();
    for (int r = m_indexedRows; r < count; ++r) {
        const CStringArray& row = *history.GetRow(r);
        m_rows[KeyOf(row[m_statusColumn], row[m_listIdColumn])].push_back(r);
    }
    m_indexedRows = count;
}

bool CHistoryIndex::StillMatches(const CMultiTable& history, const std::vector<int>& rows,
                                 const std::string& key) const {
    for (int r : rows) {
        const CStringArray* row = history.GetRow(r);
        if (!row || KeyOf((*row)[m_statusColumn], (*row)[m_listIdColumn]) != key) return false;
    }
    return true;
}

std::string CHistoryIndex::KeyOf(const std::string& status, const std::string& listId) const {
    return status + '\t' + listId;
}
