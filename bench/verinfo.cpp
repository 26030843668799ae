// SPDX-License-Identifier: Apache-2.0
// Reading the version information of 2,000 executables as the scan does (Load and the four values),
// against `cat` reading the same files: the reader takes the headers and the version resource only, so
// it reads a small, fixed share of each file. argv[1] is a scratch folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/CPeWriter.h"
#include "platform/CVersionInfo.h"

namespace {

using namespace bench;

// Programs of 16 KiB to 512 KiB, 32- and 64-bit, with one or two string tables; one in eight has no version
// resource at all.
std::vector<std::string> MakeFiles(const std::string& folder, int count, uint64_t& totalBytes) {
    std::mt19937 random(11);
    std::vector<std::string> paths;
    totalBytes = 0;
    for (int i = 0; i < count; ++i) {
        CPeWriter writer;
        writer.SetBits(i % 2 ? 64 : 32).SetCodeSize(16 * 1024 + random() % (496 * 1024));
        if (i % 8 != 0) {
            SVersionSpec spec = SVersionSpec::Simple("Vendor " + std::to_string(i % 97), "Product " + std::to_string(i),
                                                     std::to_string(1 + i % 12) + ".0." + std::to_string(i),
                                                     "PROD" + std::to_string(i) + ".EXE");
            if (i % 3 == 0) {
                spec.tables.push_back({"040904B0", {{"CompanyName", "Vendor"}, {"ProductName", "English name"}}});
            }
            writer.SetVersion(spec);
        }
        const std::string path = folder + "/prog" + std::to_string(i) + ".exe";
        if (!writer.Write(path)) return {};
        totalBytes += std::filesystem::file_size(path);
        paths.push_back(path);
    }
    return paths;
}

double CatSeconds(const std::string& folder) { return BestCommandSeconds("cat '" + folder + "'/*.exe > /dev/null", 3); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/verinfo";
    std::filesystem::create_directories(folder);
    const int count = 2000;
    uint64_t totalBytes = 0;
    const std::vector<std::string> paths = MakeFiles(folder, count, totalBytes);
    if (paths.size() != static_cast<size_t>(count)) {
        std::fprintf(stderr, "could not write the executables\n");
        return 1;
    }

    const double cat = CatSeconds(folder); // also warms the page cache for both
    double best = 1e9;
    uint64_t bytesRead = 0;
    int loaded = 0;
    size_t checksum = 0;
    for (int round = 0; round < 3; ++round) {
        CVersionInfo info;
        bytesRead = 0;
        loaded = 0;
        const auto start = Clock::now();
        for (const std::string& path : paths) {
            if (info.Load(path)) {
                ++loaded;
                checksum += info.GetCompanyName().size() + info.GetProductName().size() +
                            info.GetProductVersion().size() + info.GetOriginalFilename().size();
            }
            bytesRead += info.BytesRead();
            info.Free();
        }
        best = std::min(best, Seconds(start));
    }
    std::printf("%d files, %.1f MiB, %d with version information\n", count, totalBytes / 1048576.0, loaded);
    std::printf("bytes read per file: %.1f KiB on average, %.1f KiB per file on disk (target < 64 KiB)\n",
                bytesRead / 1024.0 / count, totalBytes / 1024.0 / count);
    std::printf("Load + 4 Query: %.0f files/s (%.1f ms); cat: %.0f files/s (%.1f ms); %.1fx cat (checksum %zu)\n",
                count / best, best * 1e3, count / cat, cat * 1e3, cat / best, checksum);
    std::filesystem::remove_all(folder);
    return 0;
}
