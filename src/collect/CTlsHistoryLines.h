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

    // The same in two steps, for a reader going through the file: Look, as the section's start marker is
    // met, looks at the rows from start on (up to the file's size) up to the first line that is not such
    // a row, and answers the bytes of the rows (no marker is among them); 0 when nothing is kept. Finish,
    // once the file's sections are known, keeps the rows when the section runs from start to the end of
    // that line (it was the end marker); FALSE otherwise.
    uint64_t Look(int fd, uint64_t start, uint64_t size);
    bool Finish(uint64_t start, uint64_t end, const std::array<int, 4>& listRows);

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
    // Looks at the rows at the front of m_bytes (see Look) into m_found and m_keys, up to the first line
    // that is not one: rowBytes, and where that line ends (past its LF). FALSE when every line is a row.
    bool LookAtRows(size_t& rowBytes, size_t& stopEnd);

    CFileBytes m_bytes;
    // What Look found: the rows' places and each one's STATUS and LIST_ID as ListKey makes them; the
    // section it looked at.
    std::vector<SLine> m_found;
    std::vector<uint32_t> m_keys;
    uint64_t m_lookedStart = UINT64_MAX, m_lookedEnd = UINT64_MAX;
    // m_lines[m_firsts[i]] up to m_lines[m_firsts[i + 1]] are the rows of list row i.
    std::vector<SLine> m_lines;
    std::vector<uint32_t> m_firsts;
};
