// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>

// Memory for the buffer of a file reader or writer. Room of a megabyte or more starts at a 2 MB
// boundary: in the programs that read large files the heap is on huge pages (see the command line's
// main), and such a buffer then lies on one of them, instead of on hundreds of small pages that each
// cost a fault of their own when first touched.
struct SFreeFileBuffer {
    void operator()(char* p) const noexcept { std::free(p); }
};
using TFileBuffer = std::unique_ptr<char[], SFreeFileBuffer>;

// Throws std::bad_alloc when there is no room.
TFileBuffer NewFileBuffer(size_t bytes);
