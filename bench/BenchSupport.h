// SPDX-License-Identifier: Apache-2.0
#pragma once
// Timing and file helpers shared by the benchmark programs.
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/CDataTable.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// CPU time of this process so far.
inline double CpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// CPU time of the finished children so far (user and system).
inline double ChildrenCpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Size in bytes, -1 when the file is missing.
inline long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The best wall-clock time of a shell command over some runs; -1 when it fails.
inline double BestCommandSeconds(const std::string& command, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

// A row of the table's width with the named cells set; every other cell "-".
inline CStringArray Row(const CDataTable& table, std::initializer_list<std::pair<const char*, std::string>> cells) {
    CStringArray row(table.GetColumns().size(), "-");
    for (const auto& [column, value] : cells) {
        const int index = table.FindColumn(column);
        if (index >= 0) row[index] = value;
    }
    return row;
}

}  // namespace bench
