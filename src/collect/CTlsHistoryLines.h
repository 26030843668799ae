// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The history of a collection file kept as the lines it was read from, grouped by the row of the
// program list each line belongs to: what a result made from the whole file needs of its history. A
// result row is the SW_ID, the PC's number and the line's last two cells (EXE_FILE and PATH) as they
// lie in the file, so no line is ever cut into cells.
//
// Take accepts the section only when every line is a row the file's usual reading keeps exactly as it
// stands: five cells, none empty, no CR but those ending the line, text that reads back to the same
// bytes. Otherwise nothing is kept and the section is read row by row as always.
class CTlsHistoryLines {
public:
    // One history row: the PC (USERINFO_ID as CUtility::ToInt reads it) and where its last two cells lie.
    struct SRow {
        uint64_t tail;
        uint32_t length;
        int pc;
    };

    // The lines of the section: the size bytes from just after its start marker up to and with its end
    // marker line, kept when taken. listRows holds the number of rows of "#PACKAGE", "#SWLIST", "#KEYLIST" and "#ADDLIST" (the
    // program list, in STATUS order). FALSE, keeping nothing, when a line is not a row as described above.
    bool Take(std::unique_ptr<char[]> bytes, size_t size, const std::array<int, 4>& listRows);

    // The rows of the program list's row index (0 is its first row, packages first), in history order.
    std::span<const SRow> RowsOf(int listIndex) const;
    std::string_view Tail(const SRow& row) const { return std::string_view(m_bytes.get() + row.tail, row.length); }
    // The rows of all list rows.
    size_t RowCount() const { return m_rows.size(); }

private:
    // Not a std::string: making one that large would clear every byte before the read fills it.
    std::unique_ptr<char[]> m_bytes;
    // m_rows[m_firsts[i]] up to m_rows[m_firsts[i + 1]] are the rows of list row i.
    std::vector<SRow> m_rows;
    std::vector<uint32_t> m_firsts;
};
