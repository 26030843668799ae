// SPDX-License-Identifier: Apache-2.0
// "veskar add" (a program added by hand to an IPT file, as the scan view's "목록추가" does), and
// "veskar show" and "veskar export", which hand each file to its kind: IPT here, TLS and RST to their
// commands.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/CArgs.h"
#include "cli/CJsonOutput.h"
#include "cli/CliCommand.h"
#include "core/CFileLock.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "platform/COfflineTarget.h"
#include "report/CWorkbookExport.h"
#include "scan/CIptFile.h"
#include "scan/CScanSession.h"

int CmdAdd(const std::vector<std::string>& args, CCliIo& io);
int CmdShow(const std::vector<std::string>& args, CCliIo& io);
int CmdExport(const std::vector<std::string>& args, CCliIo& io);
// Handlers for TLS and RST files, which CmdShow and CmdExport pick by extension just as they pick
// ShowIpt and ExportIpt here.
int ShowTls(const std::string& path, CCliIo& io, bool json);
int ExportTls(const std::string& path, const std::string& outPath, CCliIo& io);
int ShowRst(const std::string& path, CCliIo& io, bool json);
int ExportRst(const std::string& path, const std::string& outPath, CCliIo& io);
// Declared ahead because ExportIpt, inside the anonymous namespace above its definition, calls it
// for workbook paths.
int ExportWorkbook(CDataFile& file, const std::string& outPath, CCliIo& io);
// Gets the whole unparsed argument list and the export usage text, since CmdExport hands over as
// soon as --installations appears among the words.
int ExportInstallations(const std::vector<std::string>& args, CCliIo& io, const char* usage);

namespace {

// Each usage text is printed whole to standard output for --help, and after the problem line on
// standard error for a usage error.
const char* const kAddUsage =
    "usage: veskar add [--root DIR] IPT EXE\n"
    "\n"
    "Adds the program EXE by hand to the IPT file (its #ADDLIST), with the four values of its version\n"
    "information (the major version only), its file name and its folder, and writes it into the file.\n"
    "With --root DIR (the offline Windows system the IPT file was scanned from, as for veskar scan) the\n"
    "folder is stored as that system names it (C:\\...), like the scanned programs; EXE is then a path\n"
    "on this computer under DIR, or the program's Windows path (\"C:\\Program Files\\App\\app.exe\").\n"
    "A program listed already (the same four values, ignoring case) is not added again.\n"
    "Exit status: 0 added, 1 not added, 2 usage error.\n";

const char* const kShowUsage =
    "usage: veskar show [--json] FILE\n"
    "\n"
    "Prints an IPT, TLS or RST file (told apart by its extension) as readable tables in UTF-8:\n"
    "an IPT file as the scan view lists it, with its header and user information above.\n"
    "\n"
    "  --json   print the file as JSON instead: {\"file\", \"kind\", \"sections\"}, each section an array\n"
    "           of objects keyed by its columns; a result adds \"totals\" (see veskar(1))\n";

const char* const kExportUsage =
    "usage: veskar export FILE OUT\n"
    "       veskar export RESULT.rst OUT.xlsx --installations\n"
    "\n"
    "Writes the spreadsheet export of an IPT, TLS or RST file (told apart by its extension) to OUT.\n"
    "OUT ending in .xlsx (any letter case) gets an Excel workbook: one sheet, the header bold and frozen,\n"
    "whole numbers as numbers. OUT ending in .csv gets RFC 4180 comma-separated values in UTF-8 with a\n"
    "byte-order mark. Any other name gets the tab-separated text in CP949, as the desktop program's .xls\n"
    "and .txt export. In the text and CSV exports a cell starting with = + - or @ (not a number) gets a\n"
    "leading apostrophe, so that a spreadsheet shows it as text and never runs it as a formula.\n"
    "With --installations a result's workbook holds one row per installation instead of one per program:\n"
    "group, PC, user, company, program, version, executable, folder and list kind, under a bold, frozen\n"
    "header with an auto-filter, ready for a pivot table.\n"
    "Exit status: 0 written, 1 not written (OUT is then untouched), 2 usage error.\n";

// The kind comes from the extension alone, never from the content; kUnknown makes show and export
// end with a usage error.
enum class EKind { kIpt, kTls, kRst, kUnknown };

EKind KindOf(const std::string& path) {
    // Lowercasing first makes the test case-blind: "SCAN.IPT" gives kIpt, while "scan.txt" or a
    // name without an extension gives kUnknown.
    const std::string extension = AsciiLower(CUtility::GetExtension(path));
    if (extension == ".ipt") return EKind::kIpt;
    if (extension == ".tls") return EKind::kTls;
    if (extension == ".rst") return EKind::kRst;
    return EKind::kUnknown;
}

int Usage(CCliIo& io, const char* command, const char* usage, const std::string& problem) {
    // The problem, a blank line, then the full usage, all on standard error; answering kExitUsage
    // lets callers return Usage(...) directly.
    io.err << "veskar " << command << ": " << problem << "\n\n" << usage;
    return kExitUsage;
}

// FALSE for a wrong number of words or unknown options (the usage is printed); help is printed to out.
bool ParseFiles(const std::vector<std::string>& args, size_t count, const char* command, const char* usage,
                CCliIo& io, std::vector<std::string>& files, int& exitCode) {
    // exitCode is set on every FALSE path, kExitOk after help and kExitUsage otherwise, so callers
    // return it as it stands; help is tested before Ok, so a help request is answered even when
    // other words are wrong.
    CArgs parsed(args, {}, {});
    if (parsed.WantsHelp()) {
        io.out << usage;
        exitCode = kExitOk;
        return false;
    }
    if (!parsed.Ok()) {
        exitCode = Usage(io, command, usage, parsed.Error());
        return false;
    }
    if (parsed.Positional().size() != count) {
        // The message fits the two counts callers use: 1 asks for one file, 2 (export) for FILE
        // and OUT.
        exitCode = Usage(io, command, usage, count == 1 ? "give one file" : "give FILE and OUT");
        return false;
    }
    files = parsed.Positional();
    return true;
}

std::unique_ptr<CIptFile> LoadIpt(const std::string& path, const char* command, CCliIo& io) {
    auto ipt = std::make_unique<CIptFile>();
    // On failure the load message is printed here with the command and path, so callers only
    // return kExitFailure.
    if (ipt->Load(path)) return ipt;
    io.err << "veskar " << command << ": " << path << ": " << CUtility::LoadText(CUtility::kIdsFileNotLoaded)
           << "\n";
    return nullptr;
}

std::string Number(int seq) {
    char text[16];
    // Zero-padded to at least three digits: 7 gives "007", 1234 gives "1234"; 16 bytes hold any
    // int with its sign.
    std::snprintf(text, sizeof(text), "%03d", seq);
    return text;
}

// One line of the scan view's list: number, category, rights holder, program, version, source file,
// executable, path.
void PrintRow(std::ostream& out, int seq, const char* kind, const CMultiTable& table, int row, bool display) {
    // display switches only company and product to the DISP_ columns; the other cells are read the
    // same for every list.
    out << Number(seq) << "\t" << kind << "\t" << table.GetCell(row, display ? "DISP_COMPANY" : "COMPANY") << "\t"
        << table.GetCell(row, display ? "DISP_PRODUCT" : "PRODUCT") << "\t" << table.GetCell(row, "VERSION") << "\t"
        << table.GetCell(row, "ORIGINAL_FILE") << "\t" << table.GetCell(row, "EXE_FILE") << "\t"
        << table.GetCell(row, "PATH") << "\n";
}

int ShowIpt(const std::string& path, CCliIo& io, bool json) {
    std::unique_ptr<CIptFile> ipt = LoadIpt(path, "show", io);
    if (!ipt) return kExitFailure;
    // JSON leaves out the tables printed below; CJsonOutput writes the whole file under the kind
    // "ipt".
    if (json) {
        CJsonOutput::PrintFile(io.out, *ipt, "ipt");
        return kExitOk;
    }
    // Only row 0 of the header and user tables is printed.
    const CSingleTable& header = *ipt->GetHeaderTable();
    const CSingleTable& user = *ipt->GetUserTable();
    io.out << "점검시각\t" << header.GetCell(0, "StartTime") << "\n\n";
    io.out << "그룹명\tPC명\t사용자명\tPC기종\tOS명\tPC종류\n";
    io.out << user.GetCell(0, "GROUP_NAME") << "\t" << user.GetCell(0, "PC_NAME") << "\t"
           << user.GetCell(0, "USER_NAME") << "\t" << user.GetCell(0, "CPU_KINDS") << "\t"
           << user.GetCell(0, "OS_KINDS") << "\t" << CIptFile::PcKindLabel(user.GetCell(0, "PC_KINDS")) << "\n\n";
    io.out << "#SWLIST: " << ipt->GetSwTable()->GetCount() << ", #KEYLIST: " << ipt->GetKeyTable()->GetCount()
           << ", #ADDLIST: " << ipt->GetAddTable()->GetCount() << "\n\n";
    io.out << "순번\t구분\t저작권사\t프로그램명\t버전\t원본파일명\t실행파일명\t파일경로\n";
    // seq runs on across the three lists, so with 2 software rows and 1 key row the key row is
    // numbered 003.
    int seq = 0;
    // The labels 1, 2 and 3 in the category column mark rows of #SWLIST, #KEYLIST and #ADDLIST,
    // matching the counts line above.
    const std::pair<const char*, const CMultiTable*> lists[] = {
        {"1", ipt->GetSwTable()}, {"2", ipt->GetKeyTable()}, {"3", ipt->GetAddTable()}};
    for (const auto& [kind, table] : lists) {
        // Only the first list, the software table, is printed with display names; key and added
        // rows show the raw COMPANY and PRODUCT.
        for (int r = 0; r < table->GetCount(); ++r) PrintRow(io.out, ++seq, kind, *table, r, table == lists[0].second);
    }
    return kExitOk;
}

int ExportIpt(const std::string& path, const std::string& outPath, CCliIo& io) {
    std::unique_ptr<CIptFile> ipt = LoadIpt(path, "export", io);
    if (!ipt) return kExitFailure;
    // Workbook names go to CWorkbookExport; every other OUT goes to the file's own ExportText,
    // whose error text is printed on failure.
    if (CWorkbookExport::IsWorkbookPath(outPath)) return ExportWorkbook(*ipt, outPath, io);
    if (ipt->ExportText(outPath)) return kExitOk;
    io.err << "veskar export: " << outPath << ": " << ipt->GetErrorText() << "\n";
    return kExitFailure;
}

} // namespace

int CmdAdd(const std::vector<std::string>& args, CCliIo& io) {
    // --root takes a value; add has no flags.
    CArgs parsed(args, {"--root"}, {});
    if (parsed.WantsHelp()) {
        io.out << kAddUsage;
        return kExitOk;
    }
    if (!parsed.Ok()) return Usage(io, "add", kAddUsage, parsed.Error());
    // Arguments and files are all checked before the lock is taken, so a usage or path error never
    // locks or loads the IPT file.
    if (parsed.Positional().size() != 2) return Usage(io, "add", kAddUsage, "give IPT and EXE");
    std::vector<std::string> files = parsed.Positional();
    // Only the extension is checked here; the content is read later, under the lock.
    if (KindOf(files[0]) != EKind::kIpt) return Usage(io, "add", kAddUsage, files[0] + " is not an .ipt file");
    // Without --root target stays null and AddProgram receives nullptr.
    std::unique_ptr<COfflineTarget> target;
    if (const auto root = parsed.Value("--root")) {
        std::string error;
        target = COfflineTarget::Open(*root, error);
        if (!target) {
            io.err << "veskar add: " << error << "\n";
            return kExitFailure;
        }
        // A Windows path names the program as the target's own programs and registry do.
        if (std::string host; target->HostPath(files[1], host)) files[1] = host;
        // When HostPath mapped a Windows path, files[1] now names the host file under the root;
        // otherwise it is tested as given.
        if (!CUtility::IsFile(files[1])) {
            // The message shows the path as typed, since files[1] may have been rewritten above.
            io.err << "veskar add: " << parsed.Positional()[1] << ": no such file on " << target->Describe() << "\n";
            return kExitFailure;
        }
        // realpath resolves links and ".." so the test below sees where the file really lies; if
        // it fails the path is used unresolved.
        char resolved[PATH_MAX];
        const std::string host = realpath(files[1].c_str(), resolved) ? resolved : files[1];
        // StoredPath handing back its input unchanged is taken to mean the file is not under the
        // root.
        if (target->StoredPath(host) == host) {
            io.err << "veskar add: " << files[1] << " is not on the system under " << *root << "\n";
            return kExitFailure;
        }
    }
    // Without --root this is the only existence check; with it, the file was already found above.
    if (!CUtility::IsFile(files[1])) {
        io.err << "veskar add: " << files[1] << ": no such file\n";
        return kExitFailure;
    }
    // Held from the load to the save: two programs added at once are both kept.
    CFileLock lock;
    // A busy lock stops here with a message naming the IPT file, before anything is loaded.
    if (lock.Lock(files[0]) == CFileLock::kBusy) {
        io.err << "veskar add: " << CFileLock::BusyMessage(files[0]) << "\n";
        return kExitFailure;
    }
    std::unique_ptr<CIptFile> ipt = LoadIpt(files[0], "add", io);
    if (!ipt) return kExitFailure;
    // The result picks the output: the new row, the number of an existing entry, a refused row, or
    // the session's message.
    const CScanSession::SAddResult added = CScanSession::AddProgram(*ipt, files[1], target.get());
    switch (added.result) {
    case CScanSession::kAdded: {
        const CMultiTable& list = *ipt->GetAddTable();
        // The added row is read as the last row of #ADDLIST and printed with kind 3 and raw names;
        // listIndex 4 prints as 005.
        PrintRow(io.out, added.listIndex + 1, "3", list, list.GetCount() - 1, false);
        return kExitOk;
    }
    case CScanSession::kAlreadyListed:
        // An existing entry is reported on standard error with its number, listIndex 4 as (005),
        // and counts as not added: exit 1.
        io.err << CScanSession::Message(added.result) << " (" << Number(added.listIndex + 1) << ")\n";
        return kExitFailure;
    case CScanSession::kRowRefused:
        io.err << "veskar add: " << files[1] << ": the row was refused (see the activity log)\n";
        return kExitFailure;
    default:
        // Any other result prints only the session's message for it.
        io.err << CScanSession::Message(added.result) << "\n";
        return kExitFailure;
    }
}

int CmdShow(const std::vector<std::string>& args, CCliIo& io) {
    CArgs parsed(args, {}, {"--json"});
    if (parsed.WantsHelp()) {
        io.out << kShowUsage;
        return kExitOk;
    }
    if (!parsed.Ok()) return Usage(io, "show", kShowUsage, parsed.Error());
    if (parsed.Positional().size() != 1) return Usage(io, "show", kShowUsage, "give one file");
    const std::vector<std::string>& files = parsed.Positional();
    // --json is a flag, passed on to the handler of whichever kind the extension picks.
    const bool json = parsed.Has("--json");
    switch (KindOf(files[0])) {
    case EKind::kIpt: return ShowIpt(files[0], io, json);
    case EKind::kTls: return ShowTls(files[0], io, json);
    case EKind::kRst: return ShowRst(files[0], io, json);
    case EKind::kUnknown: break;
    }
    // Reached only for kUnknown; every known kind has returned above.
    return Usage(io, "show", kShowUsage, files[0] + ": not an .ipt, .tls or .rst file");
}

int ExportWorkbook(CDataFile& file, const std::string& outPath, CCliIo& io) {
    std::string error;
    // Taking CDataFile lets any loaded file kind be written; on failure OUT and CWorkbookExport's
    // reason are printed.
    if (CWorkbookExport::Write(file, outPath, error)) return kExitOk;
    io.err << "veskar export: " << outPath << ": " << error << "\n";
    return kExitFailure;
}

int CmdExport(const std::vector<std::string>& args, CCliIo& io) {
    // The test looks at every word, so --installations in any position sends the whole list,
    // unparsed, to ExportInstallations with its own checks.
    if (std::find(args.begin(), args.end(), "--installations") != args.end()) {
        return ExportInstallations(args, io, kExportUsage);
    }
    std::vector<std::string> files;
    int code = kExitOk;
    // ParseFiles prints help or a usage error itself and leaves the exit code in code.
    if (!ParseFiles(args, 2, "export", kExportUsage, io, files, code)) return code;
    switch (KindOf(files[0])) {
    case EKind::kIpt: return ExportIpt(files[0], files[1], io);
    case EKind::kTls: return ExportTls(files[0], files[1], io);
    case EKind::kRst: return ExportRst(files[0], files[1], io);
    case EKind::kUnknown: break;
    }
    return Usage(io, "export", kExportUsage, files[0] + ": not an .ipt, .tls or .rst file");
}
