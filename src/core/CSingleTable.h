// SPDX-License-Identifier: Apache-2.0
#pragma once
#include "core/CDataTable.h"

// A section of exactly one row (the header, the user information).
class CSingleTable : public CDataTable {
public:
    ~CSingleTable() override { Clear(); }
    void Clear() override;
    void SetColumns(const std::string& text, const std::string& separator) override;
    int GetCount() const override;
    int FindColumn(const std::string& name) const override;
    int AddRow(const CStringArray& values) override;
    int AddRowText(std::string_view text, const std::string& separator) override;
    bool DeleteRow(int index) override;
    // The only way to empty the table, as DeleteRow always answers FALSE.
    void RemoveAllRows() override { m_values.clear(); }
    CStringArray* GetRow(int index) override;
    using CDataTable::GetRow;
    const CStringArray& GetColumns() const override { return m_columns; }

protected:
    bool SwapRowPointers(int a, int b) override;

private:
    // Cuts the row to the column count or pads it with "-": three columns and the values {"a"}
    // give {"a", "-", "-"}.
    void FillUp();
    CStringArray m_columns;
    // Empty means the table holds no row: GetCount answers 0 and GetRow answers null.
    CStringArray m_values;
};
