// SPDX-License-Identifier: Apache-2.0
#include "core/CFileMap.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

// The mappings open now, as the SIGBUS handler finds them: it may look at them only through atomics.
struct SSlot {
    // taken claims the slot for one CFileMap; begin and end bound its page-rounded mapping and are
    // both zero while no mapping is in it, so the handler matches no address there.
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> damaged{false};
};
// At most 64 mappings at once across all CFileMaps; Map returns false when every slot is taken.
constexpr int kSlots = 64;
SSlot g_slots[kSlots];
// Set to the system's page size when the handler is installed; the masks below need it to be a
// power of two.
uintptr_t g_pageSize = 4096;
struct sigaction g_previous;

// The slots are read only through atomic loads here, and no lock is taken.
void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (SSlot& slot : g_slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (address < begin || address >= end) continue;
        // The file no longer reaches this page: from here to the end of the mapping the view reads as
        // zeros, and the faulting read goes on with them.
        const uintptr_t page = address & ~(g_pageSize - 1);
        // MAP_FIXED puts anonymous zero pages over the file pages from the faulting page to the
        // end of the mapping. With 4096-byte pages, a fault at base+5000 maps zeros from base+4096
        // to end.
        void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        // When the zeros cannot be mapped, the fault is passed on as if the address were not ours.
        if (zeros == MAP_FAILED) break;
        slot.damaged.store(true, std::memory_order_release);
        return;
    }
    // Not a mapping of ours: handled as it would have been without this handler.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0) {
        g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
    } else {
        // The fault comes again on return and ends the program as usual.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(SIGBUS, &fallback, nullptr);
    }
}

bool InstallHandler() {
    // Installed once per process through the static local, and the previous action is kept for
    // faults elsewhere. A failed install is remembered, and every later Map then returns false.
    static const bool installed = [] {
        g_pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // SA_ONSTACK runs the handler on the alternate signal stack where the thread has one.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &g_previous) == 0;
    }();
    return installed;
}

} // namespace

bool CFileMap::Map(int fd, uint64_t offset, size_t length) {
    Unmap();
    struct stat st;
    if (length == 0 || !InstallHandler() || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto size = static_cast<uint64_t>(st.st_size);
    // Written as size - offset so that offset + length cannot overflow. With size 100, offset 90
    // and length 20, 20 > 10 and the mapping is refused.
    if (offset > size || length > size - offset) return false;
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i) {
        bool free = false;
        // compare_exchange claims a free slot so that two threads never take the same one.
        if (g_slots[i].taken.compare_exchange_strong(free, true)) slot = i;
    }
    if (slot < 0) return false;
    // The mapping starts at the page holding offset. With 4096-byte pages, offset 10000 gives
    // start 8192 and mapped = length + 1808, and m_data points 1808 bytes in.
    const uint64_t start = offset & ~static_cast<uint64_t>(g_pageSize - 1);
    const size_t mapped = length + static_cast<size_t>(offset - start);
    void* base = mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (base == MAP_FAILED) {
        g_slots[slot].taken.store(false);
        return false;
    }
    SSlot& entry = g_slots[slot];
    // damaged is cleared before the bounds are published, so a flag left by the slot's previous
    // user never shows here.
    entry.damaged.store(false);
    entry.begin.store(reinterpret_cast<uintptr_t>(base), std::memory_order_release);
    // end is rounded up to whole pages because a fault may hit the tail of the last page, beyond
    // mapped.
    entry.end.store(reinterpret_cast<uintptr_t>(base) + ((mapped + g_pageSize - 1) & ~(g_pageSize - 1)),
                    std::memory_order_release);
    m_base = base;
    m_mappedLength = mapped;
    m_data = static_cast<const char*>(base) + (offset - start);
    m_length = length;
    m_slot = slot;
    return true;
}

void CFileMap::Unmap() {
    if (m_base == nullptr) return;
    SSlot& entry = g_slots[m_slot];
    // The bounds are cleared before munmap, so the handler no longer claims the range. taken is
    // freed last, so no other Map reuses the slot while it is still being unmapped.
    entry.begin.store(0, std::memory_order_release);
    entry.end.store(0, std::memory_order_release);
    munmap(m_base, m_mappedLength);
    entry.taken.store(false);
    m_base = nullptr;
    m_mappedLength = 0;
    m_data = nullptr;
    m_length = 0;
    m_slot = -1;
}

void CFileMap::Release(size_t offset, size_t length) {
    if (m_base == nullptr || offset >= m_length) return;
    length = std::min(length, m_length - offset);
    // Only pages lying wholly in the range: first rounds up and end rounds down. With m_data at a
    // page start and 4096-byte pages, offset 100 and length 9000 give 4096 to 8192, one page.
    const auto first = (reinterpret_cast<uintptr_t>(m_data) + offset + g_pageSize - 1) & ~(g_pageSize - 1);
    const auto end = (reinterpret_cast<uintptr_t>(m_data) + offset + length) & ~(g_pageSize - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

bool CFileMap::Damaged() const {
    return m_slot >= 0 && g_slots[m_slot].damaged.load(std::memory_order_acquire);
}
