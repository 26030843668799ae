// SPDX-License-Identifier: Apache-2.0
// The scan of a disk image read as it is: the generated drive of bench_scan with a Windows registry, put on
// a 2 GB FAT32 volume with mtools (or NTFS through an ntfs-3g mount), then scanned through the image reader.
// 200,000 files (2,000 of them executables) by default, about 15 s of mtools to make; FILES gives another
// size. The normal scan is timed against `fls -r -p` (The Sleuth Kit's own listing of every name) on the
// same image; the detailed scan reports the bytes it read per executable (headers and version resource
// only, never whole files).
// usage: bench_image SCRATCH_DIR [FILES [EXECUTABLES [fat|ntfs]]]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "ScanTree.h"
#include "core/CDataFile.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "platform/CHiveBuilder.h"
#include "platform/CImageTarget.h"
#include "platform/CMemoryRegistry.h"
#include "refdata/CCheckListFile.h"
#include "scan/CIptFile.h"
#include "scan/CSearchThread.h"

namespace {

using namespace bench;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

bool Shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

// The registry a scan needs to take the volume for a Windows system drive.
bool AddRegistry(const std::string& root, std::string& error) {
    const std::string config = root + "/Windows/System32/config";
    if (!Shell("mkdir -p " + Quote(config))) {
        error = "cannot make " + config;
        return false;
    }
    CMemoryRegistry registry;
    const std::string version = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    registry.SetString(version, "SystemRoot", "C:\\Windows");
    registry.SetString(version, "CurrentVersion", "6.1");
    registry.SetString(version, "ProductName", "Windows 7 Professional");
    registry.SetString("SYSTEM\\Select", "Current", "1");
    return CHiveBuilder::Write(registry, "SOFTWARE", config + "/SOFTWARE", error) &&
           CHiveBuilder::Write(registry, "SYSTEM", config + "/SYSTEM", error);
}

bool MakeImage(const std::string& root, const std::string& image, const std::string& kind, const std::string& scratch) {
    if (!Shell("rm -f " + Quote(image) + " && truncate -s 2G " + Quote(image))) return false;
    if (kind == "ntfs") {
        const std::string mount = scratch + "/image-mnt";
        mkdir(mount.c_str(), 0755);
        if (!Shell("mkntfs -F -Q -q " + Quote(image)) || !Shell("ntfs-3g " + Quote(image) + " " + Quote(mount))) {
            return false;
        }
        const bool copied = Shell("cp -r " + Quote(root) + "/. " + Quote(mount) + "/");
        return Shell("fusermount -u " + Quote(mount)) && copied;
    }
    if (!Shell("mformat -i " + Quote(image) + " -F ::")) return false;
    return Shell("cd " + Quote(root) + " && for d in *; do mcopy -s -i " + Quote(image) + " \"$d\" ::/ || exit 1; done");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR [FILES [EXECUTABLES [fat|ntfs]]]\n", argv[0]);
        return 2;
    }
    const int files = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int exes = argc > 3 ? std::atoi(argv[3]) : 2000;
    const std::string kind = argc > 4 ? argv[4] : "fat";
    const std::string scratch = argv[1];
    const std::string root = scratch + "/image-drive";
    const std::string image = scratch + "/image.img";
    mkdir(root.c_str(), 0755);

    auto start = Clock::now();
    std::string error;
    if (!MakeTree(root, files, exes) || !AddRegistry(root, error)) {
        std::fprintf(stderr, "cannot make the tree under %s %s\n", root.c_str(), error.c_str());
        return 1;
    }
    if (!MakeImage(root, image, kind, scratch)) {
        std::fprintf(stderr, "cannot make the %s image %s (mtools, or mkntfs and an ntfs-3g mount)\n", kind.c_str(),
                     image.c_str());
        return 1;
    }
    Shell("rm -rf " + Quote(root));
    std::printf("2 GB %s image of %d files (%d executables) made in %.1f s\n", kind.c_str(), files, exes,
                Seconds(start));

    const std::string checkListPath = scratch + "/image-checklist.dat";
    WriteFile(checkListPath, CDataFile::Scramble(Utf8ToCp949(CheckListText())));
    CCheckListFile checkList;
    if (!checkList.Load(checkListPath)) {
        std::fprintf(stderr, "checklist did not load\n");
        return 1;
    }

    const double fls = BestCommandSeconds("fls -r -p " + Quote(image) + " > /dev/null", 3);
    // Opening is part of the scan: every run starts from a fresh image reader.
    SRun normal;
    for (int i = 0; i < 3; ++i) {
        start = Clock::now();
        std::unique_ptr<CImageTarget> target = CImageTarget::Open(image, 0, error);
        if (!target) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        SRun run = ScanSeconds(*target, checkList, false, 1);
        run.seconds = Seconds(start);
        if (run.seconds < normal.seconds) normal = run;
    }
    std::unique_ptr<CImageTarget> target = CImageTarget::Open(image, 0, error);
    const SRun detailed = ScanSeconds(*target, checkList, true, 1);
    std::printf("normal scan of the image: %.3f s (%llu entries, %llu version reads, %d products), fls -r -p: %.3f s, "
                "ratio %.2fx (target <= 1.5x)\n",
                normal.seconds, static_cast<unsigned long long>(normal.stats.entries),
                static_cast<unsigned long long>(normal.stats.versionReads), normal.products, fls,
                normal.seconds / fls);
    std::printf("detailed scan of the image: %.3f s, %llu executables, %.0f bytes read per executable "
                "(%llu version reads, %d products)\n",
                detailed.seconds, static_cast<unsigned long long>(detailed.stats.executables),
                detailed.stats.executables ? static_cast<double>(detailed.stats.bytesRead) /
                                                 static_cast<double>(detailed.stats.executables)
                                           : 0.0,
                static_cast<unsigned long long>(detailed.stats.versionReads), detailed.products);
    return 0;
}
