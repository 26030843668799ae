// SPDX-License-Identifier: Apache-2.0
#pragma once
// The generated drive that the scan benchmarks walk, and the checklist that names half its executables.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CMultiTable.h"
#include "platform/CPeWriter.h"
#include "refdata/CCheckListFile.h"
#include "scan/CIptFile.h"
#include "scan/CSearchThread.h"

namespace bench {

constexpr int kProducts = 500;

inline std::string CheckListText() {
    std::string text = "#HEADER_START\r\n1\r\n#HEADER_END\r\n#CHECKLIST_START\r\n";
    for (int i = 0; i < kProducts; ++i) {
        const std::string n = std::to_string(i);
        text += std::to_string(1000 + i) + "\tVendor " + n + "\tProduct " + n + "\t" + std::to_string(1 + i % 9) +
                "\tPROD" + n + ".EXE\tprod" + n + ".exe\tVendor " + n + "\tProduct " + n + "\t1000\r\n";
    }
    return text + "#CHECKLIST_END\r\n";
}

// 20 top folders of 100 folders each hold the files; the executables are spread evenly over them.
inline bool MakeTree(const std::string& root, int files, int exes) {
    const int folders = 2000;
    std::vector<std::string> paths;
    for (int f = 0; f < folders; ++f) {
        const std::string top = root + "/Top" + std::to_string(f / 100);
        const std::string folder = top + "/Folder" + std::to_string(f % 100);
        mkdir(top.c_str(), 0755);
        if (mkdir(folder.c_str(), 0755) != 0) return false;
        paths.push_back(folder);
    }
    for (int i = 0; i < exes; ++i) {
        const int product = i % kProducts;
        const std::string n = std::to_string(product);
        // Even numbers carry the checklist's file name; odd ones were renamed (detailed search finds them).
        const std::string name = i % 2 == 0 ? "prod" + n + ".exe" : "tool" + std::to_string(i) + ".exe";
        CPeWriter writer;
        writer.SetVersion(SVersionSpec::Simple("Vendor " + n, "Product " + n, std::to_string(1 + product % 9) + ".0.1",
                                               "PROD" + n + ".EXE"))
            .SetCodeSize(16 * 1024);
        if (!writer.Write(paths[i % folders] + "/" + name)) return false;
    }
    static const char* const kinds[] = {".dll", ".txt", ".ini", ".dat", ".hlp"};
    for (int i = 0; i < files - exes; ++i) {
        const std::string path = paths[i % folders] + "/file" + std::to_string(i) + kinds[i % 5];
        std::ofstream(path).put('x');
    }
    return true;
}

struct SRun {
    double seconds = 1e9;
    CSearchThread::SStats stats;
    int products = 0;
};

// The best of some scans of a target.
inline SRun ScanSeconds(const IScanTarget& target, const CCheckListFile& checkList, bool detailed, int runs = 3) {
    SRun best;
    for (int i = 0; i < runs; ++i) {
        CIptFile ipt;
        CSearchThread scan(target, ipt, checkList, nullptr, nullptr, detailed);
        const auto start = Clock::now();
        scan.Run();
        const double seconds = Seconds(start);
        if (seconds < best.seconds) {
            best.seconds = seconds;
            best.stats = scan.GetStats();
            best.products = ipt.GetSwTable()->GetCount() - 1;
        }
    }
    return best;
}

} // namespace bench
