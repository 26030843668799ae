// SPDX-License-Identifier: Apache-2.0
// "veskar diff": two results of one organisation compared, on the terminal and as a page, a PDF or a
// workbook.
#include <filesystem>
#include <memory>

#include "cli/CArgs.h"
#include "cli/CPdfPrinterModule.h"
#include "cli/CliCommand.h"
#include "core/CUtility.h"
#include "report/CComparisonPage.h"
#include "report/CReportWriter.h"
#include "result/CResultDiff.h"
#include "result/CRstFile.h"

// Implements the diff command: it loads two results for reports, compares them with CResultDiff,
// and prints the totals and the changed programs as tab-separated text. It then writes at most one
// extra output. --xlsx writes a workbook straight from the comparison; --out and --pdf both render
// the comparison page first, then save it to a folder as HTML or send it to a PDF printer. Each
// written path is printed on its own line after the table.
int CmdDiff(const std::vector<std::string>& args, CCliIo& io);

namespace {

const char* const kUsage =
    "usage: veskar diff OLD.rst NEW.rst [--out DIR | --xlsx OUT.xlsx | --pdf OUT.pdf]\n\n"
    "Compares two results of one organisation, an earlier (OLD) and a later audit (NEW), and prints\n"
    "their totals side by side with the change (PCs, programs, installed, genuine, copies, illegal-copy\n"
    "rate, unlicensed amount), then the programs added (추가), removed (삭제) and changed (변경), the\n"
    "largest change first, as a tab-separated table.\n\n"
    "Programs are the same in both when company, name, version and list kind (and the platform) are;\n"
    "PCs when group and computer name are.\n\n"
    "  --out DIR        also write the comparison page (결과 비교.html, CP949) into DIR, with the PCs\n"
    "                   added and removed and, per PC, the programs installed or removed since\n"
    "  --xlsx OUT.xlsx  also write it as a workbook: the totals, every program, the PCs, and one row\n"
    "                   per program installed on or removed from a PC\n"
    "  --pdf OUT.pdf    also print the page to PDF (A4 portrait)\n";

int Usage(CCliIo& io, const std::string& problem) {
    io.err << "veskar diff: " << problem << "\n\n" << kUsage;
    return kExitUsage;
}

// Prints the message and returns 1; LoadResult uses it only for the printing.
int Fail(CCliIo& io, const std::string& message) {
    io.err << "veskar diff: " << message << "\n";
    return kExitFailure;
}

// Only the last part of the path goes into the page: "/a/b/old.rst" gives "old.rst".
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void PrintSummary(const CResultDiff& diff, const std::string& oldPath, const std::string& newPath,
                  std::ostream& out) {
    const SResultTotals& a = diff.OldTotals();
    const SResultTotals& b = diff.NewTotals();
    out << "이전 결과 : " << oldPath << "\n이번 결과 : " << newPath << "\n\n항목\t이전\t이번\t증감\n";
    // The change is after minus before, formatted by CComparisonPage::Signed; all counts are
    // widened to long long first.
    auto row = [&](const char* label, long long before, long long after) {
        out << label << "\t" << before << "\t" << after << "\t" << CComparisonPage::Signed(after - before)
            << "\n";
    };
    row("PC 수량(대)", a.pcs, b.pcs);
    row("프로그램(종)", a.programs, b.programs);
    row("설치수량", a.installed, b.installed);
    row("정품수량", a.genuine, b.genuine);
    row("복제수량", a.copies, b.copies);
    row("불법복제율(%)", a.copyRate, b.copyRate);
    const double change = b.unlicensedAmount - a.unlicensedAmount;
    // The "+" is added only for a rise; a fall and no change are written by Money alone.
    out << "미보유 금액(원)\t" << CComparisonPage::Money(a.unlicensedAmount) << "\t"
        << CComparisonPage::Money(b.unlicensedAmount) << "\t" << (change > 0 ? "+" : "")
        << CComparisonPage::Money(change) << "\n\n";
    out << "PC : 추가 " << diff.AddedPcs().size() << "대, 삭제 " << diff.RemovedPcs().size()
        << "대, 설치 변동 " << diff.PcChanges().size() << "대\n";
    out << "프로그램 : 추가 " << diff.Count(CResultDiff::kAdded) << "종, 삭제 "
        << diff.Count(CResultDiff::kRemoved) << "종, 변경 " << diff.Count(CResultDiff::kChanged) << "종\n";
    // Without changed programs the table, header included, is left out.
    if (diff.ChangedCount() == 0) return;
    out << "\n변동\t저작권사\t프로그램명\t버전\t구분\t설치(이전)\t설치(이번)\t정품(이전)\t정품(이번)\t복제("
           "이전)\t복제(이번)\n";
    // Only the first ChangedCount() entries of Programs() are printed; that is where the changed
    // programs are kept.
    for (size_t i = 0; i < diff.ChangedCount(); ++i) {
        const CResultDiff::SProgram& p = diff.Programs()[i];
        out << CResultDiff::ChangeLabel(p.change) << "\t" << p.company << "\t" << p.Name() << "\t"
            << p.version << "\t" << p.status << "\t" << p.oldInstalled << "\t" << p.newInstalled << "\t"
            << p.oldGenuine << "\t" << p.newGenuine << "\t" << p.OldCopies() << "\t" << p.NewCopies() << "\n";
    }
}

std::unique_ptr<CRstFile> LoadResult(const std::string& path, CCliIo& io) {
    auto rst = std::make_unique<CRstFile>();
    // The comparison needs of the history only which program was found on which PC.
    if (rst->LoadForReports(path)) return rst;
    Fail(io, path + ": " + CUtility::LoadText(CUtility::kIdsFileNotLoaded));
    return nullptr;
}

}  // namespace

int CmdDiff(const std::vector<std::string>& args, CCliIo& io) {
    CArgs parsed(args, {"--out", "--xlsx", "--pdf"}, {});
    if (parsed.WantsHelp()) {
        io.out << kUsage;
        return kExitOk;
    }
    if (!parsed.Ok()) return Usage(io, parsed.Error());
    if (parsed.Positional().size() != 2) return Usage(io, "give OLD.rst and NEW.rst");
    // Each Has counts as 0 or 1, so giving any two of the options is a usage error.
    if (parsed.Has("--out") + parsed.Has("--xlsx") + parsed.Has("--pdf") > 1) {
        return Usage(io, "give one of --out, --xlsx and --pdf");
    }
    for (const char* option : {"--out", "--xlsx", "--pdf"}) {
        // An option given with an empty value is refused, so no write is tried with an empty name.
        if (parsed.Has(option) && parsed.ValueOr(option, "").empty())
            return Usage(io, std::string(option) + " needs a name");
    }
    const std::string& oldPath = parsed.Positional()[0];
    const std::string& newPath = parsed.Positional()[1];
    // The old result is loaded first; if it fails, the new one is never read.
    std::unique_ptr<CRstFile> older = LoadResult(oldPath, io);
    if (!older) return kExitFailure;
    std::unique_ptr<CRstFile> newer = LoadResult(newPath, io);
    if (!newer) return kExitFailure;
    CResultDiff diff;
    diff.Compare(*older, *newer);
    PrintSummary(diff, oldPath, newPath, io.out);

    // At most one option is set (checked above), so the branches never write two outputs.
    if (const auto xlsx = parsed.Value("--xlsx")) {
        std::string error;
        if (!CComparisonPage::WriteWorkbook(diff, *xlsx, error)) return Fail(io, *xlsx + ": " + error);
        io.out << *xlsx << "\n";
    } else if (parsed.Has("--out") || parsed.Has("--pdf")) {
        const std::string page = CComparisonPage::Page(diff, FileName(oldPath), FileName(newPath));
        if (const auto pdf = parsed.Value("--pdf")) {
            std::string error;
            const std::unique_ptr<IPdfPrinter> printer = MakePdfPrinter(error);
            if (!printer) return Fail(io, error);
            if (!printer->WritePdf(page, *pdf, error)) return Fail(io, "cannot write the PDF " + error);
            io.out << *pdf << "\n";
        } else {
            std::string folder = *parsed.Value("--out");
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            std::string error;
            const std::string path =
                CReportWriter::WriteHtml(folder, CComparisonPage::kFileName, page, error);
            // WriteHtml answers the written path, or an empty string with the reason in error.
            if (path.empty()) return Fail(io, error);
            io.out << path << "\n";
        }
    }
    // Flushed so that the stream state checked below includes every line written.
    io.out.flush();
    // When the program ends right after, the loaded results are left to that end instead of being
    // taken down.
    LeaveForExit(older, io);
    LeaveForExit(newer, io);
    // A failed write to standard output turns a finished comparison into exit status 1.
    return io.out ? kExitOk : kExitFailure;
}
