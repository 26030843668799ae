// SPDX-License-Identifier: Apache-2.0
#include "core/CMultiTable.h"

#include "core/CLogSink.h"
#include "core/CUtility.h"

void CMultiTable::Clear() {
    m_rows.clear();
    m_freeSlots.clear();
    m_storage.clear();
    m_columns.clear();
}

CStringArray* CMultiTable::TakeSlot() {
    if (!m_freeSlots.empty()) {
        CStringArray* slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        return slot;
    }
    return &m_storage.emplace_back();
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
    CStringArray* slot = TakeSlot();
    *slot = std::move(values);
    m_rows.push_back(slot);
    return static_cast<int>(m_rows.size()) - 1;
}

int CMultiTable::AddRowText(std::string_view text, const std::string& separator) {
    // Reserving the exact width keeps a loaded row at one cell per column, without spare capacity.
    CStringArray* row = TakeSlot();
    row->reserve(m_columns.size());
    CUtility::Split(text, separator, *row);
    if (row->size() != m_columns.size()) {
        CStringArray().swap(*row);
        m_freeSlots.push_back(row);
        LogWrite("MULTI TABLE ADD FALSE : " + std::string(text));
        return -1;
    }
    m_rows.push_back(row);
    return static_cast<int>(m_rows.size()) - 1;
}

bool CMultiTable::DeleteRow(int index) {
    if (index < 0 || index >= GetCount()) return false;
    CStringArray* row = m_rows[index];
    m_rows.erase(m_rows.begin() + index);
    CStringArray().swap(*row);
    m_freeSlots.push_back(row);
    return true;
}

void CMultiTable::RemoveAllRows() {
    // The emptied rows wait as free slots, their capacity kept, in table order for the next rows.
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
        (*it)->clear();
        m_freeSlots.push_back(*it);
    }
    m_rows.clear();
}

CStringArray* CMultiTable::GetRow(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_rows[index];
}

bool CMultiTable::SwapRowPointers(int a, int b) {
    std::swap(m_rows[a], m_rows[b]);
    return true;
}
