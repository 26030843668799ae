// SPDX-License-Identifier: Apache-2.0
#include "core/CSingleTable.h"

#include "core/CUtility.h"

void CSingleTable::Clear() {
    m_values.clear();
    m_columns.clear();
}

void CSingleTable::SetColumns(const std::string& text, const std::string& separator) {
    CUtility::Split(text, separator, m_columns);
    // Keep the one-row invariant when the columns change under a stored row.
    if (!m_values.empty()) FillUp();
}

int CSingleTable::GetCount() const { return m_values.empty() ? 0 : 1; }

int CSingleTable::FindColumn(const std::string& name) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i] == name) return static_cast<int>(i);
    }
    return -1;
}

int CSingleTable::AddRow(const CStringArray& values) {
    m_values = values;
    FillUp();
    return 0;
}

int CSingleTable::AddRowText(std::string_view text, const std::string& separator) {
    CUtility::Split(text, separator, m_values);
    FillUp();
    return 0;
}

// The one row cannot go away; deleting it would leave a table that GetRow answers for yet holds
// nothing, so this is refused.
bool CSingleTable::DeleteRow(int) { return false; }

CStringArray* CSingleTable::GetRow(int) { return m_values.empty() ? nullptr : &m_values; }

bool CSingleTable::SwapRowPointers(int, int) { return false; }

void CSingleTable::FillUp() {
    if (m_values.size() > m_columns.size()) m_values.resize(m_columns.size());
    while (m_values.size() < m_columns.size()) m_values.push_back("-");
}
