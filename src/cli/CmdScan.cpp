// SPDX-License-Identifier: Apache-2.0
// "veskar scan": audits this computer or an offline Windows system as the scan view's start button does
// (user information, the scan, the user row, vendor order, saving into CheckOut/IPT).
#include "cli/CmdScan.h"

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "app/CSetting.h"
#include "cli/CArgs.h"
#include "core/CKeepLogLines.h"
#include "cli/CliCommand.h"
#include "cli/ImageOption.h"
#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "platform/CImageTarget.h"
#include "platform/CLiveTarget.h"
#include "platform/COfflineTarget.h"
#include "scan/CIptFile.h"
#include "scan/CScanSession.h"
#include "scan/CSearchThread.h"
#include "scan/CUserInfo.h"
#include "scan/IFilterSource.h"
#include "scan/ISearchObserver.h"

int CmdScan(const std::vector<std::string>& args, CCliIo& io);

namespace {

const char* const kUsage =
    "usage: veskar scan [--root DIR | --image FILE [--partition N]] --group NAME\n"
    "                   --pc-kind brand|assembled [--name FILE] [--detail] [--installed] [--force]\n"
    "\n"
    "Finds the checklist products installed on this computer's local fixed drives, or on an offline\n"
    "Windows system, and the other programs its registry lists under App Paths; writes the IPT file\n"
    "CheckOut/IPT/NAME_FILE.ipt under the home folder.\n"
    "\n"
    "  --root DIR      scan the Windows system whose system drive (C:) is DIR: a mounted Windows volume,\n"
    "                  a disk image mounted read-only, or a Wine prefix's drive_c\n"
    "  --image FILE    scan the Windows system in a disk image as it is, without mounting it: raw (dd,\n"
    "                  also split), E01, VHD or VMDK, with NTFS, FAT or exFAT. The partition that holds\n"
    "                  Windows is drive C:, the other partitions D:, E:, ... in partition order\n"
    "  --partition N   the partition that holds Windows, numbered as \"veskar sysinfo --image\" lists\n"
    "                  them (default: found by its registry)\n"
    "  --group NAME    company or group name (회사(그룹)명)\n"
    "  --pc-kind KIND  brand (브랜드 PC) or assembled (조립 PC)\n"
    "  --name FILE     result file name (default: computer name + \"_\" + today's date)\n"
    "  --detail        detailed search: read the version information of every executable, not only of\n"
    "                  the file names the checklist lists (default: the DetailSearch setting)\n"
    "  --installed     also read the registry's installed-programs lists (the Uninstall keys Apps &\n"
    "                  Features shows: machine-wide, 32-bit, and every profile's NTUSER.DAT or a Wine\n"
    "                  prefix's user.reg); programs not known yet are listed with the App Paths programs\n"
    "                  (default: the InstalledSearch setting). This computer, when it is Linux, has none\n"
    "  --force         replace an IPT file of the same name\n"
    "\n"
    "Prints the path of the IPT file and a summary; progress goes to standard error on a terminal.\n"
    "Ctrl-C stops the scan without writing a file. Exit status: 0 written, 1 not written (no checklist,\n"
    "a name refused, the file exists, stopped, the file cannot be saved), 2 usage error.\n";

std::function<void(const std::string&)>& FolderHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Ctrl-C: the handler only clears the running scan's atomic flag, which the walk polls at every entry.
std::atomic<CSearchThread*> g_pRunningScan{nullptr};
std::atomic<bool> g_bInterrupted{false};

extern "C" void OnInterrupt(int) {
    g_bInterrupted.store(true);
    if (CSearchThread* scan = g_pRunningScan.load()) scan->Stop();
}

// Catches SIGINT and SIGTERM while a scan runs; the previous handlers come back afterwards.
class CInterruptScope {
public:
    // Clears the flag first so a signal from an earlier run does not count, and stores the scan
    // pointer before installing the handlers, so a signal that arrives right after installation
    // can already reach Stop. sa_flags stays zero.
    explicit CInterruptScope(CSearchThread& scan) {
        g_bInterrupted.store(false);
        g_pRunningScan.store(&scan);
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
    }
    // The previous handlers go back before the pointer is cleared; the scan object lives in
    // CmdScan's outer block, so the handler can no longer reach it once this scope ends.
    ~CInterruptScope() {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
        g_pRunningScan.store(nullptr);
    }
    // Copying is deleted because a copy's destructor would restore the handlers a second time and
    // clear the running-scan pointer early.
    CInterruptScope(const CInterruptScope&) = delete;
    CInterruptScope& operator=(const CInterruptScope&) = delete;

private:
    // Handlers that were in place before construction; the destructor reinstalls them.
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

// The progress dialog's texts and bar as one line on a terminal, redrawn at most ten times a second.
class CCliScanObserver : public ISearchObserver {
public:
    // total is the scan's step count, or 0 when standard error is not a terminal; with 0 the bar
    // stays empty and shows 0%.
    CCliScanObserver(CCliIo& io, int total) : m_io(io), m_total(total) {}

    // The folder hook receives every folder text, even when nothing is drawn because standard
    // error is not a terminal.
    void OnFolder(const std::string& text) override {
        if (const auto& hook = FolderHook()) hook(text);
        m_folder = text;
        Draw(false);
    }
    void OnFile(const std::string& text) override {
        m_file = text;
        Draw(false);
    }
    // Only counts; the next folder or file redraw shows the new step total.
    void OnStep() override { ++m_steps; }
    // When nothing was ever drawn, nothing is printed, not even the newline. Otherwise a forced
    // last draw and a newline leave the cursor on a fresh line.
    void OnEnd(int) override {
        if (!m_bDrawn) return;
        Draw(true);
        m_io.err << "\n" << std::flush;
    }

private:
    // Example: m_total 200 and m_steps 50 give done = 50*30/200 = 7 filled cells and percent = 25.
    // The min clamps extra steps, so done never passes kWidth and the dot count never goes
    // negative.
    void Draw(bool force) {
        if (!m_io.errIsTerminal) return;
        const auto now = std::chrono::steady_clock::now();
        // The first draw and a forced draw skip the 100 ms limit; any other draw within 100 ms of
        // the last one is dropped.
        if (!force && m_bDrawn && now - m_lastDraw < std::chrono::milliseconds(100)) return;
        m_lastDraw = now;
        m_bDrawn = true;
        constexpr int kWidth = 30;
        const int done = m_total > 0 ? std::min(m_steps, m_total) * kWidth / m_total : 0;
        const int percent = m_total > 0 ? std::min(m_steps, m_total) * 100 / m_total : 0;
        std::string line = "[" + std::string(done, '#') + std::string(kWidth - done, '.') + "] " +
                           std::to_string(percent) + "% " + m_folder + " " + m_file;
        // The carriage return and erase-line sequence overwrite the previous line in place, so a
        // shorter new line leaves no old characters behind.
        m_io.err << "\r\033[K" << Clip(line, 120) << std::flush;
    }
    // At most max bytes, never cutting a UTF-8 character.
    static std::string Clip(const std::string& text, size_t max) {
        // Since text is longer than max here, text[max] exists. If it is a UTF-8 continuation byte
        // (10xxxxxx), cut steps back to that character's lead byte, and substr keeps only the
        // bytes before it.
        if (text.size() <= max) return text;
        size_t cut = max;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        return text.substr(0, cut);
    }

    CCliIo& m_io;
    int m_total;
    // Counts OnStep calls; it can pass m_total, which Draw clamps.
    int m_steps = 0;
    std::string m_folder, m_file;
    // Stays false when standard error is not a terminal; OnEnd then skips the final draw and
    // newline.
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_lastDraw;
};

// The document lends its filter file for the registry phase and deletes it afterwards.
class CDocFilterSource : public IFilterSource {
public:
    // Holds only a reference. In CmdScan the document is declared before this object, so it
    // outlives it.
    explicit CDocFilterSource(CVeskar5Doc& doc) : m_doc(doc) {}
    const CFilterFile* GetFilter() override { return m_doc.GetFilter(); }
    void ReleaseFilter() override { m_doc.ReleaseFilter(); }

private:
    CVeskar5Doc& m_doc;
};

// Prints the problem, then the full usage text, to standard error; the result is the usage-error
// exit status.
int Usage(CCliIo& io, const std::string& problem) {
    io.err << "veskar scan: " << problem << "\n\n" << kUsage;
    return kExitUsage;
}

// Any entry that stat finds counts as existing, including a directory.
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

// Replaces the hook; an empty function turns it off, because OnFolder calls it only when it is
// set.
void SetScanFolderHook(std::function<void(const std::string&)> hook) { FolderHook() = std::move(hook); }

int CmdScan(const std::vector<std::string>& args, CCliIo& io) {
    // The first list holds options that take a value, the second plain flags.
    CArgs parsed(args, {"--root", "--image", "--partition", "--group", "--pc-kind", "--name"}, {"--detail", "--installed", "--force"});
    // Help is checked before Ok, so a help request wins even when other arguments are wrong.
    if (parsed.WantsHelp()) {
        io.out << kUsage;
        return kExitOk;
    }
    if (!parsed.Ok()) return Usage(io, parsed.Error());
    if (!parsed.Positional().empty()) return Usage(io, "unexpected argument \"" + parsed.Positional()[0] + "\"");
    // Stays -1 when --pc-kind is absent; info.Check below judges the value.
    int pcKind = -1;
    if (const auto kind = parsed.Value("--pc-kind")) {
        if (*kind == "brand") pcKind = CUserInfo::kBrandPc;
        else if (*kind == "assembled") pcKind = CUserInfo::kAssembledPc;
        else return Usage(io, "--pc-kind is brand or assembled");
    }

    int partition = 0;
    // Besides returning a problem text, this fills partition from --partition.
    if (const std::string problem = ImageOptionProblem(parsed, partition); !problem.empty()) return Usage(io, problem);

    // --image is chosen first, then --root, and otherwise this computer itself.
    std::unique_ptr<IScanTarget> target;
    if (const auto image = parsed.Value("--image")) {
        std::string error;
        // When the image cannot be opened, target stays null and OpenImage's error text is printed
        // below.
        std::unique_ptr<CDiskImage> disk = CDiskImage::OpenImage(*image, error);
        if (disk) {
            PrintImageProblems(*disk, "scan", io.err); // also why a Windows partition may be missing
            target = CImageTarget::FromImage(std::move(disk), partition, error);
        }
        if (!target) {
            io.err << "veskar scan: " << error << "\n";
            return kExitFailure;
        }
    } else if (const auto root = parsed.Value("--root")) {
        std::string error;
        target = COfflineTarget::Open(*root, error);
        if (!target) {
            io.err << "veskar scan: " << error << "\n";
            return kExitFailure;
        }
    } else {
        target = std::make_unique<CLiveTarget>();
    }

    CVeskar5Doc doc;
    std::vector<std::string> why;
    const CCheckListFile* checkList = nullptr;
    {
        // Collects the log lines written while the checklist loads; they are shown only when a
        // checklist file exists but no checklist came back.
        CKeepLogLines keep;
        checkList = doc.GetCheckList();
        why = keep.Lines();
    }
    if (!checkList) {
        io.err << CScanSession::kNoCheckList << "\n";
        // A checklist that is there but cannot be used (damaged, or without products) says why.
        if (CUtility::IsFile(TheUtility().GetProgramFolder() + CVeskar5Doc::kCheckListName)) {
            for (const std::string& line : why) io.err << "  " << line << "\n";
        }
        io.err << kUpdateHint << "\n";
        return kExitFailure;
    }

    CUserInfo info;
    info.m_strOsName = target->OsName();
    info.m_strCpuName = target->CpuName();
    info.m_strComputerName = target->ComputerName();
    info.m_strUserName = target->UserName();
    info.m_strGroupName = parsed.ValueOr("--group", "");
    info.m_nPcKind = pcKind;
    // An explicit --name replaces the default computer-name-and-date name.
    info.m_strFileName = parsed.ValueOr("--name", info.DefaultFileName());
    // Any field other than kNone stops the command before scanning, with that check's message.
    if (const CUserInfo::SCheck check = info.Check(); check.field != CUserInfo::kNone) {
        io.err << check.message << "\n";
        return kExitFailure;
    }
    // Answers early, before a long scan, when the result file already exists and --force is
    // absent.
    if (FileExists(info.IptPath()) && !parsed.Has("--force")) {
        io.err << info.ReplaceQuestion() << "\n(--force 로 바꿉니다)\n";
        return kExitFailure;
    }

    CIptFile ipt;
    // Checked above for a quick answer; a scan of the same name that saves meanwhile is refused here.
    ipt.SetCreateOnly(!parsed.Has("--force"));
    CScanSession::AddHeaderRow(ipt);
    // The command-line flag can only turn detailed search on; a nonzero DetailSearch setting turns
    // it on as well.
    const bool detail = parsed.Has("--detail") || CSetting::DetailSearch() != 0;
    CDocFilterSource filters(doc);
    CSearchThread scan(*target, ipt, *checkList, doc.GetEdition(), &filters, detail);
    scan.SetOsPrices(doc.GetOsPrice());
    const bool installed = parsed.Has("--installed") || CSetting::InstalledSearch() != 0;
    scan.SetInstalledSearch(installed);
    // Only a warning; the scan still runs and simply finds no installed-programs lists.
    if (installed && !target->Registry() && target->UserHives().empty()) {
        io.err << "veskar scan: " << target->Describe()
               << " has no Windows registry: there are no installed-programs lists to read\n";
    }
    // Steps are counted only for a terminal, the only case in which the bar is drawn.
    CCliScanObserver observer(io, io.errIsTerminal ? scan.CountSteps() : 0);
    scan.SetObserver(&observer);
    int result;
    // Created before Start, so it gathers the log lines the scan writes until Take below.
    CKeepLogLines logLines;
    {
        // The scope closes before saving, so during the save a signal goes to the previous
        // handlers again.
        CInterruptScope interrupt(scan);
        scan.Start();
        result = scan.Wait();
        // A Ctrl-C that came as the scan ended still means "do not save".
        if (g_bInterrupted.load()) result = CSearchThread::kStopped;
    }
    // A user's registry that could not be read left that user's programs out: worth saying here.
    const std::string hiveFail = "INSTALLED LIST HIVE FAIL : ";
    // rfind with position 0 tests whether the line starts with the prefix.
    for (const std::string& line : logLines.Take()) {
        if (line.rfind(hiveFail, 0) == 0) io.err << "veskar scan: left out: " << line.substr(hiveFail.size()) << "\n";
    }
    // Any result other than kCompleted, kStopped included, ends the command without writing a
    // file.
    if (result != CSearchThread::kCompleted) {
        io.err << CScanSession::kScanStopped << "\n";
        return kExitFailure;
    }
    if (!CScanSession::Complete(ipt, info)) {
        // With create-only set, a file of the same name that appeared after the early check makes
        // the save fail; that case gets the replace question rather than a save error.
        if (ipt.TargetExisted()) {
            io.err << info.ReplaceQuestion() << "\n(--force 로 바꿉니다)\n";
            return kExitFailure;
        }
        io.err << CScanSession::kSaveFailed << ": " << info.IptPath() << "\n";
        return kExitFailure;
    }
    io.out << ipt.GetPath() << "\n";
    // Row 0 is printed as the OS, so the product count leaves that row out.
    io.out << "OS: " << ipt.GetSwTable()->GetCell(0, "DISP_PRODUCT")
           << ", products: " << ipt.GetSwTable()->GetCount() - 1
           << ", registry programs: " << ipt.GetKeyTable()->GetCount() << "\n";
    if (installed) {
        io.out << "installed-programs lists: " << scan.GetStats().installed << " entries shown, "
               << scan.GetStats().userHives << " user registries read\n";
    }
    return kExitOk;
}
