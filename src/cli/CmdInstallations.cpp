// SPDX-License-Identifier: Apache-2.0
// "veskar export RESULT.rst OUT.xlsx --installations": one row per installation of a result.
#include <memory>

#include "cli/CArgs.h"
#include "cli/CliCommand.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "report/CInstallationExport.h"
#include "report/CWorkbookExport.h"
#include "result/CRstFile.h"

// Writes the installations export, one workbook row per installation of a result. Exactly two
// words must name an .rst result and a workbook path; the whole result is loaded,
// CInstallationExport is built from it and written, and the row count is printed. The caller
// passes its own usage text, which every usage error repeats.
int ExportInstallations(const std::vector<std::string>& args, CCliIo& io, const char* usage);

int ExportInstallations(const std::vector<std::string>& args, CCliIo& io, const char* usage) {
    // The only known option is --installations, so any other option is a parse error.
    CArgs parsed(args, {}, {"--installations"});
    auto usageError = [&](const std::string& problem) {
        io.err << "veskar export: " << problem << "\n\n" << usage;
        return kExitUsage;
    };
    if (!parsed.Ok()) return usageError(parsed.Error());
    if (parsed.Positional().size() != 2) return usageError("give RESULT.rst and OUT.xlsx");
    const std::string& rstPath = parsed.Positional()[0];
    const std::string& outPath = parsed.Positional()[1];
    // The extension is lowered first, so ".RST" is accepted.
    if (AsciiLower(CUtility::GetExtension(rstPath)) != ".rst")
        return usageError("--installations takes a result (.rst)");
    if (!CWorkbookExport::IsWorkbookPath(outPath))
        return usageError("--installations writes a workbook: name it .xlsx");
    auto rst = std::make_unique<CRstFile>();
    // The full load is used here, unlike diff's load for reports.
    if (!rst->Load(rstPath)) {
        io.err << "veskar export: " << rstPath << ": " << CUtility::LoadText(CUtility::kIdsFileNotLoaded)
               << "\n";
        return kExitFailure;
    }
    std::string error;
    const CInstallationExport installations(*rst);
    if (!installations.Write(outPath, error)) {
        io.err << "veskar export: " << outPath << ": " << error << "\n";
        return kExitFailure;
    }
    // Prints the number of rows written, e.g. "installations 120".
    io.out << "installations " << installations.Rows().size() << "\n";
    // The result is left to the program's end when the program stops right after.
    LeaveForExit(rst, io);
    return kExitOk;
}
