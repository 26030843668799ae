// SPDX-License-Identifier: Apache-2.0
#include "core/CCell.h"

#include <sys/mman.h>

#include <atomic>
#include <mutex>
#include <cstdint>
#include <new>

namespace {

// A block starts with its count of living pieces; pieces follow it back to back. Blocks are aligned to
// their size, so a piece's block is found from the piece's address alone.
constexpr size_t kBlockSize = size_t{2} << 20;
constexpr size_t kHeadSize = 16;
// Larger pieces get memory of their own: a block is not held by a few large pieces.
constexpr size_t kLargestPiece = 1024;
// The thread that cuts from a block holds this many counts beforehand, so that cutting needs no atomic
// operation; when it leaves the block it gives back the ones no piece took.
constexpr int64_t kHeld = int64_t{1} << 40;

struct SBlockHead {
    std::atomic<int64_t> cells;
};
static_assert(sizeof(SBlockHead) <= kHeadSize);

// Maps whole blocks' worth of memory aligned to a block, marked for huge pages (the system backs what it
// can with them; the rest stays in small pages). nullptr when the system has no room.
char* MapBlocks(size_t bytes) noexcept {
    void* mapped = mmap(nullptr, bytes + kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kBlockSize - 1) & ~uintptr_t{kBlockSize - 1};
    if (aligned > start) munmap(mapped, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + bytes), start + kBlockSize - aligned);
    auto* memory = reinterpret_cast<char*>(aligned);
    madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

// A few blocks given back wait for the next ones needed instead of going back to the system: a block new
// to the process costs the clearing of its 2 MB at its first touch, one used before nothing. A reader of
// many files (a collection) gives back a block and takes a new one every few files.
constexpr size_t kSpareBlocks = 4;
std::mutex g_spareLock;
char* g_spare[kSpareBlocks];
size_t g_spareCount = 0;

char* TakeBlock() noexcept {
    {
        std::lock_guard<std::mutex> lock(g_spareLock);
        if (g_spareCount > 0) return g_spare[--g_spareCount];
    }
    return MapBlocks(kBlockSize);
}

void GiveBackBlock(char* block) noexcept {
    {
        std::lock_guard<std::mutex> lock(g_spareLock);
        if (g_spareCount < kSpareBlocks) return void(g_spare[g_spareCount++] = block);
    }
    munmap(block, kBlockSize);
}

void DropCounts(char* block, int64_t counts) noexcept {
    auto* head = reinterpret_cast<SBlockHead*>(block);
    if (head->cells.fetch_sub(counts, std::memory_order_acq_rel) == counts) {
        head->~SBlockHead();
        GiveBackBlock(block);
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

// An array the scope gives (cut from a block, or mapped) starts 8 bytes past a multiple of 16, where
// operator new never answers (it is asked for 16); a text starts anywhere.
constexpr size_t kArrayPieceAt = 8;
constexpr std::align_val_t kArrayAlign{16};

// A piece of the open scope's current block; nullptr when no scope is open or the piece is too large.
char* CutPiece(size_t bytes, bool array) noexcept {
    SThreadStreams& all = t_streams;
    if (all.current < 0 || bytes > kLargestPiece) return nullptr;
    SThreadBlock& t = all.streams[all.current];
    auto place = [array](size_t used) { return array ? used + ((kArrayPieceAt - used) & 15) : used; };
    size_t offset = place(t.used);
    // A piece always starts inside its block, even an empty one.
    if (t.block == nullptr || offset + bytes >= kBlockSize) {
        t.Leave();
        char* block = TakeBlock();
        if (block == nullptr) return nullptr;
        new (block) SBlockHead{kHeld};
        t.block = block;
        t.cut = 0;
        offset = place(kHeadSize);
    }
    t.used = offset + bytes;
    ++t.cut;
    return t.block + offset;
}

void ReleasePiece(void* piece) noexcept {
    DropCounts(reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(piece) & ~uintptr_t{kBlockSize - 1}), 1);
}

// Arrays from this size on that a scope gives are mapped by themselves.
constexpr size_t kMappedArray = kBlockSize;

size_t MappedSize(size_t bytes) { return (bytes + kArrayPieceAt + kBlockSize - 1) & ~(kBlockSize - 1); }

} // namespace

char* CCell::TakeShared(size_t bytes) noexcept { return CutPiece(bytes, false); }

void CCell::ReleaseShared(char* text) noexcept { ReleasePiece(text); }

void* CBulkMemory::Allocate(size_t bytes) {
    if (bytes >= kMappedArray && t_streams.current >= 0) {
        char* memory = MapBlocks(MappedSize(bytes));
        if (memory == nullptr) throw std::bad_alloc();
        return memory + kArrayPieceAt;
    }
    if (char* piece = CutPiece(bytes, true)) return piece;
    return ::operator new(bytes, kArrayAlign);
}

void CBulkMemory::Release(void* memory, size_t bytes) noexcept {
    auto* array = static_cast<char*>(memory);
    if ((reinterpret_cast<uintptr_t>(array) & 15) != kArrayPieceAt) {
        ::operator delete(array, kArrayAlign);
    } else if (bytes >= kMappedArray) {
        munmap(array - kArrayPieceAt, MappedSize(bytes));
    } else {
        ReleasePiece(array);
    }
}

CCellBulkScope::CCellBulkScope(EStream stream) noexcept : m_previous(t_streams.current) {
    t_streams.current = stream;
}

CCellBulkScope::~CCellBulkScope() { t_streams.current = m_previous; }
