// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/CFileMap.h"

// The lines of a scrambled reference file, read piece by piece. The stored bytes are the text XORed
// with the key and then reversed, so the text begins at the end of the file: each piece is read from
// further towards the file's start, reversed and XORed where it lands. Only one piece and the unfinished
// line before it are held, never the whole file: on a large checklist the fresh pages of a whole copy
// cost more than the reading itself. The file stays open, so its lines can be read again later, from
// the same file even when an update has put another one in its place meanwhile.
class CScrambledLines {
public:
    CScrambledLines() = default;
    CScrambledLines(const CScrambledLines&) = delete;
    CScrambledLines& operator=(const CScrambledLines&) = delete;
    ~CScrambledLines();

    // FALSE when the file cannot be opened (Error() says why). The key is read here, once.
    bool Open(const std::string& path);
    const std::string& Error() const { return m_error; }

    // Calls take for each line from the text's beginning, with CDataFile::ReadScrambledLines' rule (cut
    // at CR LF, an empty line becomes "-", an empty last piece is dropped; the text ends at its first
    // zero byte), until take answers FALSE. The lines are CP949 as stored, CRs included. FALSE when the
    // file cannot be read.
    template <typename Fn>
    bool ForEachLine(Fn&& take);

    // Calls take for the lines first .. end - 1 (counted from 0) as the tables take them (PlainLine),
    // until take answers FALSE. FALSE when the file cannot be read.
    template <typename Fn>
    bool ForEachPlainLine(int64_t first, int64_t end, Fn&& take) {
        if (first >= end) return true;
        int64_t index = 0;
        return ForEachLine([&](std::string_view raw) {
            const int64_t i = index++;
            if (i < first) return true;
            return take(PlainLine(raw, m_changed)) && i + 1 < end;
        });
    }

    // A reference line as the tables take it: UTF-8, without CRs. Most lines are ASCII without a CR and
    // are answered as they are; any other is made in changed.
    static std::string_view PlainLine(std::string_view raw, std::string& changed);

    // XORs byte i with key[(phase + i) mod key length], the key's part of scrambling both ways.
    static void XorWithKey(char* p, size_t size, const std::string& key, uint64_t phase);
    // Reverses the order of the bytes, the other part.
    static void ReverseBytes(char* p, size_t size);
    // Writes the size bytes at from to to, in reverse order (the two do not overlap).
    static void ReverseCopy(const char* from, size_t size, char* to);

private:
    static constexpr size_t kPiece = 64 * 1024;

    // Appends the next piece of text to m_text; FALSE when it cannot be read.
    bool ReadPiece(uint64_t done, size_t size);

    int m_fd = -1;
    uint64_t m_size = 0;
    CFileMap m_map;
    std::string m_key;
    std::string m_error;
    std::string m_text;
    std::string m_changed;
};

template <typename Fn>
bool CScrambledLines::ForEachLine(Fn&& take) {
    uint64_t done = 0;  // text bytes read so far
    bool ended = false;
    size_t pos = 0;  // where the unfinished line begins in m_text
    m_text.clear();
    while (!ended) {
        m_text.erase(0, pos);
        pos = 0;
        // A CR LF not found so far ends in the new piece at the earliest.
        const size_t from = m_text.empty() ? 0 : m_text.size() - 1;
        const size_t old = m_text.size();
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, m_size - done));
        if (!ReadPiece(done, n)) return false;
        done += n;
        ended = done == m_size;
        if (const void* zero = std::memchr(m_text.data() + old, '\0', n)) {
            m_text.resize(static_cast<size_t>(static_cast<const char*>(zero) - m_text.data()));
            ended = true;
        }
        const std::string_view text = m_text;
        for (size_t i = text.find("\r\n", from); i != std::string_view::npos; i = text.find("\r\n", pos)) {
            if (!take(i == pos ? std::string_view("-") : text.substr(pos, i - pos))) return true;
            pos = i + 2;
        }
    }
    if (pos < m_text.size()) take(std::string_view(m_text).substr(pos));
    return true;
}
