// SPDX-License-Identifier: Apache-2.0
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "cli/CliCommand.h"

namespace {

// A loaded result or collection is millions of small allocations, and the kernel mapping the heap a
// 4 KB page at a time on first touch took a third to half of the time of loading one (measured on
// a result of a million installations). With the heap on huge pages it maps 2 MB at a time. glibc
// reads this setting only when a program starts, so the commands that load whole collections or
// results start the program once more with it (the others, a scan above all, would only pay for the
// second start; an edit of a result that leaves its history in the file still gains: its programs and
// PCs are tens of thousands of rows); when the caller has set glibc's tunables, or starting again
// fails, it goes on as it is.
bool LoadsLargeFiles(int argc, char** argv) {
    static const std::set<std::string> commands = {"collect", "diff", "export", "report", "result", "show"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--home") {
            ++i;
        } else if (a.empty() || a[0] != '-') {
            return commands.count(a) > 0;
        }
    }
    return false;
}

void UseHugePagesForTheHeap(int argc, char** argv) {
    if (!LoadsLargeFiles(argc, argv)) return;
    // Lists and buffers of up to 32 MB come from the heap as well. glibc would otherwise map each of
    // more than 128 KB by itself, at an address that leaves most of it, or all below 2 MB, on small
    // pages: a report touched 1,500 fresh small pages that way (a buffer per page written, the by-PC
    // lists), which cost as much as all the rest of its memory on huge pages.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    if (std::getenv("GLIBC_TUNABLES") != nullptr) return;
    if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) != 0) return;
    execv("/proc/self/exe", argv);
    unsetenv("GLIBC_TUNABLES");
}

} // namespace

int main(int argc, char** argv) {
    UseHugePagesForTheHeap(argc, argv);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    CCliIo io{std::cout, std::cerr, isatty(2) != 0, true, true};
    int code = VeskarMain(args, io);
    std::cout.flush();
    return code;
}
