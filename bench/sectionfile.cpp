// SPDX-License-Identifier: Apache-2.0
// Loading and saving a section file of 1,000,000 rows of 10 cells (about 100 MB, mostly ASCII with some
// Korean), each against `cat` reading or writing the same bytes, and the memory the loaded tables take
// against the file size. argv[1] is a scratch folder.
//
// The load and the save run in a child process of their own, so the peak resident size reported belongs
// to that load alone and not to the generator; the best of three such runs counts. Ratios are of CPU
// times (ours, and cat's as a child), so they stay meaningful on a machine that other work shares;
// wall-clock times are printed beside them.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "core/CDataFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"

namespace {

using namespace bench;

constexpr int kRows = 1000000;

struct STimes {
    double wall = 1e9;
    double cpu = 1e9;
};

const SFileTexts kTexts = {"BENCH FILE OPEN FAIL : ", "BENCH CREATE FAIL : ", "", "BENCH DAMAGED"};

// A file laid out like a collection: a one-row header and one list section of ten columns.
class CBenchFile : public CDataFile {
public:
    CBenchFile() {
        AddSingleSection("#HEADER", "Version\tDate");
        m_pList = AddMultiSection("#SWLIST", "ID\tCOMPANY\tPRODUCT\tVERSION\tFILE\tPATH\tGUBUN\tSTATUS\tCOUNT\tPRICE",
                                  "BENCH SWLIST INSERT FALE : ");
        // Kept as a collection keeps its history, the list of a million rows.
        m_pList->KeepRowsAsText();
    }
    bool Load(const std::string& path) override { return ReadSectionFile(path, kTexts); }
    bool Save(const std::string& path) override { return WriteSectionFile(path, kTexts); }
    CMultiTable* m_pList;
};

// Writes the file row by row (CP949, CR CR LF), a Korean company on every eighth row.
uint64_t WriteSample(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string korean = Utf8ToCp949("(주)한빛소프트");
    out << "#HEADER_START\r\r\n1\t20240601\r\r\n#HEADER_END\r\r\n#SWLIST_START\r\r\n";
    std::string line;
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        line = std::to_string(100000 + i);
        line += '\t';
        line += i % 8 == 0 ? korean : "Vendor " + std::to_string(i % 97);
        line += "\tProduct Suite Professional " + std::to_string(i % 4000);
        line += "\t" + std::to_string(1 + i % 13) + ".0";
        line += "\tP" + n + ".EXE";
        line += "\tC:\\Program Files\\App" + std::to_string(i % 500);
        line += "\t1\t1\t" + std::to_string(1 + i % 30);
        line += "\t" + std::to_string(10000 + i % 90000) + "\r\r\n";
        out << line;
    }
    out << "#SWLIST_END\r\r\n";
    out.flush();
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

STimes BestOf(int runs, const std::string& command) {
    STimes best;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const double cpuStart = ChildrenCpu();
        if (std::system(command.c_str()) != 0) return {-1, -1};
        best.wall = std::min(best.wall, Seconds(start));
        best.cpu = std::min(best.cpu, ChildrenCpu() - cpuStart);
    }
    return best;
}

// Resident set size now, or at its peak, in bytes, from /proc/self/status.
uint64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    uint64_t kb = 0;
    while (status >> name) {
        if (name == field) {
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// What one child measured.
struct SMeasure {
    double loadCpu = 1e9, load = 1e9, saveCpu = 1e9, save = 1e9;
    uint64_t memory = 0;
};

// The child: load (time and memory), then save (time), written to fd. Answers the exit status.
int MeasureInChild(const std::string& path, const std::string& savedPath, int fd) {
    SMeasure m;
    const uint64_t before = StatusBytes("VmRSS:");
    CBenchFile file;
    const auto loadStart = Clock::now();
    const double loadCpuStart = CpuNow();
    if (!file.Load(path) || file.m_pList->GetCount() != kRows) {
        std::fprintf(stderr, "the section file did not load\n");
        return 1;
    }
    m.loadCpu = CpuNow() - loadCpuStart;
    m.load = Seconds(loadStart);
    m.memory = StatusBytes("VmHWM:") - before;
    const auto saveStart = Clock::now();
    const double saveCpuStart = CpuNow();
    if (!file.Save(savedPath)) {
        std::fprintf(stderr, "the section file did not save\n");
        return 1;
    }
    m.saveCpu = CpuNow() - saveCpuStart;
    m.save = Seconds(saveStart);
    return write(fd, &m, sizeof m) == static_cast<ssize_t>(sizeof m) ? 0 : 1;
}

// The load and the save, each in a fresh process; false when one failed.
bool MeasureOnce(const std::string& path, const std::string& savedPath, SMeasure& m) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(fds[0]);
        _exit(MeasureInChild(path, savedPath, fds[1]));
    }
    close(fds[1]);
    const bool got = read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::string path = dir + "/bench.tls";
    const std::string savedPath = dir + "/bench-saved.tls";
    const std::string catPath = dir + "/bench-cat.tls";
    const uint64_t size = WriteSample(path);

    const STimes catRead = BestOf(3, "exec cat '" + path + "' > /dev/null");
    // The save flushes its file to the disk before the rename, so cat's copy is synced too.
    const STimes catWrite = BestOf(3, "cat '" + path + "' > '" + catPath + "' && exec sync '" + catPath + "'");
    std::remove(catPath.c_str());

    // The best of three loads and saves, each in a process of its own, so that the peak resident size
    // belongs to the load alone and a run that other work on the machine slowed does not count.
    SMeasure best;
    bool ok = true;
    for (int run = 0; run < 3 && ok; ++run) {
        SMeasure m;
        ok = MeasureOnce(path, savedPath, m);
        best.loadCpu = std::min(best.loadCpu, m.loadCpu);
        best.load = std::min(best.load, m.load);
        best.saveCpu = std::min(best.saveCpu, m.saveCpu);
        best.save = std::min(best.save, m.save);
        best.memory = std::max(best.memory, m.memory);
    }
    if (ok) {
        std::printf("load %d rows (%.0f MB): %.0f ms CPU (%.0f ms wall), cat %.0f ms CPU (%.0f ms wall), "
                    "ratio %.1fx CPU, %.1fx wall (target <= 8x CPU: %s)\n",
                    kRows, size / 1e6, best.loadCpu * 1e3, best.load * 1e3, catRead.cpu * 1e3, catRead.wall * 1e3,
                    best.loadCpu / catRead.cpu, best.load / catRead.wall,
                    best.loadCpu <= 8 * catRead.cpu ? "met" : "NOT MET");
        std::printf("save: %.0f ms CPU (%.0f ms wall), cat to a file and sync %.0f ms CPU (%.0f ms wall), "
                    "ratio %.1fx CPU, %.1fx wall (target <= 20x)\n",
                    best.saveCpu * 1e3, best.save * 1e3, catWrite.cpu * 1e3, catWrite.wall * 1e3,
                    best.saveCpu / catWrite.cpu, best.save / catWrite.wall);
        std::printf("memory of the loaded file: %.0f MB above the start, %.2fx the file size (target <= 3x)\n",
                    best.memory / 1e6, static_cast<double>(best.memory) / static_cast<double>(size));
    }

    // The saved file must be the same bytes as the one loaded.
    const bool same = std::system(("cmp -s '" + path + "' '" + savedPath + "'").c_str()) == 0;
    std::printf("saved file %s the loaded one\n", same ? "is byte-identical to" : "DIFFERS from");
    std::remove(savedPath.c_str());
    std::remove(path.c_str());
    return ok && same ? 0 : 1;
}
