// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <deque>
#include <vector>

#include "core/CDataTable.h"

// A section with any number of rows. Rows are held by pointer: appending, deleting and swapping never
// copy cells, and a row GetRow answered for stays where it is while other rows come and go.
class CMultiTable : public CDataTable {
public:
    CMultiTable() = default;
    // The row pointers point into this table's own storage.
    CMultiTable(const CMultiTable&) = delete;
    CMultiTable& operator=(const CMultiTable&) = delete;
    ~CMultiTable() override { Clear(); }
    void Clear() override;
    void SetColumns(const std::string& text, const std::string& separator) override;
    int GetCount() const override;
    int FindColumn(const std::string& name) const override;
    int AddRow(const CStringArray& values) override;
    int AddRowText(std::string_view text, const std::string& separator) override;
    bool DeleteRow(int index) override;
    void RemoveAllRows() override;
    CStringArray* GetRow(int index) override;
    using CDataTable::GetRow;
    const CStringArray& GetColumns() const override { return m_columns; }

    // Moves a row in without copying its cells (the merge and the readers build rows themselves).
    // Same rule as AddRow: a row of the wrong width is refused with the same log line.
    int AddRow(CStringArray&& values);
    void Reserve(size_t rows) { m_rows.reserve(rows); }

protected:
    bool SwapRowPointers(int a, int b) override;

private:
    // A slot for a new row: one freed by DeleteRow, else a new one at the end of the storage.
    CStringArray* TakeSlot();

    CStringArray m_columns;
    // The rows live in m_storage, which never moves an element (a row costs no allocation of its own);
    // m_rows holds them in table order. Slots of deleted rows wait, emptied, in m_freeSlots.
    std::deque<CStringArray, CBulkAllocator<CStringArray>> m_storage;
    std::vector<CStringArray*, CBulkAllocator<CStringArray*>> m_rows;
    std::vector<CStringArray*> m_freeSlots;
};
