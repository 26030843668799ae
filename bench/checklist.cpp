// Loading a checklist of 200,000 rows, against `cat` reading the same file, and the two lookups the scan
// makes for every executable it meets. argv[1] is a scratch folder.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/CDataFile.h"
#include "core/CLogSink.h"
#include "core/CTextCodec.h"
#include "refdata/CCheckListFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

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

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

double CatSeconds(const std::string& path) {
    const std::string command = "cat '" + path + "' > /dev/null";
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

template <class Fn>
double LookupsPerSecond(const std::vector<std::string>& queries, Fn find, long& hits) {
    const int rounds = 10;
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const std::string& q : queries) hits += find(q) >= 0;
    }
    return rounds * static_cast<double>(queries.size()) / Seconds(start);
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

    const double cat = CatSeconds(path);
    double load = 1e9;
    CCheckListFile loaded;
    for (int i = 0; i < 3; ++i) {
        CCheckListFile file;
        const auto start = Clock::now();
        if (!file.Load(path) || file.GetList()->GetCount() != rows) {
            std::fprintf(stderr, "checklist did not load\n");
            return 1;
        }
        load = std::min(load, Seconds(start));
        if (i == 2) loaded.Load(path);
    }
    std::printf("load %d rows: %.1f ms, cat %.2f ms, ratio %.1fx (target <= 20x)\n", rows, load * 1e3,
                cat * 1e3, load / cat);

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
    std::printf("FindProduct: %.1f M/s, FindExeFile: %.1f M/s (target > 5 M/s each; %ld hits)\n",
                productRate / 1e6, exeRate / 1e6, hits);
    return 0;
}
