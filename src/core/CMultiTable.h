// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <deque>
#include <vector>

#include "core/CDataTable.h"

// A section with any number of rows. Rows are held by pointer: appending, deleting and swapping never
// copy cells, and a row GetRow answered for stays where it is while other rows come and go.
//
// A table told to (KeepRowsAsText) keeps the rows added as text as that text instead, cells joined by
// the one-byte separator, until a row's cells are first asked for: a long list that is mostly read and
// saved (a collection's history) then takes about the size of its text, not 16 bytes a cell and a row
// array beside. GetText and GetRowText read such rows as they are; GetRow, and any change but adding
// text, deleting or swapping rows, makes every row's cells first, once. Like any change of a table,
// that is for one thread at a time.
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
    bool GetRowText(int index, char separator, std::string_view& text) const override;

    // Moves a row in without copying its cells (the merge and the readers build rows themselves).
    // Same rule as AddRow: a row of the wrong width is refused with the same log line.
    int AddRow(CStringArray&& values);
    void Reserve(size_t rows);

    // Rows added as text from now on are kept as text (see above), while every row is.
    void KeepRowsAsText() { m_bKeepText = true; }
    // TRUE while there are rows kept as text.
    bool HasRowsAsText() const { return !m_texts.empty(); }
    // Reads a row kept as text without making its cells.
    std::string_view GetText(int row, int column) const override;
    // (*GetRow(row))[column] = value, without making the row's cells when value can stand in a row kept
    // as text (not empty, no separator in it; one as long as the cell's is written over it in place);
    // FALSE when either is out of range.
    bool SetText(int row, int column, std::string_view value);

protected:
    bool SwapRowPointers(int a, int b) override;

private:
    // A slot for a new row: one freed by DeleteRow, else a new one at the end of the storage.
    CStringArray* TakeSlot();
    // A row kept as text: its length, then its bytes.
    static std::string_view TextOf(const char* record);
    // Keeps text (a row whose cells joined by separator give it back) as a row; the row's index.
    int KeepText(std::string_view text);
    // Copies text into the blocks; the record.
    char* StoreText(std::string_view text);
    // Where the cell column of a row kept as text lies in its text; FALSE past its last cell.
    bool FindText(std::string_view text, int column, size_t& start, size_t& end) const;
    // Makes the cells of the rows kept as text, if there are any.
    void MakeCells();
    void DropTexts();

    CStringArray m_columns;
    // The rows live in m_storage, which never moves an element (a row costs no allocation of its own);
    // m_rows holds them in table order. Slots of deleted rows wait, emptied, in m_freeSlots.
    std::deque<CStringArray, CBulkAllocator<CStringArray>> m_storage;
    std::vector<CStringArray*, CBulkAllocator<CStringArray*>> m_rows;
    std::vector<CStringArray*> m_freeSlots;

    // Rows kept as text, in table order (m_rows is empty while there are any), in blocks of their own.
    bool m_bKeepText = false;
    char m_textSeparator = '\t';
    std::vector<char*, CBulkAllocator<char*>> m_texts;
    struct STextBlock {
        char* bytes;
        size_t size;
    };
    std::vector<STextBlock> m_textBlocks;
    size_t m_textUsed = 0; // of the last block
};
