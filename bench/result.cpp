// SPDX-License-Identifier: Apache-2.0
// Saving and loading a result of 5,000 programs and 1,000,000 installations on 10,000 PCs, against `cat`
// of the saved file and against writing the same bytes safely (temporary file, sync, rename), and the time
// per installation from 200,000 to 1,000,000 rows: it should stay flat, since saving groups the history
// by program in one pass. Two orders of the history: grouped by program, as a made or loaded result
// holds it, and scattered, the worst case for grouping. argv[1] is a scratch folder.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "core/CMultiTable.h"
#include "core/CSafeFile.h"
#include "core/CSingleTable.h"
#include "result/CRstFile.h"

namespace {

using namespace bench;

double CatSeconds(const std::string& path) { return BestCommandSeconds("cat '" + path + "' > /dev/null", 5); }

// Writing the bytes of a file safely, as every save ends: the floor under the time of a save.
double SafeWriteSeconds(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        CSafeFile out;
        const size_t chunk = 64 * 1024;
        if (!out.Open(to)) return -1;
        for (size_t at = 0; at < bytes.size(); at += chunk) out.Write(std::string_view(bytes).substr(at, chunk));
        if (!out.Commit()) return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

// A result as the result view holds it before saving: one program in a hundred deleted, a few
// installations marked removed; the history grouped by program or scattered over the whole table.
void Fill(CRstFile& rst, int programs, int history, int pcs, bool scattered) {
    std::mt19937 random(11);
    rst.GetHeaderTable()->AddRowText("1", "\t");
    rst.GetBaseInfoTable()->AddRowText("\t\t\t\t\t\t\t\t\t감사팀\t\t홍길동\t\t김철수\t전산실\t\t" + std::to_string(pcs) +
                                           "\t\t\t메모<BR>둘째 줄\t0",
                                       "\t");
    for (int u = 0; u < pcs; ++u) {
        rst.GetUserTable()->AddRow(CStringArray{"본사 " + std::to_string(u / 500) + "팀", "PC-" + std::to_string(u),
                                                "사용자" + std::to_string(u), "Intel", "Windows XP Professional",
                                                std::to_string(u % 2), "M-" + std::to_string(u)});
    }
    const int perProgram = history / programs;
    for (int p = 0; p < programs; ++p) {
        const std::string maker = p % 7 == 0 ? "(주)한빛소프트 " + std::to_string(p % 250)
                                             : "Vendor " + std::to_string(p % 250) + " Software";
        rst.GetSwTable()->AddRow(CStringArray{
            std::to_string(1000 + p), p % 50 == 0 ? "0" : "1", "1", maker, "Product " + std::to_string(p) + " Professional",
            std::to_string(1 + p % 9) + ".0", "PROD" + std::to_string(p) + ".EXE", std::to_string(perProgram),
            std::to_string(perProgram / 3), std::to_string(10000 + (p % 50) * 1000), std::to_string(perProgram),
            p % 100 == 99 ? "Y" : "N"});
    }
    for (int h = 0; h < history; ++h) {
        const int p = scattered ? static_cast<int>(random() % static_cast<unsigned>(programs))
                                : static_cast<int>(static_cast<long>(h) * programs / history);
        rst.GetHistoryTable()->AddRow(CStringArray{
            std::to_string(p), std::to_string(h % pcs), "prod" + std::to_string(p) + ".exe",
            "C:\\Program Files\\Vendor " + std::to_string(p % 250) + "\\Product " + std::to_string(p),
            p % 100 == 99 || random() % 200 == 0 ? "Y" : "N"});
    }
}

struct STimes {
    double save = 1e9, load = 1e9, cat = 0, write = 0;
    long bytes = 0;
};

// Best of three saves and three loads of the same result.
bool Measure(int programs, int history, bool scattered, const std::string& path, STimes& t) {
    CRstFile rst;
    Fill(rst, programs, history, 10000, scattered);
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        if (!rst.Save(path)) return false;
        t.save = std::min(t.save, Seconds(start));
    }
    for (int i = 0; i < 3; ++i) {
        CRstFile loaded;
        const auto start = Clock::now();
        if (!loaded.Load(path)) return false;
        t.load = std::min(t.load, Seconds(start));
    }
    t.bytes = FileSize(path);
    t.cat = CatSeconds(path);
    t.write = SafeWriteSeconds(path, path + ".copy");
    return t.cat > 0 && t.write > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/result.rst";
    for (bool scattered : {false, true}) {
        std::printf("result save and load, history %s (programs, history rows):\n",
                    scattered ? "scattered over the table" : "grouped by program");
        STimes last;
        for (const auto& [programs, history] :
             {std::pair{1000, 200000}, std::pair{2500, 500000}, std::pair{5000, 1000000}}) {
            STimes t;
            if (!Measure(programs, history, scattered, path, t)) {
                std::fprintf(stderr, "the result could not be saved or loaded\n");
                return 1;
            }
            std::printf("  %4d, %7d: save %6.1f ms (%.0f ns per row), load %6.1f ms (%.0f ns per row), %.1f MB\n",
                        programs, history, t.save * 1e3, t.save * 1e9 / history, t.load * 1e3,
                        t.load * 1e9 / history, t.bytes / 1e6);
            last = t;
        }
        std::printf("  5,000 programs, 1,000,000 rows: save %.2f s, load %.2f s; cat %.3f s, safe write of the "
                    "same bytes %.2f s; load/cat %.1fx (target <= 10x), save/cat %.1fx, save/safe write %.1fx\n",
                    last.save, last.load, last.cat, last.write, last.load / last.cat, last.save / last.cat,
                    last.save / last.write);
    }
    return 0;
}
