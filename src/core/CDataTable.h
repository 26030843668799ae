// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CCell.h"

// A row of cells, or any list of texts. Cells are 16 bytes each and hold short texts in place; a row made
// while a file is read lies in that read's blocks (see CBulkAllocator).
using CStringArray = std::vector<CCell, CBulkAllocator<CCell>>;

// A named section of a data file held in memory: string cells under a fixed, ordered list of columns.
// An absent value is stored as "-".
class CDataTable {
public:
    static constexpr uint32_t kNoPos = 0xFFFFFFFFu;

    virtual ~CDataTable() = default;
    virtual void Clear() = 0;
    virtual void SetColumns(const std::string& text, const std::string& separator) = 0;
    virtual int GetCount() const = 0;
    virtual int FindColumn(const std::string& name) const = 0;
    virtual int AddRow(const CStringArray& values) = 0;
    virtual int AddRowText(std::string_view text, const std::string& separator) = 0;
    virtual bool DeleteRow(int index) = 0;
    // Removes every row but keeps the columns, and the rows' storage for the rows added next (a reader
    // of many files of one kind fills the same tables again).
    virtual void RemoveAllRows() = 0;
    // The table's own row (callers change cells in place), or nullptr.
    virtual CStringArray* GetRow(int index) = 0;
    const CStringArray* GetRow(int index) const { return const_cast<CDataTable*>(this)->GetRow(index); }

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    uint32_t GetStart() const { return m_start; }
    uint32_t GetEnd() const { return m_end; }
    void SetStart(uint32_t pos) { m_start = pos; }
    void SetEnd(uint32_t pos) { m_end = pos; }

    // Never fails: answers "ERROR : Out Of Bounds Index" or "ERROR : NULL" as if they were cells.
    std::string GetCell(int row, const std::string& columnName) const;
    // The same for a column looked up once with FindColumn, without copying the cell.
    std::string_view GetCellText(int row, int column) const;
    std::string JoinRow(int index) const;
    bool SwapRows(int a, int b);

    // Columns as given to SetColumns.
    virtual const CStringArray& GetColumns() const = 0;
    // The cell (*GetRow(row))[column] without changing the table; empty when either is out of range.
    virtual std::string_view GetText(int row, int column) const;
    // The row as the text it was added as, its cells joined by separator, when the table keeps it so (see
    // CMultiTable::KeepRowsAsText); FALSE when the row's cells are to be read instead.
    virtual bool GetRowText(int /*index*/, char /*separator*/, std::string_view& /*text*/) const { return false; }

protected:
    virtual bool SwapRowPointers(int a, int b) = 0;

private:
    std::string m_name;
    uint32_t m_start = kNoPos;
    uint32_t m_end = kNoPos;
};
