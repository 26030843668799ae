// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/CMultiTable.h"

class CScrambledLines;

// A list section of a reference file whose rows are read from the file at their first use, not at the
// load. A scan of a system that holds none of the listed programs never looks at the checklist's rows,
// and keeping the rows of a large list costs several times what reading the file costs (every fresh
// page of memory is dear). The load still sees every row: a row of the wrong width is refused and
// logged then, as in any table; the others are only counted. The first question about the rows (their
// count, a row, a change) reads them in from the very file the load read, kept open, so that an update
// after the load, which puts another file in its place, does not mix two files.
//
// The rows are asked for through the virtual functions of the table; CMultiTable's AddRow with a moved
// row and Reserve are not, and are used on such a table only through this class.
class CDeferredTable : public CMultiTable {
public:
    CDeferredTable();
    ~CDeferredTable() override;

    // Before the file is read: rows offered from now on are checked and counted, not kept.
    void BeginDeferring();
    // After the read: the rows counted are those of file (the one the load read, still open), between
    // this table's markers (GetStart and GetEnd are line indexes). No file (the read failed) leaves
    // nothing to come.
    void EndDeferring(std::unique_ptr<CScrambledLines> file);

    void Clear() override;
    int GetCount() const override;
    // Whether the table has rows, read or counted, without reading any.
    bool HasRows() const {
        return m_bPending.load(std::memory_order_acquire) || CMultiTable::GetCount() > 0;
    }
    int AddRow(const CStringArray& values) override;
    int AddRow(CStringArray&& values);
    int AddRowText(std::string_view text, const std::string& separator) override;
    bool DeleteRow(int index) override;
    void RemoveAllRows() override;
    CStringArray* GetRow(int index) override;
    using CDataTable::GetRow;

protected:
    bool SwapRowPointers(int a, int b) override;

private:
    // TRUE when the text splits into as many cells as there are columns (CUtility::CountPieces).
    bool HasWidth(std::string_view text, const std::string& separator) const;
    // Reads the counted rows in, once; several threads may ask at the same time.
    void ReadDeferred() const {
        if (m_bPending.load(std::memory_order_acquire)) ReadPending();
    }
    void ReadPending() const;
    void DropDeferred();

    bool m_bDeferring = false;
    int m_deferred = 0;
    std::string m_separator;
    std::unique_ptr<CScrambledLines> m_file;
    mutable std::mutex m_lock;
    mutable std::atomic<bool> m_bPending = false;  // rows counted, not read yet
};
