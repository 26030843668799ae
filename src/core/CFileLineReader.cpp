// SPDX-License-Identifier: Apache-2.0
#include "core/CFileLineReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/CUtility.h"

namespace {
constexpr size_t kBufferSize = 1 << 20;
constexpr size_t kSmallestChunk = 4096;
std::string Describe(int error) { return std::error_code(error, std::system_category()).message(); }
} // namespace

CFileLineReader::~CFileLineReader() { Close(); }

bool CFileLineReader::Open(const std::string& path) {
    Close();
    m_error.clear();
    uint64_t size = 0;
    const int fd = CUtility::OpenDataFile(path, size, m_error);
    if (fd < 0) return false;
    m_fd = fd;
    m_size = size;
    // One byte more than the file, so that the read that meets the end is the second one.
    m_chunk = kBufferSize;
    if (size < kBufferSize) {
        m_chunk = std::max<size_t>(static_cast<size_t>(size) + 1, kSmallestChunk);
    }
    m_bufferStart = 0;
    m_len = 0;
    m_pos = 0;
    m_offset = 0;
    m_bEof = false;
    // A large file is looked at where it lies, a window of it at a time, as if read (see Fill).
    m_released = 0;
    if (size >= CFileMap::kWorthMapping) m_map.Map(fd, 0, static_cast<size_t>(size));
    return true;
}

void CFileLineReader::Close() {
    m_map.Unmap();
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool CFileLineReader::Fill() {
    if (m_fd < 0 || m_bEof) return false;
    if (m_map.IsMapped()) {
        // The window reaches on over the mapping; the pages behind the line being read are given back
        // to the system a few megabytes at a time, so that going through a large file takes no more
        // memory than going through a small one. (Their lines are no longer handed out.)
        const std::string_view file = m_map.Bytes();
        if (m_len >= file.size()) {
            m_bEof = true;
            return false;
        }
        if (m_pos >= m_released + kWindow) {
            const size_t upTo = m_pos & ~(kWindow - 1);
            m_map.Release(m_released, upTo - m_released);
            m_released = upTo;
        }
        m_len = std::min(file.size(), m_len + kWindow);
        return true;
    }
    const size_t old = m_len - m_pos;
    if (old + m_chunk > m_cap) {
        // Doubling: a long line is then copied a few times in all, not once for every chunk read. The
        // first buffer has room beside a read for the line the read before it cut, so that it need not
        // grow for that: every new page of a buffer costs the system more than reading it full.
        const size_t cap = m_cap == 0 ? old + m_chunk + m_chunk / 4 : std::max(old + m_chunk, m_cap * 2);
        TFileBuffer data = NewFileBuffer(cap);
        if (old > 0) memcpy(data.get(), m_data.get() + m_pos, old);
        m_data = std::move(data);
        m_cap = cap;
    } else if (old > 0 && m_pos > 0) {
        memmove(m_data.get(), m_data.get() + m_pos, old);
    }
    m_bufferStart += m_pos;
    m_pos = 0;
    m_len = old;
    ssize_t n;
    do {
        n = read(m_fd, m_data.get() + old, m_chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_error = Describe(errno);
        m_bEof = true;
        n = 0;
    }
    if (n == 0) m_bEof = true;
    m_len = old + static_cast<size_t>(n);
    return n > 0;
}

bool CFileLineReader::Next(std::string& line) {
    std::string_view view;
    if (!NextView(view)) return false;
    line.assign(view);
    return true;
}

bool CFileLineReader::NextView(std::string_view& line) {
    m_bTooLong = false;
    size_t scanned = m_pos;
    for (;;) {
        const char* base = Base();
        // Before the first fill there is no buffer at all, and memchr must not be given a null pointer.
        const void* lf = scanned < m_len ? memchr(base + scanned, '\n', m_len - scanned) : nullptr;
        if (lf != nullptr) {
            size_t end = static_cast<const char*>(lf) - base;
            if (end - m_pos > kMaxLineBytes) return SkipLongLine(line);
            line = std::string_view(base + m_pos, end - m_pos);
            m_offset += end + 1 - m_pos;
            m_pos = end + 1;
            return true;
        }
        if (m_len - m_pos > kMaxLineBytes) return SkipLongLine(line);
        // Fill may move the unread part to the front of the buffer: what was looked through moves with it.
        const size_t lookedThrough = m_len - m_pos;
        if (!Fill()) break;
        scanned = m_pos + lookedThrough;
    }
    if (m_pos >= m_len || !m_error.empty()) return false;
    line = std::string_view(Base() + m_pos, m_len - m_pos);
    m_offset += m_len - m_pos;
    m_pos = m_len;
    return true;
}

bool CFileLineReader::SkipLongLine(std::string_view& line) {
    m_tooLongHead.assign(Base() + m_pos, kTooLongHeadBytes);
    m_bTooLong = true;
    line = m_tooLongHead;
    // From here on the buffer holds no more than one read: the rest of the line is only looked through.
    for (;;) {
        const void* lf = m_pos < m_len ? memchr(Base() + m_pos, '\n', m_len - m_pos) : nullptr;
        if (lf != nullptr) {
            const size_t end = static_cast<const char*>(lf) - Base();
            m_offset += end + 1 - m_pos;
            m_pos = end + 1;
            return true;
        }
        m_offset += m_len - m_pos;
        m_pos = m_len;
        if (!Fill()) return m_error.empty();
    }
}

bool CFileLineReader::Seek(uint64_t offset) {
    if (m_fd < 0) return false;
    if (m_map.IsMapped()) {
        // The window starts afresh at the offset (the pages given back come again from the cache).
        m_pos = m_len = static_cast<size_t>(std::min<uint64_t>(offset, m_map.Bytes().size()));
        m_released = std::min(m_released, m_pos & ~(kWindow - 1));
        m_offset = offset;
        m_bEof = false;
        return true;
    }
    // Within the bytes read, no read is needed: the file's own position is still at their end, where
    // the next read goes on.
    if (m_error.empty() && offset >= m_bufferStart && offset - m_bufferStart <= m_len) {
        m_pos = static_cast<size_t>(offset - m_bufferStart);
        m_offset = offset;
        return true;
    }
    if (lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        m_error = Describe(errno);
        return false;
    }
    m_len = 0;
    m_pos = 0;
    m_offset = offset;
    m_bufferStart = offset;
    m_bEof = false;
    return true;
}

const std::string& CFileLineReader::Error() const {
    // Lines read from pages the file lost while mapped were zeros, not the file's.
    if (m_error.empty() && m_map.Damaged()) m_error = "The file was cut short while it was read";
    return m_error;
}
