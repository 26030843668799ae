// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/CFileBuffer.h"

// A stretch of an open file read into memory of its own. (Reading is the cheaper way to look at a
// large stretch once or more: every page of a fresh mapping of the file costs a fault of its own when
// first touched, where the heap of a program that loads large files is given huge pages.)
class CFileBytes {
public:
    // Reads length bytes of fd from offset. FALSE when they cannot all be read (then nothing is held).
    bool Read(int fd, uint64_t offset, size_t length);
    std::string_view Bytes() const { return {m_data.get(), m_length}; }

private:
    TFileBuffer m_data;
    size_t m_length = 0;
};
