// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// A stretch of an open file mapped read-only into memory: the file's cached pages are looked at where
// they lie, neither copied nor given fresh memory. The file must not shrink while it is mapped.
class CMappedBytes {
public:
    CMappedBytes() = default;
    CMappedBytes(const CMappedBytes&) = delete;
    CMappedBytes& operator=(const CMappedBytes&) = delete;
    ~CMappedBytes();

    // Maps length bytes of fd from offset, all of them read in at once. FALSE when the system refuses
    // (then nothing is mapped).
    bool Map(int fd, uint64_t offset, size_t length);
    std::string_view Bytes() const { return {m_data, m_length}; }

private:
    void* m_map = nullptr;
    size_t m_mapLength = 0;
    const char* m_data = nullptr;
    size_t m_length = 0;
};
