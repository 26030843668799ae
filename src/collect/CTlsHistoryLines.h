// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/CFileBytes.h"

// The history of a collection file kept as the lines it was read from, grouped by the row of the
// program list each line belongs to: what a result made from the whole file needs of its history. A
// result row is the SW_ID, the PC's number and the line's last two cells (EXE_FILE and PATH) as they
// lie in the file, so no line is ever cut into cells.
//
// Take accepts the section only when every line is a row the file's usual reading keeps exactly as it
// stands: five cells, none empty, no CR but those ending the line (its text, whatever the bytes, reads
// back as they are). Otherwise nothing is kept and the section is read row by row as always.
class CTlsHistoryLines {
public:
    // What a result row takes from a line: the PC (USERINFO_ID as CUtility::ToInt reads it) and the
    // bytes of the last two cells.
    struct SRow {
        int pc;
        std::string_view tail;
    };

    // The lines of the section in the open file fd: from start, just after its start marker, up to end,
    // after its end marker line. listRows holds the number of rows of "#PACKAGE", "#SWLIST", "#KEYLIST"
    // and "#ADDLIST" (the program list, in STATUS order). FALSE, keeping nothing, when a line is not a
    // row as described above or the section cannot be read.
    bool Take(int fd, uint64_t start, uint64_t end, const std::array<int, 4>& listRows);

    // A row's place in the section: its bytes from the PC cell up to and with the LF. plain: the PC
    // cell is its number's own decimal text and the line ends in kPlainEnd, so that these bytes stand
    // as they are for the PC, the last two cells and a line end of kPlainEnd.
    struct SLine {
        uint32_t from;
        uint32_t size : 31;
        uint32_t plain : 1;
    };
    static constexpr std::string_view kPlainEnd = "\r\r\n";

    // The lines of the rows of a program-list row (0 is the list's first row, packages first), in
    // history order; each is read with Row, or as Bytes when plain.
    std::span<const SLine> RowsOf(int listIndex) const;
    SRow Row(const SLine& line) const;
    std::string_view Bytes(const SLine& line) const { return m_bytes.Bytes().substr(line.from, line.size); }
    // TRUE when the file was cut short while its lines were looked at (see CFileBytes): the lines read
    // since Take are then not the file's.
    bool Damaged() const { return m_bytes.Damaged(); }

private:
    CFileBytes m_bytes;
    // m_lines[m_firsts[i]] up to m_lines[m_firsts[i + 1]] are the rows of list row i.
    std::vector<SLine> m_lines;
    std::vector<uint32_t> m_firsts;
};
