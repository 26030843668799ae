// SPDX-License-Identifier: Apache-2.0
#include "core/CFileBuffer.h"

#include <new>

TFileBuffer NewFileBuffer(size_t bytes) {
    constexpr size_t kHugePage = size_t{2} << 20;
    // Under 1 MB, malloc is used, asked for at least one byte. Larger sizes are rounded up to a 2
    // MB multiple: 3 MB becomes 4 MB.
    void* memory = bytes < (size_t{1} << 20)
                       ? std::malloc(bytes > 0 ? bytes : 1)
                       : std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) & ~(kHugePage - 1));
    if (memory == nullptr) throw std::bad_alloc();
    return TFileBuffer(static_cast<char*>(memory));
}
