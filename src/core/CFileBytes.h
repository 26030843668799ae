// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/CFileBuffer.h"
#include "core/CFileMap.h"

// A stretch of an open file to look at once or more: a large one is mapped (see CFileMap), a small one
// read into memory of its own.
class CFileBytes {
public:
    // Takes length bytes of fd from offset. FALSE when they cannot all be had (then nothing is held).
    bool Read(int fd, uint64_t offset, size_t length);
    std::string_view Bytes() const {
        return m_map.IsMapped() ? m_map.Bytes() : std::string_view(m_data.get(), m_length);
    }
    // TRUE when the file was cut short while mapped, so that what was looked at since Read is not the
    // file's (see CFileMap).
    bool Damaged() const { return m_map.Damaged(); }

private:
    CFileMap m_map;
    TFileBuffer m_data;
    size_t m_length = 0;
};
