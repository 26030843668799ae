// SPDX-License-Identifier: Apache-2.0
// "veskar refdata suggest": the registry programs of collections and IPT files that the reference data
// does not know yet, as draft checklist and filter rows.
#include <memory>
#include <string>
#include <vector>

#include "cli/CArgs.h"
#include "cli/CliCommand.h"
#include "collect/CRefdataDraft.h"
#include "collect/CTlsFile.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "scan/CIptFile.h"

int RefdataSuggest(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar refdata suggest FILE.tls|FILE.ipt... [-o PLAIN_DIR]\n\n"
        "Lists the registry programs (App Paths and installed-programs lists, \"#KEYLIST\" rows) of the\n"
        "collections and IPT files given that neither the home folder's checklist nor its filter knows\n"
        "yet: one line per company, product and major version, with the number of PCs it was found on,\n"
        "most PCs first, tab-separated:\n"
        "  PCS  DB_ID  COMPANY  PRODUCT  VERSION  ORIGINAL_FILE  EXE_FILE\n"
        "DB_ID is the next free checklist id, one per program.\n\n"
        "  -o PLAIN_DIR  also add the drafts to PLAIN_DIR/checklist.txt (a row per program: its DB_ID,\n"
        "                the names found, shown with the version, PRICE 0) and PLAIN_DIR/filter.txt (the\n"
        "                same programs as filter rows). Files already there are added to, and their rows\n"
        "                count as known; missing ones start from the plain text of the reference files in\n"
        "                use (package.txt too). Keep each program in the checklist (a product to count:\n"
        "                set its names and price) or in the filter (left out), delete the other row, raise\n"
        "                the #HEADER versions, then \"refdata pack\" or \"refdata publish\".\n";
    // -o takes a value; there are no flags.
    CArgs parsed(args, {"-o"}, {});
    if (parsed.WantsHelp()) {
        io.out << usage;
        return kExitOk;
    }
    if (!parsed.Ok() || parsed.Positional().empty()) {
        io.err << (parsed.Ok() ? std::string("veskar refdata suggest: give one or more FILE.tls or FILE.ipt")
                               : parsed.Error())
               << "\n\n"
               << usage;
        return kExitUsage;
    }
    // Every extension is checked before any file is loaded, so one wrong name fails with usage
    // before any work is done.
    for (const std::string& path : parsed.Positional()) {
        const std::string ext = AsciiLower(CUtility::GetExtension(path));
        // The test is case-blind: "PC1.TLS" passes.
        if (ext != ".tls" && ext != ".ipt") {
            io.err << "veskar refdata suggest: " << path << " is neither a .tls nor an .ipt file\n\n"
                   << usage;
            return kExitUsage;
        }
    }

    CVeskar5Doc doc;
    const CCheckListFile* checkList = doc.GetCheckList();
    // Only the checklist is required; filter and package are handed to SetReference as the
    // document returns them.
    if (!checkList) {
        io.err << "veskar refdata suggest: the home folder's checklist.dat cannot be used (veskar refdata "
                  "check)\n";
        return kExitFailure;
    }
    CRefdataDraft draft;
    draft.SetReference(checkList, doc.GetFilter(), doc.GetPackage());
    // ValueOr gives "" without -o, and an empty value counts the same.
    const std::string plainDir = parsed.ValueOr("-o", "");
    // With -o, rows already in the plain files count as known, so a rerun into the same folder
    // does not draft those programs again.
    if (!plainDir.empty()) {
        std::vector<std::string> checkLines, filterLines;
        CRefdataDraft::ReadPlainLines(plainDir + "/checklist.txt", checkLines);
        CRefdataDraft::ReadPlainLines(plainDir + "/filter.txt", filterLines);
        draft.AddPlainRows(checkLines, filterLines);
    }
    for (const std::string& path : parsed.Positional()) {
        const std::string ext = AsciiLower(CUtility::GetExtension(path));
        if (ext == ".tls") {
            auto tls = std::make_unique<CTlsFile>();
            // Any input that cannot be read ends the command with exit 1 before anything is
            // printed or written.
            if (!tls->Load(path)) {
                io.err << "veskar refdata suggest: " << path
                       << " cannot be read as a collection (TLS file)\n";
                return kExitFailure;
            }
            draft.AddTls(*tls);
            LeaveForExit(tls, io);
        } else {
            // An IPT file lives only for its AddIpt call, within this pass of the loop.
            CIptFile ipt;
            if (!ipt.Load(path)) {
                io.err << "veskar refdata suggest: " << path << " cannot be read as an IPT file\n";
                return kExitFailure;
            }
            draft.AddIpt(ipt);
        }
    }

    // Programs comes from everything added above; empty means every registry program found is
    // known already, and nothing is written even with -o.
    const std::vector<CRefdataDraft::SProgram> programs = draft.Programs();
    if (programs.empty()) {
        io.out << "Every registry program found is in the checklist or the filter already.\n";
        return kExitOk;
    }
    // The header columns match the usage text and the fields printed for each program below.
    io.out << "PCS\tDB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\n";
    for (const CRefdataDraft::SProgram& p : programs) {
        std::string originals;
        // The original file names are joined with ";": {"a.exe", "b.exe"} gives "a.exe;b.exe";
        // none gives an empty cell.
        for (const std::string& original : p.originalFiles)
            originals += (originals.empty() ? "" : ";") + original;
        io.out << p.pcs << "\t" << p.dbId << "\t" << p.company << "\t" << p.product << "\t" << p.version
               << "\t" << originals << "\t" << p.exeFile << "\n";
    }
    // Without -o the listing is the whole result.
    if (plainDir.empty()) return kExitOk;
    std::string error;
    // WriteFiles also gets the reference files in use, to start a plain file that is missing from
    // their text.
    if (!CRefdataDraft::WriteFiles(plainDir, programs, *checkList, doc.GetFilter(), doc.GetPackage(),
                                   error)) {
        io.err << "veskar refdata suggest: " << error << "\n";
        return kExitFailure;
    }
    // Reached only after WriteFiles succeeded; the count is of programs, not rows.
    io.out << "Drafts of " << programs.size() << " program(s) added to " << plainDir << "/checklist.txt and "
           << plainDir << "/filter.txt\n";
    return kExitOk;
}
