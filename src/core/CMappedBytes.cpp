// SPDX-License-Identifier: Apache-2.0
#include "core/CMappedBytes.h"

#include <sys/mman.h>
#include <unistd.h>

CMappedBytes::~CMappedBytes() {
    if (m_map != nullptr) munmap(m_map, m_mapLength);
}

// Any earlier mapping is dropped first, so a failure leaves nothing mapped. A length of 0 succeeds
// with nothing mapped.
bool CMappedBytes::Map(int fd, uint64_t offset, size_t length) {
    if (m_map != nullptr) munmap(m_map, m_mapLength);
    m_map = nullptr;
    m_data = nullptr;
    m_mapLength = m_length = 0;
    if (length == 0) return true;
    // A mapping starts at a page boundary.
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // The mapping must start on a page boundary: offset 5000 with 4096-byte pages gives start 4096
    // and mapLength = length + 904.
    const uint64_t start = offset - offset % page;
    const size_t mapLength = length + static_cast<size_t>(offset - start);
    // MAP_POPULATE asks the system to read the pages in now rather than fault them in one at a
    // time on first access.
    void* map = mmap(nullptr, mapLength, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    if (map == MAP_FAILED) return false;
    m_map = map;
    m_mapLength = mapLength;
    m_data = static_cast<const char*>(map) + (offset - start);
    m_length = length;
    return true;
}
