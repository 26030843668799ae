#include "collect/CFirstRowIndex.h"

#include "core/CMultiTable.h"

namespace {
// Cells never hold a tab (rows are stored as tab-separated lines), so joining with one is unambiguous.
constexpr char kKeySeparator = '\t';
}  // namespace

CFirstRowIndex::CFirstRowIndex(std::vector<int> columns) : m_columns(std::move(columns)) {}

void CFirstRowIndex::MakeKey(std::string& key, std::initializer_list<std::string_view> cells) {
    key.clear();
    bool first = true;
    for (std::string_view cell : cells) {
        if (!first) key += kKeySeparator;
        key += cell;
        first = false;
    }
}

int CFirstRowIndex::Find(const CMultiTable& list, const std::string& key) {
    Sync(list);
    auto it = m_first.find(key);
    if (it == m_first.end()) return -1;
    const CStringArray* row = list.GetRow(it->second);
    if (row && RowHasKey(*row, key)) return it->second;
    // Someone changed the list in place: trust nothing indexed before and ask again.
    Rebuild(list);
    it = m_first.find(key);
    return it == m_first.end() ? -1 : it->second;
}

void CFirstRowIndex::Invalidate() {
    m_first.clear();
    m_indexedRows = 0;
}

void CFirstRowIndex::Sync(const CMultiTable& list) {
    int count = list.GetCount();
    if (count < m_indexedRows) Invalidate();
    for (int r = m_indexedRows; r < count; ++r) {
        const CStringArray& row = *list.GetRow(r);
        m_scratch.clear();
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (i) m_scratch += kKeySeparator;
            size_t column = static_cast<size_t>(m_columns[i]);
            if (column < row.size()) m_scratch += row[column];
        }
        // The first row of a key wins, as it would in a scan from the top.
        m_first.try_emplace(m_scratch, r);
    }
    m_indexedRows = count;
}

void CFirstRowIndex::Rebuild(const CMultiTable& list) {
    Invalidate();
    Sync(list);
}

bool CFirstRowIndex::RowHasKey(const CStringArray& row, const std::string& key) const {
    std::string_view rest(key);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        size_t column = static_cast<size_t>(m_columns[i]);
        std::string_view cell = column < row.size() ? std::string_view(row[column]) : std::string_view();
        if (rest.substr(0, cell.size()) != cell) return false;
        rest.remove_prefix(cell.size());
        if (i + 1 == m_columns.size()) return rest.empty();
        if (rest.empty() || rest.front() != kKeySeparator) return false;
        rest.remove_prefix(1);
    }
    return rest.empty();
}
