// SPDX-License-Identifier: Apache-2.0
#include "core/CFileBytes.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

bool CFileBytes::Read(int fd, uint64_t offset, size_t length) {
    // The previous hold is dropped first, so a failed Read leaves nothing held.
    m_map.Unmap();
    m_data.reset();
    m_length = 0;
    if (length == 0) return true;
    // If mapping fails, the stretch is read instead.
    if (length >= CFileMap::kWorthMapping && m_map.Map(fd, offset, length)) return true;
    TFileBuffer data;
    try {
        data = NewFileBuffer(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // pread may return fewer bytes than asked, so the loop resumes where it stopped. EINTR
    // retries; an early end (0) or any other error fails without keeping the partial buffer.
    for (size_t got = 0; got < length;) {
        const ssize_t n = pread(fd, data.get() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    m_data = std::move(data);
    m_length = length;
    return true;
}
