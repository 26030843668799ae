// SPDX-License-Identifier: Apache-2.0
// The fixed cost of a scan (an empty Windows system, a checklist of 20,000 rows), then the commands
// after the scan, end to end, on a generated organisation of 10,000 PCs: `veskar collect`,
// `veskar result make`, `result set` / `delete` / `company`, `report --kind all` and `by-group`, and
// `diff` of it against the organisation audited again, each run as the
// program itself in a home folder of its own. Every command is held against `cat` of its input in the
// same run (the best of seven runs each), and its peak memory against the input's size, so that the next
// change can be measured against these figures. The ratio is taken of CPU time (user and system), which
// a machine busy with other work disturbs far less than the wall-clock time printed beside it. The
// command and its `cat` take turns, so that a busy stretch of the machine falls on both alike.
// argv[1] is a scratch folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Organisation.h"
#include "core/CSafeFile.h"

#ifndef VESKAR_CLI
#error "VESKAR_CLI (the path of the veskar program) is set by bench/CMakeLists.txt"
#endif

namespace {

using namespace bench;

// Runs of each side, of which the best counts: a shared machine (a virtual one above all) slows single
// runs by half or more now and then, for minutes at a time, and five runs were often not enough to see
// one undisturbed.
constexpr int kRuns = 7;

struct SRun {
    double seconds = -1;  // wall clock
    double cpu = -1;      // user and system time of the child
    double system = -1;   // the system's part of cpu
    long peakKiB = -1;
};

// Runs a program with its output thrown away; the wall-clock time and the peak resident memory of that
// one child (wait4 reports the child's own high-water mark). seconds < 0 when it failed.
SRun RunOnce(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    auto time = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    const double system = time(usage.ru_stime);
    SRun run{Seconds(start), time(usage.ru_utime) + system, system, usage.ru_maxrss};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed (status %d):", status);
        for (const std::string& a : argv) std::fprintf(stderr, " %s", a.c_str());
        std::fprintf(stderr, "\n");
        run.seconds = -1;
    }
    return run;
}

// The best time and the highest peak over some runs; the system's part is the one of the best CPU time.
void Keep(SRun& best, const SRun& run) {
    best.seconds = std::min(best.seconds, run.seconds);
    if (run.cpu < best.cpu) best.system = run.system;
    best.cpu = std::min(best.cpu, run.cpu);
    best.peakKiB = std::max(best.peakKiB, run.peakKiB);
}

struct SPair {
    SRun veskar, cat;
};

// The command and cat of its input in turn, the best of each; before each run of the command `prepare`
// (untimed) may restore the input it changes. Both runs are failed (seconds < 0) when one fails.
template <typename Prepare>
SPair Against(const std::vector<std::string>& argv, const std::vector<std::string>& cat, Prepare prepare) {
    SPair best{{1e9, 1e9, 0, 0}, {1e9, 1e9, 0, 0}};
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const SRun run = RunOnce(argv), catRun = RunOnce(cat);
        if (run.seconds < 0 || catRun.seconds < 0) return {};
        Keep(best.veskar, run);
        Keep(best.cat, catRun);
    }
    return best;
}

SPair Against(const std::vector<std::string>& argv, const std::vector<std::string>& cat) {
    return Against(argv, cat, [] {});
}

void Copy(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// A checklist of n products, mostly ASCII with a Korean maker every eighth row, as plain section text.
std::string ChecklistPlainText(int n) {
    std::string text = "#HEADER_START\n2024.06.01\n#HEADER_END\n#CHECKLIST_START\n";
    for (int i = 0; i < n; ++i) {
        const std::string company = i % 8 == 0 ? "(주)한빛소프트 " + std::to_string(i / 40)
                                               : "Vendor Software Corporation " + std::to_string(i / 40);
        const std::string product = "Product Line " + std::to_string(i % 40) + " Professional";
        const std::string version = std::to_string(1 + i % 13);
        text += std::to_string(1000 + i) + "\t" + company + "\t" + product + "\t" + version + "\tPROD" +
                std::to_string(i) + ".EXE\tprod" + std::to_string(i) + ".exe\t" + company + "\t" + product + " " +
                version + "\t" + std::to_string(10000 + i) + "\n";
    }
    return text + "#CHECKLIST_END\n";
}

struct SLine {
    std::string command, input;
    long inputBytes;
    SPair runs;
    double target;
};

// What an edit's save costs the system alone, whatever the program does: the program's own safe save of
// the bytes of the file it loaded, copied by the kernel into a new file beside it, synced, and renamed
// over the old one (whose pages the system then frees). 0 when it was done.
int SaveAlone(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || fstat(in, &st) != 0) return 1;
    CSafeFile out;
    const bool saved = out.Open(to) && out.CopyFrom(in, 0, static_cast<uint64_t>(st.st_size)) && out.Commit();
    close(in);
    return saved ? 0 : 1;
}

// A build that refuses to replace its output without --force (newer ones) gets it, so that each run of a
// command can write over the last one's file; an older build has no such option and needs none.
bool TakesForce(const std::string& veskar) {
    FILE* help = popen(("'" + veskar + "' collect --help").c_str(), "r");
    if (help == nullptr) return false;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), help)) > 0;) text.append(buffer, n);
    pclose(help);
    return text.find("--force") != std::string::npos;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--save-alone") return SaveAlone(argv[2], argv[3]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    // VESKAR_BENCH_CLI names another build of the program, to hold a change against the one before it.
    const char* other = std::getenv("VESKAR_BENCH_CLI");
    const std::string veskar = other != nullptr ? other : VESKAR_CLI;
    const std::string home = std::string(argv[1]) + "/organisation";
    const std::string iptFolder = home + "/CheckOut/IPT";
    std::filesystem::create_directories(iptFolder);
    long iptBytes = 0;
    for (int pc = 0; pc < kPcs; ++pc) {
        const std::string data = IptBytes(pc);
        WriteFile(IptPath(iptFolder, pc), data);
        iptBytes += static_cast<long>(data.size());
    }
    WriteFile(home + "/package.txt", PackagePlainText());
    const std::vector<std::string> v = {veskar, "--home", home};
    auto with = [&v](std::initializer_list<std::string> more) {
        std::vector<std::string> all = v;
        all.insert(all.end(), more);
        return all;
    };
    if (RunOnce(with({"refdata", "pack", home + "/package.txt", home + "/package.dat"})).seconds < 0) return 1;

    // The scan's fixed cost: reference files read, an empty system walked, its IPT file written.
    {
        const std::string scanHome = std::string(argv[1]) + "/scan-home";
        const std::string root = std::string(argv[1]) + "/empty-pc";
        std::filesystem::create_directories(scanHome);
        std::filesystem::create_directories(root + "/drive_c");
        WriteFile(root + "/system.reg", "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n");
        WriteFile(scanHome + "/checklist.txt", ChecklistPlainText(20000));
        const std::vector<std::string> s = {veskar, "--home", scanHome};
        std::vector<std::string> pack = s, scan = s, start = {veskar, "--help"};
        pack.insert(pack.end(), {"refdata", "pack", scanHome + "/checklist.txt", scanHome + "/checklist.dat"});
        scan.insert(scan.end(), {"scan", "--root", root + "/drive_c", "--group", "g", "--pc-kind", "brand", "--name",
                                 "empty", "--force"});
        if (RunOnce(pack).seconds < 0) return 1;
        SRun scanRun{1e9, 1e9, 0, 0}, startRun{1e9, 1e9, 0, 0};
        for (int i = 0; i < 3 * kRuns; ++i) {
            const SRun a = RunOnce(scan), b = RunOnce(start);
            if (a.seconds < 0 || b.seconds < 0) return 1;
            scanRun.cpu = std::min(scanRun.cpu, a.cpu);
            scanRun.seconds = std::min(scanRun.seconds, a.seconds);
            startRun.cpu = std::min(startRun.cpu, b.cpu);
        }
        std::printf("scan of an empty system, 20,000-row checklist: %.1f ms CPU (%.1f ms wall), target <= 15 ms: "
                    "%s; the program's bare start (--help) %.1f ms CPU\n\n",
                    scanRun.cpu * 1e3, scanRun.seconds * 1e3, scanRun.cpu <= 0.015 ? "met" : "NOT MET",
                    startRun.cpu * 1e3);
    }

    const std::string tls = home + "/org.tls", rst = home + "/org.rst", work = home + "/work.rst";
    std::vector<SLine> lines;
    // Warm the page cache for the files, then take the best of the runs of each side.
    const std::vector<std::string> catIpt = {"sh", "-c", "find '" + iptFolder + "' -name '*.ipt' -print0 | xargs -0 cat"};
    RunOnce(catIpt);
    const std::vector<std::string> replace = TakesForce(veskar) ? std::vector<std::string>{"--force"}
                                                                : std::vector<std::string>{};
    std::vector<std::string> collect = with({"collect", "--all", "-o", tls});
    collect.insert(collect.end(), replace.begin(), replace.end());
    lines.push_back({"collect --all", "10,000 IPT files", iptBytes, Against(collect, catIpt), 5});
    const std::vector<std::string> names = {"--check-dept", "감사팀", "--checker", "홍길동", "--confirm-dept",
                                            "전산실", "--confirmer", "김철수"};
    std::vector<std::string> make = with({"result", "make", tls, "-o", rst});
    make.insert(make.end(), names.begin(), names.end());
    make.insert(make.end(), replace.begin(), replace.end());
    lines.push_back({"result make", "TLS", FileSize(tls), Against(make, {"cat", tls}), 12});
    const long rstBytes = FileSize(rst);
    const std::vector<std::string> catRst = {"cat", rst};
    auto fresh = [&] { Copy(rst, work); };
    lines.push_back({"result set --genuine", "RST", rstBytes,
                     Against(with({"result", "set", work, "--seq", "2", "--genuine", "1"}), catRst, fresh), 8});
    lines.push_back({"result delete", "RST", rstBytes,
                     Against(with({"result", "delete", work, "--seq", "3,5,8"}), catRst, fresh), 8});
    lines.push_back({"result company --memo", "RST", rstBytes,
                     Against(with({"result", "company", work, "--memo", "다시 점검"}), catRst, fresh), 8});
    lines.push_back({"report --kind all", "RST", rstBytes, Against(with({"report", rst, "--kind", "all"}), catRst), 10});
    lines.push_back({"report --kind by-group", "RST", rstBytes,
                     Against(with({"report", rst, "--kind", "by-group"}), catRst), 10});

    // The organisation audited again: the first 300 PCs gone, 300 new ones, every 20th PC with other
    // programs found on it; collected and made into a result in a home of its own, then compared.
    const std::string again = std::string(argv[1]) + "/organisation-again";
    std::filesystem::create_directories(again + "/CheckOut/IPT");
    Copy(home + "/package.dat", again + "/package.dat");
    for (int pc = 300; pc < kPcs + 300; ++pc) WriteFile(IptPath(again + "/CheckOut/IPT", pc), IptBytes(pc, pc % 20 == 0 ? 1 : 0));
    const std::string tls2 = again + "/org.tls", rst2 = again + "/org.rst";
    std::vector<std::string> make2 = {veskar, "--home", again, "result", "make", tls2, "-o", rst2};
    make2.insert(make2.end(), names.begin(), names.end());
    if (RunOnce({veskar, "--home", again, "collect", "--all", "-o", tls2}).seconds < 0 || RunOnce(make2).seconds < 0 ||
        RunOnce({veskar, "--home", again, "result", "set", rst2, "--seq", "2", "--genuine", "5"}).seconds < 0) {
        return 1;
    }
    lines.push_back({"diff", "two RSTs", rstBytes + FileSize(rst2),
                     Against(with({"diff", rst, rst2, "--out", home + "/compare"}), {"cat", rst, rst2}), 10});

    bool ok = true;
    // "system": the kernel's part of the command's CPU time (page faults, clearing fresh memory, the copy
    // into the file cache and the sync of a save), which the program's own code does not see.
    std::printf("%-22s %-17s %7s %10s %7s %10s %7s %7s %9s %9s %8s %7s\n", "command", "input", "MB", "veskar CPU",
                "system", "cat CPU", "ratio", "target", "wall s", "cat wall", "peak MB", "/input");
    for (const SLine& l : lines) {
        const SRun& veskarRun = l.runs.veskar;
        const SRun& catRun = l.runs.cat;
        if (veskarRun.seconds < 0 || catRun.seconds < 0) {
            std::printf("%-22s FAILED\n", l.command.c_str());
            ok = false;
            continue;
        }
        const double ratio = veskarRun.cpu / std::max(catRun.cpu, 1e-3);
        std::printf("%-22s %-17s %7.1f %10.3f %7.3f %10.3f %6.1fx %6.0fx %9.3f %9.3f %8.1f %6.1fx %s\n",
                    l.command.c_str(), l.input.c_str(), l.inputBytes / 1e6, veskarRun.cpu, veskarRun.system, catRun.cpu,
                    ratio, l.target, veskarRun.seconds, catRun.seconds, veskarRun.peakKiB / 1024.0,
                    veskarRun.peakKiB * 1024.0 / static_cast<double>(l.inputBytes), ratio <= l.target ? "met" : "NOT MET");
    }
    // What a save costs the system alone, which on some machines (fresh memory expensive, as in many
    // virtual machines) is most of an edit's budget: no edit can come nearer to cat than this.
    const SPair save = Against({"/proc/self/exe", "--save-alone", rst, work}, catRst, fresh);
    if (save.veskar.seconds >= 0) {
        std::printf("(a save alone, the RST's bytes copied by the kernel into a new file, synced and renamed over "
                    "the old one, as every edit's save does: %.3f s CPU, %.3f of it system, %.1fx cat's read of it)\n",
                    save.veskar.cpu, save.veskar.system, save.veskar.cpu / std::max(save.cat.cpu, 1e-3));
    }
    const SRun idle = RunOnce(with({"--help"}));
    std::printf("(10,000 PCs; the program alone peaks at %.1f MB; result make's memory target: <= 3x the TLS)\n",
                idle.peakKiB / 1024.0);
    return ok ? 0 : 1;
}
