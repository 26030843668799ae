// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/CFileBuffer.h"
#include "core/CFileMap.h"

// Reads a file line by line through a large buffer, or a mapping of the whole file when it is large,
// keeping the byte offset of the next line, so that a reader can note where a line ends and seek back
// there later. Lines are cut at LF only; the LF is dropped, CRs are left in the line. A last line
// without LF is still a line.
class CFileLineReader {
public:
    // No sound line of ours comes near this; a longer one is damage, and holding it whole would let one
    // broken file take any amount of memory.
    static constexpr size_t kMaxLineBytes = size_t{16} << 20;
    // What is kept of a line that is too long, for the log.
    static constexpr size_t kTooLongHeadBytes = 200;

    CFileLineReader() = default;
    CFileLineReader(const CFileLineReader&) = delete;
    CFileLineReader& operator=(const CFileLineReader&) = delete;
    ~CFileLineReader();

    // FALSE with the system's description in Error() when the file cannot be opened.
    bool Open(const std::string& path);
    void Close();
    // FALSE at the end of the file or on a read error (then Error() is set).
    bool Next(std::string& line);
    // The same without a copy: the view points into the reader's buffer and is valid until the next
    // call of Next, NextView or Seek.
    bool NextView(std::string_view& line);
    // TRUE when the line just read was longer than kMaxLineBytes: it was skipped up to its LF (Offset()
    // is past it), and the view holds only its first kTooLongHeadBytes.
    bool LineTooLong() const { return m_bTooLong; }
    bool Seek(uint64_t offset);
    // The bytes already read from the file beyond the last line returned (of a mapped file, the rest of
    // the window looked at), for a reader that looks through many lines at once: valid until the next
    // call of Next, NextView, Seek or Skip. May be empty before the first line has been read.
    std::string_view Buffered() const {
        return m_pos < m_len ? std::string_view(Base() + m_pos, m_len - m_pos) : std::string_view();
    }
    // Passes over the first bytes of Buffered(), which the caller has taken as whole lines.
    void Skip(size_t bytes) {
        m_pos += bytes;
        m_offset += bytes;
        m_bTooLong = false;
    }
    // Offset just after the last line read.
    uint64_t Offset() const { return m_offset; }
    // The file's size when it was opened.
    uint64_t Size() const { return m_size; }
    // Also set when the file was cut short while mapped: check it after the lines wanted were read.
    const std::string& Error() const;
    // The open file (-1 when none), for a reader that keeps it past Close with dup.
    int Fd() const { return m_fd; }

private:
    bool Fill();
    bool SkipLongLine(std::string_view& line);
    const char* Base() const { return m_map.IsMapped() ? m_map.Bytes().data() : m_data.get(); }

    // Not a std::string: growing one zero-fills it, and a reader of many small files paid for
    // clearing a megabyte per file.
    TFileBuffer m_data;
    size_t m_cap = 0;
    // How much one read asks for: the megabyte, or less for a smaller file, whose buffer then stays
    // small (releasing a large one costs the allocator far more than reading the file).
    size_t m_chunk = 0;
    // The file offset of m_data[0]: a Seek within the bytes already read needs no second read.
    uint64_t m_bufferStart = 0;
    size_t m_len = 0;
    size_t m_pos = 0;
    uint64_t m_offset = 0;
    uint64_t m_size = 0;
    mutable std::string m_error;
    std::string m_tooLongHead;
    // The whole file, when it is mapped: then m_data is not used, m_pos and m_len are offsets in the file
    // (m_bufferStart stays 0), and the pages before m_released have been given back.
    static constexpr size_t kWindow = size_t{4} << 20;
    CFileMap m_map;
    size_t m_released = 0;
    int m_fd = -1;
    bool m_bEof = false;
    bool m_bTooLong = false;
};
