// SPDX-License-Identifier: Apache-2.0
#include "core/CCell.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// A block starts with its count of living cells; texts follow it back to back. Blocks are aligned to
// their size, so a text's block is found from the text's address alone.
constexpr size_t kBlockSize = 32 * 1024;
constexpr size_t kHeadSize = 16;
// Longer texts get an array of their own: a block is not held by a few large pieces.
constexpr size_t kLargestPiece = 1024;
// The thread that cuts from a block holds this many counts beforehand, so that cutting needs no atomic
// operation; when it leaves the block it gives back the ones no cell took.
constexpr int64_t kHeld = int64_t{1} << 40;

struct SBlockHead {
    std::atomic<int64_t> cells;
};
static_assert(sizeof(SBlockHead) <= kHeadSize);

void DropCounts(char* block, int64_t counts) noexcept {
    auto* head = reinterpret_cast<SBlockHead*>(block);
    if (head->cells.fetch_sub(counts, std::memory_order_acq_rel) == counts) {
        head->~SBlockHead();
        std::free(block);
    }
}

struct SThreadBlock {
    char* block = nullptr;
    size_t used = 0;
    int64_t cut = 0;

    void Leave() noexcept {
        if (block != nullptr) DropCounts(block, kHeld - cut);
        block = nullptr;
    }
    ~SThreadBlock() { Leave(); }
};

struct SThreadStreams {
    int current = -1;  // no scope open
    SThreadBlock streams[CCellBulkScope::kStreamCount];
};

thread_local SThreadStreams t_streams;

} // namespace

char* CCell::TakeShared(size_t bytes) noexcept {
    SThreadStreams& all = t_streams;
    if (all.current < 0 || bytes > kLargestPiece) return nullptr;
    SThreadBlock& t = all.streams[all.current];
    if (t.block == nullptr || t.used + bytes > kBlockSize) {
        t.Leave();
        void* block = std::aligned_alloc(kBlockSize, kBlockSize);
        if (block == nullptr) return nullptr;
        new (block) SBlockHead{kHeld};
        t.block = static_cast<char*>(block);
        t.used = kHeadSize;
        t.cut = 0;
    }
    char* text = t.block + t.used;
    t.used += bytes;
    ++t.cut;
    return text;
}

void CCell::ReleaseShared(char* text) noexcept {
    DropCounts(reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(text) & ~uintptr_t{kBlockSize - 1}), 1);
}

CCellBulkScope::CCellBulkScope(EStream stream) noexcept : m_previous(t_streams.current) {
    t_streams.current = stream;
}

CCellBulkScope::~CCellBulkScope() { t_streams.current = m_previous; }
