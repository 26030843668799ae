// SPDX-License-Identifier: Apache-2.0
// Reading one long line against the same bytes in short lines, through the line reader every section
// file goes through. A line just below the cap is kept whole; a longer one is looked through and skipped.
// Either way the time must grow with the bytes, not with their square. Targets: from 25 to 100 MB the
// time grows at most 6 times (4 is linear, 16 quadratic), and at every size it is at most 30 times the
// short lines' time (a long line costs a fresh buffer of up to 32 MiB to fill once; the short lines
// reuse a small one). argv[1] is a scratch folder.
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "core/CFileLineReader.h"

namespace {

using namespace bench;

// The best CPU time of reading the whole file line by line, over a few runs.
double ReadSeconds(const std::string& path) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = CpuNow();
        CFileLineReader reader;
        if (!reader.Open(path)) return -1;
        std::string_view view;
        size_t lines = 0;
        while (reader.NextView(view)) ++lines;
        best = std::min(best, CpuNow() - start);
        if (lines == 0) return -1;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    bool ok = true;
    double at25 = 0, at100 = 0;
    for (size_t megabytes : {12, 15, 25, 50, 100}) {
        const size_t size = megabytes << 20;
        const std::string longPath = folder + "/longline.txt";
        const std::string shortPath = folder + "/shortlines.txt";
        WriteFile(longPath, std::string(size - 1, 'x') + "\n");
        std::string lines;
        lines.reserve(size);
        while (lines.size() + 100 < size) lines += std::string(99, 'x') + "\n";
        lines += std::string(size - lines.size() - 1, 'x') + "\n";
        WriteFile(shortPath, lines);
        const double longSeconds = ReadSeconds(longPath);
        const double shortSeconds = ReadSeconds(shortPath);
        const double ratio = longSeconds / std::max(shortSeconds, 1e-6);
        const bool met = longSeconds >= 0 && shortSeconds >= 0 && ratio <= 30;
        ok = ok && met;
        std::printf("one line of %3zu MB: %.3f s CPU, short lines %.3f s, ratio %.2f (target <= 30) %s\n", megabytes,
                    longSeconds, shortSeconds, ratio, met ? "met" : "MISSED");
        if (megabytes == 25) at25 = longSeconds;
        if (megabytes == 100) at100 = longSeconds;
    }
    const double growth = at100 / std::max(at25, 1e-6);
    const bool linear = growth <= 6;
    std::printf("one line of 100 MB against 25 MB: %.2f times the time (target <= 6) %s\n", growth,
                linear ? "met" : "MISSED");
    return ok && linear ? 0 : 1;
}
