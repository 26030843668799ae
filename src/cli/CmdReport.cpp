// SPDX-License-Identifier: Apache-2.0
#include <pthread.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <vector>

#include "cli/CArgs.h"
#include "cli/CPdfPrinterModule.h"
#include "cli/CStopCleanup.h"
#include "cli/CliCommand.h"
#include "core/CSafeFile.h"
#include "core/CUtility.h"
#include "report/CReportWriter.h"
#include "result/CRstFile.h"

namespace {

// Printed on the output stream for --help, and on the error stream after any usage problem, where
// it follows the problem line.
const char* const kUsage =
    "usage: veskar report RST [--kind sheet|sheet-prices|by-program|by-pc|by-group|all] [--out DIR | --pdf OUT]\n\n"
    "Writes HTML report pages of the result file RST into DIR (default: CheckOut/RST under the home\n"
    "folder) and prints their paths, one per line. The pages are CP949 (charset euc-kr), each under its\n"
    "fixed name, and replace the pages written before in that folder: give each result its own --out DIR\n"
    "to keep the reports of several results.\n\n"
    "With --pdf the pages are printed to PDF instead (A4 portrait, as the print dialog prints them):\n"
    "one kind into the file OUT, all kinds into the folder OUT (made when missing), one PDF per page\n"
    "named after it. A PDF replaces its file only when complete.\n\n"
    "  --kind sheet         the result sheet (SW 점검결과 확인표)\n"
    "  --kind sheet-prices  the result sheet with consumer prices\n"
    "  --kind by-program    usage by program (SW별 사용현황)\n"
    "  --kind by-pc         usage by PC (PC별 사용현황)\n"
    "  --kind by-group      usage by group, each group's PCs and programs (부서별 사용현황)\n"
    "  --kind all           all five (the default)\n"
    "  --out DIR            the folder for the pages, made when missing\n";

// The failure message the print dialog shows when a page could not be made.
const char* const kPageFailed = "인쇄 페이지 생성에 실패하였습니다.";

// Answers false for an unknown name and leaves kinds untouched; "all" is checked before the table
// lookup, so it never has to be a table key. For example, "by-pc" gives the one-element list
// {UsageByPc}.
bool KindsFromName(const std::string& name, std::vector<EReportKind>& kinds) {
    static const std::map<std::string, EReportKind> byName = {
        {"sheet", EReportKind::ResultSheet},
        {"sheet-prices", EReportKind::ResultSheetWithPrices},
        {"by-program", EReportKind::UsageBySw},
        {"by-pc", EReportKind::UsageByPc},
        {"by-group", EReportKind::UsageByGroup},
    };
    if (name == "all") {
        kinds = CReportWriter::AllKinds();
        return true;
    }
    auto it = byName.find(name);
    if (it == byName.end()) return false;
    kinds = {it->second};
    return true;
}

// Replaces whatever follows the last dot of the page's file name with ".pdf", so a page named
// "report.htm" gives "report.pdf". A name without a dot makes rfind answer npos, so substr keeps
// the whole name and ".pdf" is appended.
std::string PdfName(EReportKind kind) {
    std::string name = CReportWriter::FileName(kind);
    return name.substr(0, name.rfind('.')) + ".pdf";
}

// One PDF, through a temporary file beside path that takes its place when complete. A stop removes the
// temporary file; one left by a kill is removed by the next PDF of the same name.
bool WritePdf(IPdfPrinter& printer, const std::string& page, const std::string& path, std::string& error) {
    CSafeFile file;
    CStopCleanup cleanup;
    // A stop between making the temporary file and naming it to the cleanup would leave it behind: stops
    // wait until both are done.
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Only this thread's mask changes. The previous mask is restored before the open failure is
    // reported, so stops during the printing itself reach the cleanup as usual.
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    const bool opened = file.Open(path);
    if (opened) cleanup.Set(file.TempPath());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!opened) {
        error = file.Error();
        return false;
    }
    // A print failure returns the error the printer filled in without calling Commit, so the file
    // at path keeps what it held before.
    if (!printer.WritePdf(page, file.TempPath(), error)) return false;
    if (file.Commit()) return true;
    error = file.Error();
    return false;
}

// Prints the pages to PDF without writing their HTML files; the pages come from the result in memory.
int WritePdfs(CRstFile& rst, const std::vector<EReportKind>& kinds, bool intoFolder, const std::string& out,
              CCliIo& io) {
    // The folder is made only when every kind is printed. Success is judged by is_directory rather
    // than by the error code, so a folder that already exists passes. The error text is appended
    // only when create_directories set one.
    if (intoFolder) {
        std::error_code error;
        std::filesystem::create_directories(out, error);
        if (!std::filesystem::is_directory(out)) {
            io.err << "veskar report: cannot make the folder " << out
                   << (error ? ": " + error.message() : std::string()) << "\n";
            return kExitFailure;
        }
    }
    std::string loadError;
    // The printer is made once, before any page is built, so a printer that cannot be loaded fails
    // the command before any PDF is written.
    const std::unique_ptr<IPdfPrinter> printer = MakePdfPrinter(loadError);
    if (!printer) {
        io.err << "veskar report: " << loadError << "\n";
        return kExitFailure;
    }
    CReportWriter writer(rst);
    // Kinds are printed in list order, and the first failure ends the command. PDFs written before
    // it stay in place, and their paths have already been printed.
    for (EReportKind each : kinds) {
        const std::string page = writer.Page(each);
        if (page.empty()) {
            io.err << "veskar report: " << kPageFailed << " " << writer.GetLastError() << "\n";
            return kExitFailure;
        }
        // With a single kind, out is the PDF file itself. With all kinds and out "pdfs", a page
        // named "a.htm" goes to "pdfs/a.pdf".
        const std::string path = intoFolder ? out + "/" + PdfName(each) : out;
        std::string error;
        if (!WritePdf(*printer, page, path, error)) {
            io.err << "veskar report: cannot write the PDF " << path << ": " << error << "\n";
            return kExitFailure;
        }
        io.out << path << "\n";
    }
    io.out.flush();
    // The exit code follows the stream state after the flush, so a failed write of the path list
    // also fails the command.
    return io.out ? kExitOk : kExitFailure;
}

int Usage(CCliIo& io, const std::string& problem) {
    io.err << "veskar report: " << problem << "\n\n" << kUsage;
    return kExitUsage;
}

} // namespace

// Help is checked before parse errors, so --help works alongside bad options. The kind is checked
// before the result file is loaded, so usage mistakes never cost a load.
int CmdReport(const std::vector<std::string>& args, CCliIo& io) {
    CArgs parsed(args, {"--kind", "--pdf", "--out"}, {});
    if (parsed.WantsHelp()) {
        io.out << kUsage;
        return kExitOk;
    }
    if (!parsed.Ok()) return Usage(io, parsed.Error());
    if (parsed.Positional().size() != 1) return Usage(io, "give one RST file");
    std::vector<EReportKind> kinds;
    const std::string kind = parsed.ValueOr("--kind", "all");
    if (!KindsFromName(kind, kinds)) return Usage(io, "unknown kind \"" + kind + "\"");

    const std::string& rstPath = parsed.Positional()[0];
    auto rstFile = std::make_unique<CRstFile>();
    CRstFile& rst = *rstFile;
    if (!rst.LoadForReports(rstPath)) {
        io.err << "veskar report: " << rstPath << ": " << CUtility::LoadText(CUtility::kIdsFileNotLoaded) << "\n";
        return kExitFailure;
    }
    // When --pdf is given the command returns here and --out is never read.
    if (const auto pdf = parsed.Value("--pdf")) {
        if (pdf->empty()) return Usage(io, "--pdf needs a file or folder name");
        // All the pages go into a folder, named as "--out" names one: without a final slash.
        std::string target = *pdf;
        while (kind == "all" && target.size() > 1 && target.back() == '/') target.pop_back();
        // Trailing slashes are trimmed only for a folder target: "out///" becomes "out", and "/"
        // stays "/" because of the size check. A single kind keeps the name as given.
        return WritePdfs(rst, kinds, kind == "all", target, io);
    }
    std::string folder = parsed.ValueOr("--out", "");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // After trimming, "--out ///" becomes "/" and is accepted; only an empty value is refused.
    if (parsed.Has("--out") && folder.empty()) return Usage(io, "--out needs a folder");
    // An empty folder lets the writer choose its default folder.
    CReportWriter writer = folder.empty() ? CReportWriter(rst) : CReportWriter(rst, folder);
    // Pages of a command are read, if at all, long after it ends.
    writer.BypassCache();
    for (EReportKind each : kinds) {
        const std::string path = writer.Write(each);
        if (path.empty()) {
            const std::string& reason = writer.GetLastError();
            io.err << "veskar report: " << kPageFailed << " "
                   << (reason.empty() ? "(cannot make the folder " + writer.GetFolder() + ")" : reason) << "\n";
            return kExitFailure;
        }
        io.out << path << "\n";
    }
    io.out.flush();
    LeaveForExit(rstFile, io);
    return io.out ? kExitOk : kExitFailure;
}
