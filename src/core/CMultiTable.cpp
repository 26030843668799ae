#include "core/CMultiTable.h"

#include "core/CLogSink.h"
#include "core/CUtility.h"

void CMultiTable::Clear() {
    m_rows.clear();
    m_columns.clear();
}

void CMultiTable::SetColumns(const std::string& text, const std::string& separator) {
    CUtility::Split(text, separator, m_columns);
}

int CMultiTable::GetCount() const { return static_cast<int>(m_rows.size()); }

int CMultiTable::FindColumn(const std::string& name) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i] == name) return static_cast<int>(i);
    }
    return -1;
}

int CMultiTable::AddRow(const CStringArray& values) { return AddRow(CStringArray(values)); }

int CMultiTable::AddRow(CStringArray&& values) {
    if (values.size() != m_columns.size()) {
        LogWrite("MULTI TABLE ADD FALSE : SrcArr Size Error");
        return -1;
    }
    m_rows.push_back(std::make_unique<CStringArray>(std::move(values)));
    return static_cast<int>(m_rows.size()) - 1;
}

int CMultiTable::AddRowText(std::string_view text, const std::string& separator) {
    // Reserving the exact width keeps a loaded row at one cell per column, without spare capacity.
    auto row = std::make_unique<CStringArray>();
    row->reserve(m_columns.size());
    CUtility::Split(text, separator, *row);
    if (row->size() != m_columns.size()) {
        LogWrite("MULTI TABLE ADD FALSE : " + std::string(text));
        return -1;
    }
    m_rows.push_back(std::move(row));
    return static_cast<int>(m_rows.size()) - 1;
}

bool CMultiTable::DeleteRow(int index) {
    if (index < 0 || index >= GetCount()) return false;
    m_rows.erase(m_rows.begin() + index);
    return true;
}

CStringArray* CMultiTable::GetRow(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_rows[index].get();
}

bool CMultiTable::SwapRowPointers(int a, int b) {
    m_rows[a].swap(m_rows[b]);
    return true;
}
