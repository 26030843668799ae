// SPDX-License-Identifier: Apache-2.0
// A collection of 10,000 PCs: generated IPT files (about 80 "#SWLIST" and 20 "#KEYLIST" rows each, drawn
// from 3,000 products and 30 packages), collected into one TLS file. Prints the CPU time against `cat` of
// the same files, the time per file from 1,000 to 10,000 files (it should stay flat: the merge is linear),
// the speed-up over matching by scanning the lists on 1,000 files, and the peak memory of a whole
// collection against the TLS file's size. argv[1] is a scratch folder.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Organisation.h"
#include "collect/CCollector.h"
#include "collect/CTlsFile.h"
#include "collect/STlsTables.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "refdata/CPackageFile.h"
#include "scan/CIptFile.h"

namespace {

using namespace bench;

class CQuietObserver : public ICollectObserver {
public:
    ECollectAnswer OnFailure(const std::string& path) override {
        std::fprintf(stderr, "cannot merge %s\n", path.c_str());
        return ECollectAnswer::kGoOn;
    }
};

// Collects the first n files into a new TLS file; answers the seconds taken or -1, and the CPU seconds in
// cpu when asked.
double Collect(CPackageFile& package, const std::vector<std::string>& files, size_t n, const std::string& out,
               double* cpu = nullptr) {
    CTlsFile tls;
    CCollector collector;
    CQuietObserver observer;
    const std::vector<std::string> subset(files.begin(), files.begin() + static_cast<long>(n));
    const auto start = Clock::now();
    const double cpuStart = CpuNow();
    if (collector.Run(tls, &package, subset, out, observer) != ECollectResult::kSaved) return -1;
    if (cpu != nullptr) *cpu = CpuNow() - cpuStart;
    return Seconds(start);
}

// The merge matching every row by scanning the collected list from the top, as the rules describe it.
// Package members are found as the real merge finds them; only the matching differs.
class CScanningMerge {
public:
    explicit CScanningMerge(CTlsFile& tls) : m_tls(tls) {}

    int AddIPT(const std::string& path) {
        CIptFile ipt;
        if (!ipt.Load(path)) return 0;
        const int user = m_tls.GetUserTable()->AddRowText(ipt.FindTable("#USERINFO")->JoinRow(0), "\t");
        if (user < 0) return 0;
        const std::string gubun = ipt.FindTable("#HEADER")->GetCell(0, "VeskarVer") == "6" ? "2" : "1";
        CDataTable& sw = *ipt.FindTable("#SWLIST");
        if (gubun == "1") m_tls.Packaging(sw, user);
        MergeSw(sw, gubun, user);
        if (gubun == "1") {
            MergeNamed(*ipt.FindTable("#KEYLIST"), *m_tls.GetKeyTable(), "2", user);
            MergeNamed(*ipt.FindTable("#ADDLIST"), *m_tls.GetAddTable(), "3", user);
        }
        return 1;
    }

private:
    void MergeSw(CDataTable& sw, const std::string& gubun, int user) {
        CMultiTable& list = *m_tls.GetSwTable();
        const int db = sw.FindColumn("DB_ID"), dc = sw.FindColumn("DISP_COMPANY"),
                  dp = sw.FindColumn("DISP_PRODUCT"), pr = sw.FindColumn("PRICE");
        for (int j = 0; j < sw.GetCount(); ++j) {
            const CStringArray& r = *sw.GetRow(j);
            const bool keyA = r[db] != "0" && gubun != "2";
            int found = -1;
            for (int k = 0; k < list.GetCount() && found < 0; ++k) {
                const CStringArray& e = *list.GetRow(k);
                const bool same = keyA ? e[kSwDbId] == r[db] && e[kSwDispProduct] == r[dp] && e[kSwPrice] == r[pr] &&
                                             e[kSwGubun] == gubun
                                       : e[kSwDbId] == r[db] && e[kSwGubun] == gubun && e[kSwDispCompany] == r[dc] &&
                                             e[kSwDispProduct] == r[dp] && e[kSwPrice] == r[pr];
                if (same) found = k;
            }
            if (found >= 0) {
                Raise((*list.GetRow(found))[kSwCount]);
            } else {
                found = list.AddRow(CStringArray{r[db], gubun, sw.GetCell(j, "COMPANY"), sw.GetCell(j, "PRODUCT"),
                                                 sw.GetCell(j, "VERSION"), sw.GetCell(j, "ORIGINAL_FILE"), r[dc],
                                                 r[dp], r[pr], "1"});
            }
            History("1", found, user, sw.GetCell(j, "EXE_FILE"), sw.GetCell(j, "PATH"));
        }
    }

    void MergeNamed(CDataTable& ipt, CMultiTable& list, const char* status, int user) {
        for (int j = 0; j < ipt.GetCount(); ++j) {
            const CStringArray& r = *ipt.GetRow(j);
            int found = -1;
            for (int k = 0; k < list.GetCount() && found < 0; ++k) {
                const CStringArray& e = *list.GetRow(k);
                if (e[0] == r[0] && e[1] == r[1] && e[2] == r[2] && e[3] == r[3]) found = k;
            }
            if (found >= 0) {
                Raise((*list.GetRow(found))[kNamedCount]);
            } else {
                found = list.AddRow(CStringArray{r[0], r[1], r[2], r[3], "1"});
            }
            History(status, found, user, r[4], r[5]);
        }
    }

    void History(const char* status, int listId, int user, const std::string& exe, const std::string& path) {
        m_tls.GetHistoryTable()->AddRow(
            CStringArray{status, CUtility::IntToText(listId), CUtility::IntToText(user), exe, path});
    }
    static void Raise(CCell& count) { count = CUtility::IntToText(CUtility::ToInt(count) + 1); }

    CTlsFile& m_tls;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The peak resident memory of this process (KiB), from the kernel's high-water mark of its own address
// space, which a new program starts afresh (unlike the rusage figure, which keeps the parent's).
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Child process: one whole collection (or nothing but the program's start), so that its peak memory is
// the collection's alone. Prints the peak.
int ChildCollect(const std::string& scratch, bool idle) {
    CPackageFile package;
    FillPackages(package);
    if (!idle) {
        std::vector<std::string> files;
        for (int pc = 0; pc < kPcs; ++pc) files.push_back(IptPath(scratch + "/ipt", pc));
        if (Collect(package, files, files.size(), scratch + "/memory.tls") < 0) return 1;
    }
    std::printf("%ld\n", PeakKiB());
    return 0;
}

// Peak resident memory (KiB) of this program run anew with the given mode; -1 when it failed.
long ChildPeakKiB(const char* self, const std::string& scratch, const char* mode) {
    const std::string command = std::string("'") + self + "' '" + scratch + "' " + mode;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    long peak = -1;
    if (std::fscanf(pipe, "%ld", &peak) != 1) peak = -1;
    return pclose(pipe) == 0 ? peak : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const std::string scratch = argv[1];
    if (argc == 3) return ChildCollect(scratch, std::string(argv[2]) == "--idle");

    const std::string folder = scratch + "/ipt";
    mkdir(folder.c_str(), 0755);
    std::vector<std::string> files;
    long bytes = 0;
    for (int pc = 0; pc < kPcs; ++pc) {
        files.push_back(IptPath(folder, pc));
        const std::string data = IptBytes(pc);
        std::ofstream(files.back(), std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        bytes += static_cast<long>(data.size());
    }
    std::printf("generated %d IPT files, %.1f MB\n", kPcs, bytes / 1e6);

    CPackageFile package;
    FillPackages(package);

    // Warm the page cache for both sides, then take the best of a few `cat` runs.
    const std::string cat = "find '" + folder + "' -name '*.ipt' -print0 | xargs -0 cat > /dev/null";
    double catSeconds = 1e9;
    for (int i = 0; i < 4; ++i) {
        const auto start = Clock::now();
        if (std::system(cat.c_str()) != 0) return 1;
        if (i > 0) catSeconds = std::min(catSeconds, Seconds(start));
    }

    std::printf("collect (merge, vendor order, save):\n");
    for (size_t n : {1000u, 2500u, 5000u, 10000u}) {
        const double s = Collect(package, files, n, scratch + "/out.tls");
        if (s < 0) return 1;
        std::printf("  %5zu files: %6.2f s, %.3f ms per file\n", n, s, s * 1e3 / static_cast<double>(n));
    }
    // The whole collection against cat of its files in CPU time, which a busy machine disturbs far less
    // than the wall clock (a save's sync waits for the disk), the two taking turns, the best of three each.
    double collectCpu = 1e9, catCpu = 1e9, collectWall = 1e9;
    for (int i = 0; i < 3; ++i) {
        double cpu = 0;
        const double wall = Collect(package, files, files.size(), scratch + "/out.tls", &cpu);
        if (wall < 0) return 1;
        collectWall = std::min(collectWall, wall);
        collectCpu = std::min(collectCpu, cpu);
        const double childrenBefore = ChildrenCpu();
        if (std::system(cat.c_str()) != 0) return 1;
        catCpu = std::min(catCpu, ChildrenCpu() - childrenBefore);
    }
    const long tlsBytes = FileSize(scratch + "/out.tls");
    std::printf("10,000 files: %.2f s CPU, cat %.2f s CPU, ratio %.1fx (target <= 5x); wall %.2f s against %.2f s; "
                "TLS file %.1f MB\n",
                collectCpu, catCpu, collectCpu / std::max(catCpu, 1e-3), collectWall, catSeconds, tlsBytes / 1e6);

    // Matching by scanning the lists against the indexes, on 1,000 files, with the same tables.
    {
        const size_t n = 1000;
        CTlsFile indexed, scanned;
        indexed.SetPackageFile(&package);
        scanned.SetPackageFile(&package);
        CScanningMerge scanning(scanned);
        // Reading the files is the same work for both; the matching is what differs.
        auto start = Clock::now();
        for (size_t f = 0; f < n; ++f) {
            CIptFile ipt;
            ipt.Load(files[f]);
        }
        const double reading = Seconds(start);
        start = Clock::now();
        for (size_t f = 0; f < n; ++f) indexed.AddIPT(files[f]);
        const double fast = Seconds(start);
        start = Clock::now();
        for (size_t f = 0; f < n; ++f) scanning.AddIPT(files[f]);
        const double slow = Seconds(start);
        indexed.OrderByVendor();
        scanned.OrderByVendor();
        const bool same = indexed.Save(scratch + "/indexed.tls") && scanned.Save(scratch + "/scanned.tls") &&
                          ReadAll(scratch + "/indexed.tls") == ReadAll(scratch + "/scanned.tls");
        std::printf("merge of 1,000 files: indexed %.2f s, scanning %.2f s, speed-up %.1fx; without the %.2f s of "
                    "reading the files: %.2f s against %.2f s, %.0fx; same file: %s\n",
                    fast, slow, slow / fast, reading, fast - reading, slow - reading,
                    (slow - reading) / std::max(fast - reading, 1e-3), same ? "yes" : "NO");
        if (!same) return 1;
    }

    const long idle = ChildPeakKiB(argv[0], scratch, "--idle");
    const long peak = ChildPeakKiB(argv[0], scratch, "--collect");
    const long memoryTls = FileSize(scratch + "/memory.tls");
    if (idle < 0 || peak < 0) {
        std::fprintf(stderr, "the memory run failed\n");
        return 1;
    }
    std::printf("peak memory of a 10,000-file collection: %.1f MB (program alone %.1f MB), TLS file %.1f MB, "
                "ratio %.1fx (target <= 4x)\n",
                peak / 1024.0, idle / 1024.0, memoryTls / 1e6, peak * 1024.0 / static_cast<double>(memoryTls));
    return 0;
}
