// SPDX-License-Identifier: Apache-2.0
// The installed-programs lists' share of a scan: the scan's generated drive (200,000 files by default)
// as an offline Windows system whose registry lists 2,000 programs machine-wide and whose ten profiles
// hold 2,000 more in their NTUSER.DAT (half of them the same programs in every profile). The scan with
// the lists read is timed against the same scan without them.
// usage: bench_installed SCRATCH_DIR [FILES [MACHINE_ENTRIES [PROFILES [ENTRIES_IN_ALL_PROFILES]]]]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "ScanTree.h"
#include "core/CDataFile.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "platform/CHiveBuilder.h"
#include "platform/CMemoryRegistry.h"
#include "platform/COfflineTarget.h"
#include "refdata/CCheckListFile.h"
#include "scan/CIptFile.h"
#include "scan/CSearchThread.h"
#include "scan/CUninstallList.h"

namespace {

using namespace bench;

// One entry as installers write them: the values Apps & Features reads and the usual others.
void AddEntry(CMemoryRegistry& r, const std::string& list, const std::string& key, int program, bool hidden) {
    // The entry's key path is the list and the key joined by a backslash, as registry paths are,
    // so machine entry 5 lands at the list's path followed by \{M5}.
    const std::string path = list + "\\" + key;
    // Every value is derived from the program number alone, so the same number written into two
    // hives yields identical entries.
    const std::string n = std::to_string(program);
    r.SetString(path, "DisplayName", "Program " + n);
    // Publishers cycle through 97 names, so many entries share one: program 200 gets "Publisher
    // 6".
    r.SetString(path, "Publisher", "Publisher " + std::to_string(program % 97));
    // The major version runs from 1 to 12: program 25 gives 25 % 12 = 1, hence "2.2.25".
    r.SetString(path, "DisplayVersion", std::to_string(1 + program % 12) + ".2." + n);
    r.SetString(path, "DisplayIcon", "C:\\Program Files\\Program " + n + "\\prog" + n + ".exe,0");
    r.SetString(path, "InstallLocation", "C:\\Program Files\\Program " + n + "\\");
    // The key is wrapped in braces as written, so machine key {M3} gives "MsiExec.exe /X{{M3}}"
    // and user key U3 gives "/X{U3}".
    r.SetString(path, "UninstallString", "MsiExec.exe /X{" + key + "}");
    r.SetString(path, "InstallDate", "20240101");
    r.SetDword(path, "EstimatedSize", 12345);
    // Entries that are not hidden carry no SystemComponent value at all, not a zero.
    if (hidden) r.SetDword(path, "SystemComponent", 1);
}

bool MakeSystem(const std::string& root, int machineEntries, int profiles, int profileEntries) {
    CMemoryRegistry r;
    const std::string nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    // The NT version, system root, current control set and product type, so that the hives
    // describe a Windows system; Select\Current = 1 names ControlSet001, the set under which
    // ProductOptions is written.
    r.SetString(nt, "CurrentVersion", "5.1");
    r.SetString(nt, "SystemRoot", "C:\\WINDOWS");
    r.SetDword("SYSTEM\\Select", "Current", 1);
    r.SetString("SYSTEM\\ControlSet001\\Control\\ProductOptions", "ProductType", "WinNT");
    // The machine-wide list's key name comes from CUninstallList rather than being spelled out
    // here, so the entries are written under the same name that class holds.
    const std::string machine = std::string(CUninstallList::kMachineKey);
    // One in ten is a system component, as many are.
    for (int i = 0; i < machineEntries; ++i)
        AddEntry(r, machine, "{M" + std::to_string(i) + "}", i, i % 10 == 9);
    for (int p = 0; p < profiles; ++p) {
        r.SetString(nt + "\\ProfileList\\S-1-5-21-1-" + std::to_string(1003 + p), "ProfileImagePath",
                    "%SystemDrive%\\Documents and Settings\\user" + std::to_string(p), kRegExpandSz);
    }
    std::error_code code;
    // The error code is not checked; a folder that could not be made shows up as a failed hive
    // write.
    std::filesystem::create_directories(root + "/WINDOWS/system32/config", code);
    std::string error;
    // Both hives are written from the one registry r, each named by its root key; if SOFTWARE
    // fails, SYSTEM is not attempted, and the error from whichever write failed is printed.
    if (!CHiveBuilder::Write(r, "SOFTWARE", root + "/WINDOWS/system32/config/SOFTWARE", error) ||
        !CHiveBuilder::Write(r, "SYSTEM", root + "/WINDOWS/system32/config/SYSTEM", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // Integer division: 2,000 entries over 10 profiles gives 200 each, while 2,005 would also give
    // 200 and leave 5 unwritten; with no profiles it is 0, which avoids dividing by zero.
    const int perProfile = profiles > 0 ? profileEntries / profiles : 0;
    for (int p = 0; p < profiles; ++p) {
        CMemoryRegistry user;
        // The user hive's root name is the same one passed to Write below.
        const std::string list = std::string("$$$PROTO.HIV\\") + CUninstallList::kUserKey;
        for (int i = 0; i < perProfile; ++i) {
            // Even entries are the same programs in every profile, odd ones each profile's own.
            const int program =
                i % 2 == 0 ? machineEntries + i : machineEntries + profileEntries + p * perProfile + i;
            // With 2,000 machine entries, 2,000 profile entries and 200 per profile, i = 4 is
            // program 2004 in every profile, and profile 1's i = 5 is 2000 + 2000 + 200 + 5 =
            // 4205. Shared numbers thus never meet machine ones, and own numbers never meet
            // another profile's. Keys U0 to U199 recur in every hive.
            AddEntry(user, list, "U" + std::to_string(i), program, false);
        }
        // The same folder that ProfileImagePath names for profile p.
        const std::string folder = root + "/Documents and Settings/user" + std::to_string(p);
        std::filesystem::create_directories(folder, code);
        if (!CHiveBuilder::Write(user, "$$$PROTO.HIV", folder + "/NTUSER.DAT", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
    }
    return true;
}

struct SInstalledRun {
    // Starts far above any real time, so the first run always replaces it.
    double seconds = 1e9;
    CSearchThread::SStats stats;
    // The row count of the run's IPT key table.
    int keyRows = 0;
};

// Each run gets a fresh IPT file and scan, so no state carries between runs. Only the fastest run
// is kept, and its stats and row count come from that same run.
SInstalledRun Best(const IScanTarget& target, const CCheckListFile& checkList, bool installed, int runs = 3) {
    SInstalledRun best;
    for (int i = 0; i < runs; ++i) {
        CIptFile ipt;
        CSearchThread scan(target, ipt, checkList, nullptr, nullptr, false);
        scan.SetInstalledSearch(installed);
        const auto start = Clock::now();
        scan.Run();
        const double seconds = Seconds(start);
        if (seconds < best.seconds) best = {seconds, scan.GetStats(), ipt.GetKeyTable()->GetCount()};
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s SCRATCH_DIR [FILES [MACHINE_ENTRIES [PROFILES [ENTRIES_IN_ALL_PROFILES]]]]\n",
                     argv[0]);
        return 2;
    }
    const std::string scratch = argv[1];
    // atoi gives 0 for text that is not a number; 0 profiles then means no user hives are written.
    const int files = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int machineEntries = argc > 3 ? std::atoi(argv[3]) : 2000;
    const int profiles = argc > 4 ? std::atoi(argv[4]) : 10;
    const int profileEntries = argc > 5 ? std::atoi(argv[5]) : 2000;
    const std::string root = scratch + "/installed-drive";
    // The result is not checked, so an existing folder is simply reused.
    mkdir(root.c_str(), 0755);
    // The time printed below covers both the file tree and the hives.
    const auto made = Clock::now();
    if (!MakeTree(root, files, 2000) || !MakeSystem(root, machineEntries, profiles, profileEntries)) {
        std::fprintf(stderr, "cannot make the system under %s\n", root.c_str());
        return 1;
    }
    std::printf("system of %d files, %d machine-wide entries and %d in %d profiles made in %.1f s\n", files,
                machineEntries, profileEntries, profiles, Seconds(made));

    const std::string checkListPath = scratch + "/installed-checklist.dat";
    // The checklist text is converted to CP949 and passed through CDataFile::Scramble before
    // writing, and is then read back through CCheckListFile::Load.
    WriteFile(checkListPath, CDataFile::Scramble(Utf8ToCp949(CheckListText())));
    CCheckListFile checkList;
    std::string error;
    const auto target = COfflineTarget::Open(root, error);
    // error is only filled by Open, so it may be empty when it is the checklist that failed to
    // load.
    if (!checkList.Load(checkListPath) || !target) {
        std::fprintf(stderr, "cannot load the checklist or open the system: %s\n", error.c_str());
        return 1;
    }
    // The run without the lists goes first; both use the same target and checklist.
    const SInstalledRun off = Best(*target, checkList, false);
    const SInstalledRun on = Best(*target, checkList, true);
    // Ratio is on over off: 2.0 s without and 2.3 s with gives 1.15x, within the 1.2x target. It
    // is only printed, and the exit status is 0 either way.
    std::printf(
        "scan without the lists: %.3f s; with them: %.3f s (%llu entries shown, %llu user registries, "
        "%d registry programs), ratio %.2fx (target <= 1.2x)\n",
        off.seconds, on.seconds, static_cast<unsigned long long>(on.stats.installed),
        static_cast<unsigned long long>(on.stats.userHives), on.keyRows, on.seconds / off.seconds);
    return 0;
}
