// SPDX-License-Identifier: Apache-2.0
// The scan's walk over a generated drive: a tree of files (200,000 by default) of which some are
// executables with version information (2,000 by default; half of them named in the checklist). A normal
// scan is timed against `find ROOT -iname '*.exe'` on the same tree; the detailed scan, which reads the
// version resource of every executable, in files per second.
// usage: bench_scan SCRATCH_DIR [FILES [EXECUTABLES]]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "ScanTree.h"
#include "core/CDataFile.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "platform/COfflineTarget.h"
#include "platform/CPeWriter.h"
#include "refdata/CCheckListFile.h"
#include "scan/CIptFile.h"
#include "scan/CSearchThread.h"

namespace {

using namespace bench;

double FindSeconds(const std::string& root) {
    return BestCommandSeconds("find '" + root + "' -iname '*.exe' > /dev/null", 3);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR [FILES [EXECUTABLES]]\n", argv[0]);
        return 2;
    }
    const int files = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int exes = argc > 3 ? std::atoi(argv[3]) : 2000;
    const std::string scratch = argv[1];
    const std::string root = scratch + "/scan-drive";
    mkdir(root.c_str(), 0755);
    const auto made = Clock::now();
    if (!MakeTree(root, files, exes)) {
        std::fprintf(stderr, "cannot make the tree under %s\n", root.c_str());
        return 1;
    }
    std::printf("tree of %d files (%d executables) made in %.1f s\n", files, exes, Seconds(made));

    const std::string checkListPath = scratch + "/scan-checklist.dat";
    WriteFile(checkListPath, CDataFile::Scramble(Utf8ToCp949(CheckListText())));
    CCheckListFile checkList;
    if (!checkList.Load(checkListPath)) {
        std::fprintf(stderr, "checklist did not load\n");
        return 1;
    }
    COfflineTarget target(root, nullptr);

    const double find = FindSeconds(root);
    const SRun normal = ScanSeconds(target, checkList, false);
    const SRun detailed = ScanSeconds(target, checkList, true);
    std::printf("normal scan: %.3f s (%llu entries, %llu version reads, %d products), find -iname: %.3f s, "
                "ratio %.2fx (target <= 1.5x)\n",
                normal.seconds, static_cast<unsigned long long>(normal.stats.entries),
                static_cast<unsigned long long>(normal.stats.versionReads), normal.products, find,
                normal.seconds / find);
    std::printf("detailed scan: %.3f s, %.0f files/s, %.0f executables/s (%llu version reads, %d products)\n",
                detailed.seconds, static_cast<double>(detailed.stats.entries) / detailed.seconds,
                static_cast<double>(detailed.stats.executables) / detailed.seconds,
                static_cast<unsigned long long>(detailed.stats.versionReads), detailed.products);
    return 0;
}
