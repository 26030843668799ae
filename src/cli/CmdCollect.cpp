// SPDX-License-Identifier: Apache-2.0
// "veskar collect": merges IPT files into a new TLS file as the collection view's collect button does,
// and the TLS side of "veskar show" and "veskar export".
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <utility>

#include "app/CWorkFolders.h"
#include "cli/CArgs.h"
#include "cli/CJsonOutput.h"
#include "core/CKeepLogLines.h"
#include "cli/CliCommand.h"
#include "collect/CCollector.h"
#include "collect/CSamePcScans.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "report/CWorkbookExport.h"
#include "doc/CVeskar5Doc.h"

// Implements the collect command, which merges IPT scan files into one TLS collection, and the TLS
// side of show and export. CmdCollect checks its words and builds the file list: the sorted
// work-folder listing for --all, or else each given name passed through LocateIpt. It then checks
// the package file and the file count with CCollector::Check and settles repeated scans of one PC.
// Next it picks the output and runs CCollector with a CCliCollectObserver, which draws progress
// and reports each failure. ShowTls prints a loaded file's summary and program list as
// tab-separated rows; ExportTls writes the file as a workbook or through the file's own export.
int CmdCollect(const std::vector<std::string>& args, CCliIo& io);
// Used by "veskar show" and "veskar export" for ".tls" files.
int ShowTls(const std::string& path, CCliIo& io, bool json);
int ExportTls(const std::string& path, const std::string& outPath, CCliIo& io);
// Defined with "veskar export": the workbook export, for any of the three file kinds.
int ExportWorkbook(CDataFile& file, const std::string& outPath, CCliIo& io);

namespace {

// Printed to io.out for --help, and to io.err after a usage problem; its exit-status lines match
// CmdCollect's returns, where each early refusal gives 1 and Usage gives 2.
const char* const kUsage =
    "usage: veskar collect [FILE.ipt ... | --all] [-o OUT.tls [--force]] [--keep-going]\n"
    "                      [--newest | --every-scan]\n"
    "\n"
    "Merges the IPT files of scanned PCs, in the order given, into one collection (TLS) file:\n"
    "installations counted per product, packages recognised with package.dat, the major vendors'\n"
    "products first.\n"
    "\n"
    "  FILE.ipt       a path, or the name of a file in CheckOut/IPT\n"
    "  --all          every .ipt file in CheckOut/IPT, by name\n"
    "  -o OUT.tls     the file to write (default: CheckOut/TLS/ and the current time, .tls, with \"_2\",\n"
    "                 \"_3\", ... added when that name is taken)\n"
    "  --force        replace OUT.tls when it exists (without it an existing file is never replaced)\n"
    "  --keep-going   skip a file that cannot be merged, or that repeats one already merged (the same\n"
    "                 file, or the same bytes), instead of stopping without saving\n"
    "  --newest       where several files are scans of one PC (the same PC name, ignoring case), take\n"
    "                 only the newest scan of it (by the scan time in the file, then the file's time)\n"
    "  --every-scan   count every file, even several scans of one PC\n"
    "\n"
    "Without --newest or --every-scan, several scans of one PC are refused: they are listed and nothing\n"
    "is written.\n"
    "\n"
    "Prints the path of the TLS file and a summary. Exit status: 0 written, 1 not written\n"
    "(no package file, nothing to collect, a file that cannot be merged, scans of one PC, OUT.tls\n"
    "exists, the file cannot be saved),\n"
    "2 usage error.\n";

// The extension is lowered first, so "PC1.IPT" and "pc1.ipt" both count.
bool HasIptExtension(const std::string& name) { return AsciiLower(CUtility::GetExtension(name)) == ".ipt"; }

// The IPT files of the work folder, by name so that runs are repeatable.
std::vector<std::string> AllIptFiles() {
    std::vector<std::string> paths;
    const std::string folder = CWorkFolders::Ipt();
    // A missing or unreadable work folder gives an empty list, not an error; the emptiness is left
    // to CCollector::Check.
    DIR* dir = opendir(folder.c_str());
    if (!dir) return paths;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // "." and ".." fail the extension test; a file named only ".ipt" is skipped as well.
        if (HasIptExtension(name) && name != ".ipt") paths.push_back(folder + "/" + name);
    }
    closedir(dir);
    // readdir gives no fixed order, so the byte-wise sort fixes it; this puts "pc10.ipt" before
    // "pc2.ipt".
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The default output: CheckOut/TLS/<time stamp>.tls, or the program folder when CheckOut/TLS cannot be
// made, as the save dialog starts there; "_2", "_3", ... when a collection of that second is there.
std::string DefaultOutput() {
    std::string folder = CWorkFolders::MadeOrProgramFolder(CWorkFolders::Tls());
    // With an empty folder no slash is added, so the name is relative to the current folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // When STAMP.tls is taken, UnusedPath moves on to STAMP_2.tls, STAMP_3.tls and so on.
    return CUtility::UnusedPath(folder + CUtility::GetTimeStamp(true) + ".tls");
}

// Used both for the check before the work and for a save refused because the target appeared.
std::string ExistsMessage(const std::string& path) {
    return "veskar collect: " + path + " exists: nothing was replaced; --force replaces it";
}

// Why an IPT file was not collected, in the words a user can act on, with what the log said.
std::string WhyNotCollected(const std::string& path, const std::vector<std::string>& logged) {
    // Any stat failure, including a permission error, is reported as "no such file".
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "no such file";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    std::string head;
    std::ifstream in(path, std::ios::binary);
    // "#HEADER_START" is 13 bytes long; a shorter or unreadable file leaves head shorter (5 bytes
    // read gives a 5-byte head), so it can never match.
    head.resize(13);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    // A file that starts with the marker but still failed to merge is called damaged, not foreign.
    std::string reason = head != "#HEADER_START" ? "not an IPT file" : "damaged";
    std::string details;
    for (const std::string& line : logged) {
        // The other logged lines are joined with "; " after the reason, e.g. "damaged: X; Y".
        if (line.rfind("AddIPT FAIL", 0) == 0) continue; // says only which file, as this line does
        details += (details.empty() ? "" : "; ") + line;
    }
    return details.empty() ? reason : reason + ": " + details;
}

// Progress on a terminal as one line rewritten in place; failures always.
class CCliCollectObserver : public ICollectObserver {
public:
    // m_io is a reference, so the io must outlive the observer; CmdCollect keeps it in an inner
    // block.
    CCliCollectObserver(CCliIo& io, bool keepGoing) : m_io(io), m_bKeepGoing(keepGoing) {}
    // Ends a progress line left open, so later output starts on a fresh line.
    ~CCliCollectObserver() override { EndLine(); }

    void SetRange(int max) override { m_max = max; }
    void SetPosition(int pos) override {
        // Without a terminal, or before a positive range is set, nothing is drawn. "\r" returns to
        // the start of the line, so "3/10" overwrites "2/10".
        if (!m_io.errIsTerminal || m_max <= 0) return;
        m_io.err << "\r취합 중 " << pos << "/" << m_max << std::flush;
        m_bOpenLine = true;
    }
    ECollectAnswer OnFailure(const std::string& path) override {
        // Ends the progress line first so the message does not run on after it.
        EndLine();
        // Take hands over the log lines gathered since the previous failure; they become the
        // details in WhyNotCollected.
        m_io.err << "veskar collect: " << CCollector::FailureMessage(path) << " (" << WhyNotCollected(path, m_log.Take())
                 << ")\n";
        // The same rule holds for duplicates below: only --keep-going lets the run skip the file
        // and go on.
        return m_bKeepGoing ? ECollectAnswer::kGoOn : ECollectAnswer::kStop;
    }
    ECollectAnswer OnDuplicate(const std::string& path, const std::string& firstPath) override {
        EndLine();
        m_io.err << CCollector::DuplicateMessage(path, firstPath) << "\n";
        return m_bKeepGoing ? ECollectAnswer::kGoOn : ECollectAnswer::kStop;
    }
    void EndLine() {
        if (m_bOpenLine) m_io.err << "\n";
        m_bOpenLine = false;
    }

private:
    CCliIo& m_io;
    bool m_bKeepGoing;
    CKeepLogLines m_log; // what the log said since the last failure: why that file failed
    int m_max = 0;
    // True after a progress line was drawn without its newline.
    bool m_bOpenLine = false;
};

// ShowTls passes 0 skipped files, so the "files not collected" part appears only after a collect.
void PrintSummary(CTlsFile& tls, size_t skipped, std::ostream& out) {
    out << "PCs: " << tls.GetUserTable()->GetCount() << ", packages: " << tls.GetPackageTable()->GetCount()
        << ", products: " << tls.GetSwTable()->GetCount() << ", registry programs: " << tls.GetKeyTable()->GetCount()
        << ", hand-added programs: " << tls.GetAddTable()->GetCount();
    if (skipped > 0) out << ", files not collected: " << skipped;
    out << "\n";
}

// A bare file name that is not in the current folder is taken from CheckOut/IPT, where scans put them.
std::string LocateIpt(const std::string& name) {
    struct stat st;
    // A name with a slash, or one found in the current folder, is used as given.
    if (name.find('/') != std::string::npos || stat(name.c_str(), &st) == 0) return name;
    const std::string inWorkFolder = CWorkFolders::Ipt() + "/" + name;
    // When neither place has the file, the typed name is kept, so the later failure names what the
    // user gave.
    return stat(inWorkFolder.c_str(), &st) == 0 ? inWorkFolder : name;
}

int Usage(CCliIo& io, const std::string& problem) {
    io.err << "veskar collect: " << problem << "\n\n" << kUsage;
    return kExitUsage;
}

// Null after a message that carries the command word, "show" or "export", so the caller only has
// to return 1.
std::unique_ptr<CTlsFile> LoadTls(const std::string& path, const char* command, CCliIo& io) {
    auto tls = std::make_unique<CTlsFile>();
    if (tls->Load(path)) return tls;
    io.err << "veskar " << command << ": " << path << ": " << CUtility::LoadText(CUtility::kIdsFileNotLoaded)
           << "\n";
    return nullptr;
}

// One line of the collection view's program list: number, maker, program, version, source file,
// installed, kind, remark.
void PrintProgram(std::ostream& out, int seq, const std::string& company, const std::string& product,
                  const std::string& version, const std::string& originalFile, const std::string& count,
                  const char* kind, const std::string& remark) {
    char number[16];
    // "%03d" pads to three digits: 7 gives "007" and 1234 stays "1234"; 16 bytes hold any int.
    std::snprintf(number, sizeof(number), "%03d", seq);
    out << number << "\t" << company << "\t" << product << "\t" << version << "\t" << originalFile << "\t" << count
        << "\t" << kind << "\t" << remark << "\n";
}

} // namespace

int CmdCollect(const std::vector<std::string>& args, CCliIo& io) {
    CArgs parsed(args, {"-o", "--output"}, {"--all", "--keep-going", "--force", "--newest", "--every-scan"});
    // Help is checked before parse errors, so --help wins even among bad words.
    if (parsed.WantsHelp()) {
        io.out << kUsage;
        return kExitOk;
    }
    if (!parsed.Ok()) return Usage(io, parsed.Error());
    const bool all = parsed.Has("--all");
    // Exactly one source of files is allowed: named files or --all.
    if (all && !parsed.Positional().empty()) return Usage(io, "give IPT files or --all, not both");
    if (!all && parsed.Positional().empty()) return Usage(io, "give IPT files or --all");
    if (parsed.Has("--newest") && parsed.Has("--every-scan")) return Usage(io, "give --newest or --every-scan, not both");

    CVeskar5Doc doc;
    CPackageFile* package = doc.GetPackage();
    std::vector<std::string> files = all ? AllIptFiles() : parsed.Positional();
    // Only named files are located; the --all paths already hold the folder.
    if (!all) std::transform(files.begin(), files.end(), files.begin(), LocateIpt);
    // Refuses before any output is chosen, so a run with no package file or no files creates no
    // CheckOut/TLS folder.
    ECollectResult checked = CCollector::Check(package, files.size());
    if (checked == ECollectResult::kNoPackage) {
        // The hint gives the command-line way to get the package file, since the desktop key is
        // not available here.
        io.err << CCollector::kNoPackageMessage << "\n" << kUpdateHint << "\n";
        return kExitFailure;
    }
    if (checked == ECollectResult::kNothingToCollect) {
        io.err << CCollector::kNothingToCollectMessage << "\n";
        return kExitFailure;
    }

    if (!parsed.Has("--every-scan")) {
        const std::vector<CSamePcScans::SGroup> samePc = CSamePcScans::Find(files);
        // Groups of scans are refused unless --newest was given; --every-scan skipped this whole
        // block.
        if (!samePc.empty() && !parsed.Has("--newest")) {
            io.err << "veskar collect: these PCs were scanned more than once; nothing was written:\n"
                   << CSamePcScans::Describe(samePc)
                   << "Give --newest to take the newest scan of each PC, or --every-scan to count every file.\n";
            return kExitFailure;
        }
        for (const CSamePcScans::SGroup& group : samePc) {
            // Every scan after the first of a group is reported as left out; the first is the one
            // treated as newest.
            for (size_t i = 1; i < group.scans.size(); ++i) {
                io.err << "veskar collect: " << group.scans[i].path << ": an older scan of " << group.pcName
                       << ", left out\n";
            }
        }
        files = CSamePcScans::KeepNewest(files, samePc);
    }

    // The default is made only when needed: it creates CheckOut/TLS.
    std::string output = parsed.ValueOr("-o", parsed.ValueOr("--output", ""));
    const bool freeName = output.empty();
    const bool force = parsed.Has("--force");
    if (freeName) output = DefaultOutput();
    // Refused before the work; the save itself refuses too, for a file made meanwhile.
    if (!force && !freeName && CUtility::IsFile(output)) {
        io.err << ExistsMessage(output) << "\n";
        return kExitFailure;
    }
    doc.ReleaseTls();
    CTlsFile& tls = *doc.GetTls();
    // Without --force the save refuses an existing target, which catches a file made during the
    // work.
    tls.SetCreateOnly(!force);
    CCollector collector;
    ECollectResult result;
    {
        // Scoped so the observer's destructor closes the progress line before the messages and the
        // summary below.
        CCliCollectObserver observer(io, parsed.Has("--keep-going"));
        result = collector.Run(tls, package, files, output, observer);
    }
    // Nothing was saved after a stop, so no path or summary is printed.
    if (result == ECollectResult::kStopped) return kExitFailure;
    // Another run of the same second took the free name meanwhile: the next one.
    for (int tries = 0; result == ECollectResult::kSaveFailed && freeName && tls.TargetExisted() && tries < 100;
         ++tries) {
        output = CUtility::UnusedPath(output);
        if (tls.Save(output)) result = ECollectResult::kSaved;
    }
    // An explicit name that exists, or a free name still taken after the retries, is reported as
    // "exists" rather than as a save failure.
    if (result == ECollectResult::kSaveFailed && tls.TargetExisted()) {
        io.err << ExistsMessage(output) << "\n";
        return kExitFailure;
    }
    if (result == ECollectResult::kSaveFailed) {
        io.err << CCollector::SaveFailedMessage(output) << "\n";
        return kExitFailure;
    }
    // The path comes first on its own line so scripts can read it; the summary counts the files
    // the collector gave up on.
    io.out << output << "\n";
    PrintSummary(tls, collector.GetFailedFiles().size(), io.out);
    return kExitOk;
}

// JSON prints the whole file; otherwise a summary and one numbered list follow, whose number runs
// on across the four tables.
int ShowTls(const std::string& path, CCliIo& io, bool json) {
    std::unique_ptr<CTlsFile> tls = LoadTls(path, "show", io);
    if (!tls) return kExitFailure;
    if (json) {
        CJsonOutput::PrintFile(io.out, *tls, "tls");
        return kExitOk;
    }
    PrintSummary(*tls, 0, io.out);
    io.out << "\n순번\t저작권사\t프로그램명\t버전\t원본파일명\t설치갯수\t구분\t비고\n";
    int seq = 0;
    const CMultiTable& packages = *tls->GetPackageTable();
    for (int r = 0; r < packages.GetCount(); ++r) {
        // Package rows have no version or source file, so they print "-", with kind "0".
        PrintProgram(io.out, ++seq, packages.GetCell(r, "COMPANY"), packages.GetCell(r, "PRODUCT"), "-", "-",
                     packages.GetCell(r, "COUNT"), "0", "");
    }
    const CMultiTable& sw = *tls->GetSwTable();
    for (int r = 0; r < sw.GetCount(); ++r) {
        // Product rows are kind "1", and their remark is the category label built from the list
        // kind, the database id and the source file.
        PrintProgram(io.out, ++seq, sw.GetCell(r, "DISP_COMPANY"), sw.GetCell(r, "DISP_PRODUCT"),
                     sw.GetCell(r, "VERSION"), sw.GetCell(r, "ORIGINAL_FILE"), sw.GetCell(r, "COUNT"), "1",
                     CUtility::GetCategoryLabel(sw.GetCell(r, "GUBUN"), sw.GetCell(r, "DB_ID"),
                                                sw.GetCell(r, "ORIGINAL_FILE")));
    }
    // The registry programs (kind "2") and the hand-added programs (kind "3") share their columns,
    // so one loop prints both.
    const std::pair<const char*, const CMultiTable*> named[] = {{"2", tls->GetKeyTable()}, {"3", tls->GetAddTable()}};
    for (const auto& [kind, list] : named) {
        for (int r = 0; r < list->GetCount(); ++r) {
            PrintProgram(io.out, ++seq, list->GetCell(r, "COMPANY"), list->GetCell(r, "PRODUCT"),
                         list->GetCell(r, "VERSION"), list->GetCell(r, "ORIGINAL_FILE"), list->GetCell(r, "COUNT"),
                         kind, "");
        }
    }
    return kExitOk;
}

int ExportTls(const std::string& path, const std::string& outPath, CCliIo& io) {
    std::unique_ptr<CTlsFile> tls = LoadTls(path, "export", io);
    if (!tls) return kExitFailure;
    // A workbook name goes to the shared workbook export; any other name uses the file's own
    // export, whose error text is shown on failure.
    if (CWorkbookExport::IsWorkbookPath(outPath)) return ExportWorkbook(*tls, outPath, io);
    if (tls->ExportExcel(outPath)) return kExitOk;
    io.err << "veskar export: " << outPath << ": " << tls->GetErrorText() << "\n";
    return kExitFailure;
}
