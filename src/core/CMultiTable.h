#pragma once
#include <memory>

#include "core/CDataTable.h"

// A section with any number of rows. Rows are held by pointer: appending, deleting and swapping never
// copy cells.
class CMultiTable : public CDataTable {
public:
    ~CMultiTable() override { Clear(); }
    void Clear() override;
    void SetColumns(const std::string& text, const std::string& separator) override;
    int GetCount() const override;
    int FindColumn(const std::string& name) const override;
    int AddRow(const CStringArray& values) override;
    int AddRowText(std::string_view text, const std::string& separator) override;
    bool DeleteRow(int index) override;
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
    CStringArray m_columns;
    std::vector<std::unique_ptr<CStringArray>> m_rows;
};
