// SPDX-License-Identifier: Apache-2.0
#include "core/CScrambledLines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/CDataFile.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"

CScrambledLines::~CScrambledLines() {
    if (m_fd >= 0) close(m_fd);
}

bool CScrambledLines::Open(const std::string& path) {
    m_fd = CUtility::OpenDataFile(path, m_size, m_error);
    m_key = CDataFile::ScrambleKey();
    // A large file is looked at where it lies: each piece is copied from the file's pages reversed, not
    // read into the text first and reversed there, and a second reading of the lines finds the pages
    // still in place.
    if (m_fd >= 0 && m_size >= CFileMap::kWorthMapping) m_map.Map(m_fd, 0, static_cast<size_t>(m_size));
    return m_fd >= 0;
}

bool CScrambledLines::ReadPiece(uint64_t done, size_t size) {
    const size_t old = m_text.size();
    m_text.resize(old + size);
    char* out = m_text.data() + old;
    // The text's bytes done .. done + size are the file's bytes just before its last done bytes.
    uint64_t offset = m_size - done - size;
    if (m_map.IsMapped()) {
        ReverseCopy(m_map.Bytes().data() + offset, size, out);
        if (m_map.Damaged()) {
            m_error = "The file was cut short while it was read";
            return false;
        }
        XorWithKey(out, size, m_key, done);
        return true;
    }
    for (size_t left = size; left > 0;) {
        const ssize_t n = pread(m_fd, out + (size - left), left, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A file cut short while it is read ends like a failed read.
            m_error = std::error_code(n < 0 ? errno : EIO, std::system_category()).message();
            return false;
        }
        left -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    ReverseBytes(out, size);
    XorWithKey(out, size, m_key, done);
    return true;
}

std::string_view CScrambledLines::PlainLine(std::string_view raw, std::string& changed) {
    if (IsAsciiWithoutCr(raw)) return raw;
    // Decoded before the CRs go: a CR after a lead byte keeps that byte from pairing with the next one.
    if (IsAsciiText(raw)) {
        changed.assign(raw);
    } else {
        changed = Cp949ToUtf8(raw);
    }
    std::erase(changed, '\r');
    return changed;
}

// Eight bytes from each end at a time: a whole reference file passes through here at each load.
void CScrambledLines::ReverseBytes(char* p, size_t size) {
    size_t i = 0, j = size;
    for (; j - i >= 16; i += 8, j -= 8) {
        uint64_t front, back;
        std::memcpy(&front, p + i, 8);
        std::memcpy(&back, p + j - 8, 8);
        front = __builtin_bswap64(front);
        back = __builtin_bswap64(back);
        std::memcpy(p + i, &back, 8);
        std::memcpy(p + j - 8, &front, 8);
    }
    std::reverse(p + i, p + j);
}

// The same as copying and then reversing, eight bytes at a time.
void CScrambledLines::ReverseCopy(const char* from, size_t size, char* to) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, from + size - i - 8, 8);
        word = __builtin_bswap64(word);
        std::memcpy(to + i, &word, 8);
    }
    for (; i < size; ++i) to[i] = from[size - 1 - i];
}

// A key whose length divides 64 (the usual 16 bytes) is laid out as one 64-byte pattern and applied
// eight bytes at a time; any other key goes byte by byte.
void CScrambledLines::XorWithKey(char* p, size_t size, const std::string& key, uint64_t phase) {
    const size_t n = key.size();
    if (n == 0) return;
    size_t i = 0;
    if (64 % n == 0) {
        uint64_t pattern[8];
        char* out = reinterpret_cast<char*>(pattern);
        for (size_t k = 0; k < 64; ++k) out[k] = key[(phase + k) % n];
        for (; i + 64 <= size; i += 64) {
            for (int w = 0; w < 8; ++w) {
                uint64_t word;
                std::memcpy(&word, p + i + 8 * w, 8);
                word ^= pattern[w];
                std::memcpy(p + i + 8 * w, &word, 8);
            }
        }
    }
    for (size_t k = (phase + i) % n; i < size; ++i) {
        p[i] = static_cast<char>(p[i] ^ key[k]);
        if (++k == n) k = 0;
    }
}
