// SPDX-License-Identifier: Apache-2.0
// Loading a checklist of 200,000 rows, against `cat` reading the same file, and the two lookups the scan
// makes for every executable it meets. The load is timed twice: as a scan that meets no executable pays
// it (the file read and checked; rows and indexes wait for their first use), and with the rows and the
// indexes made, as any scan that meets an executable pays it. argv[1] is a scratch folder.
//
// Times are CPU times (the process's own, and cat's as a child), so that the figures stay meaningful
// on a machine that other work shares; the wall-clock load time is printed beside them.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CDataFile.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "refdata/CCheckListFile.h"

namespace {

using namespace bench;

struct SRowKeys {
    std::string product;
    std::string exe;
};

// Mostly ASCII rows with a Korean company every eighth row, as real checklists are.
std::string MakePlainText(int rows, std::vector<SRowKeys>& keys) {
    std::string text = "#HEADER_START\r\n2024.06.01\r\n#HEADER_END\r\n#CHECKLIST_START\r\n";
    keys.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const int vendor = i / 40;
        const std::string company = i % 8 == 0 ? "(주)한빛소프트 " + std::to_string(vendor)
                                               : "Vendor Software Corporation " + std::to_string(vendor);
        const std::string product = "Product Line " + std::to_string(i % 40) + " Professional";
        const std::string version = std::to_string(1 + i % 13);
        const std::string original = "PROD" + std::to_string(i) + ".EXE";
        const std::string exe = "prod" + std::to_string(i) + ".exe";
        text += std::to_string(1000 + i) + "\t" + company + "\t" + product + "\t" + version + "\t" +
                original + "\t" + exe + "\t" + company + "\t" + product + " " + version + "\t" +
                std::to_string(10000 + i) + "\r\n";
        keys.push_back({company + "\t" + product + "\t" + version + "\t" + original, exe});
    }
    return text + "#CHECKLIST_END\r\n";
}

// cat reading the file, best of five: wall and CPU seconds. The shell that starts cat is counted too.
void CatSeconds(const std::string& path, double& wall, double& cpu) {
    const std::string command = "exec cat '" + path + "' > /dev/null";
    wall = cpu = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        const double cpuStart = ChildrenCpu();
        if (std::system(command.c_str()) != 0) return;
        wall = std::min(wall, Seconds(start));
        cpu = std::min(cpu, ChildrenCpu() - cpuStart);
    }
}

template <class Fn>
double LookupsPerSecond(const std::vector<std::string>& queries, Fn find, long& hits) {
    const int rounds = 10;
    const double start = CpuNow();
    for (int r = 0; r < rounds; ++r) {
        for (const std::string& q : queries) hits += find(q) >= 0;
    }
    return rounds * static_cast<double>(queries.size()) / (CpuNow() - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const int rows = 200000;
    const std::string path = std::string(argv[1]) + "/checklist.dat";
    std::vector<SRowKeys> keys;
    WriteFile(path, CDataFile::Scramble(Utf8ToCp949(MakePlainText(rows, keys))));

    double catWall = 0, catCpu = 0;
    CatSeconds(path, catWall, catCpu);
    double load = 1e9, loadCpu = 1e9, bare = 1e9, bareCpu = 1e9;
    CCheckListFile loaded;
    for (int i = 0; i < 3; ++i) {
        CCheckListFile file;
        auto start = Clock::now();
        double cpuStart = CpuNow();
        if (!file.Load(path)) {
            std::fprintf(stderr, "checklist did not load\n");
            return 1;
        }
        bare = std::min(bare, Seconds(start));
        bareCpu = std::min(bareCpu, CpuNow() - cpuStart);
        CCheckListFile full;
        start = Clock::now();
        cpuStart = CpuNow();
        if (!full.Load(path) || full.GetList()->GetCount() != rows || full.FindExeFile("none.exe") != -1) {
            std::fprintf(stderr, "checklist did not load\n");
            return 1;
        }
        load = std::min(load, Seconds(start));
        loadCpu = std::min(loadCpu, CpuNow() - cpuStart);
        if (i == 2) loaded.Load(path);
    }
    loaded.FindExeFile("none.exe"); // the rows and indexes made, outside the lookups' time
    std::printf("load %d rows, rows and indexes unused: %.1f ms CPU (%.1f ms wall), ratio to cat %.1fx CPU, "
                "%.1fx wall\n",
                rows, bareCpu * 1e3, bare * 1e3, bareCpu / catCpu, bare / catWall);
    std::printf("load %d rows with rows and indexes: %.1f ms CPU (%.1f ms wall), cat %.2f ms CPU (%.2f ms wall), "
                "ratio %.1fx CPU, %.1fx wall (target <= 20x)\n",
                rows, loadCpu * 1e3, load * 1e3, catCpu * 1e3, catWall * 1e3, loadCpu / catCpu, load / catWall);

    // The scan asks in its own letter case and mostly for things the checklist does not hold.
    std::mt19937 random(7);
    std::vector<std::string> products, exes;
    for (int i = 0; i < 400000; ++i) {
        const SRowKeys& k = keys[random() % keys.size()];
        const bool hit = random() % 4 == 0;
        products.push_back(hit ? AsciiLower(k.product) : k.product + "x");
        std::string exe = k.exe;
        if (!hit) exe[0] = 'q';
        for (char& c : exe) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        exes.push_back(exe);
    }
    long hits = 0;
    const double productRate = LookupsPerSecond(
        products, [&](const std::string& q) { return loaded.FindProduct(q); }, hits);
    const double exeRate = LookupsPerSecond(
        exes, [&](const std::string& q) { return loaded.FindExeFile(q); }, hits);
    std::printf("FindProduct: %.1f M/s, FindExeFile: %.1f M/s of CPU time (target >= 10 M/s each: %s; %ld hits)\n",
                productRate / 1e6, exeRate / 1e6, productRate >= 1e7 && exeRate >= 1e7 ? "met" : "NOT MET", hits);
    return 0;
}
