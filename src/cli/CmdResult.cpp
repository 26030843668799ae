// SPDX-License-Identifier: Apache-2.0
// "veskar result ...": making a result from a collection and editing it as the result view does. Every
// editing subcommand loads the file, applies one change, checks the company names as the save button
// does, saves the file over itself (safely) and loads it again, which drops what was deleted and
// numbers the programs afresh.
#include <cstdio>
#include <memory>
#include <sstream>

#include "app/CWorkFolders.h"
#include "cli/CArgs.h"
#include "cli/CJsonOutput.h"
#include "cli/CliCommand.h"
#include "collect/CTlsFile.h"
#include "core/CFileLock.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "report/CWorkbookExport.h"
#include "report/CXlsxSheetReader.h"
#include "result/CCompanyInfo.h"
#include "result/CLicenceList.h"
#include "result/CQuantityRules.h"
#include "result/CResultMaker.h"
#include "result/CResultTotals.h"
#include "result/CRstFile.h"

int ResultMake(const std::vector<std::string>& args, CCliIo& io);
int ResultSet(const std::vector<std::string>& args, CCliIo& io);
int ResultDelete(const std::vector<std::string>& args, CCliIo& io);
int ResultCompany(const std::vector<std::string>& args, CCliIo& io);
// Used by "veskar show" and "veskar export" for ".rst" files.
int ShowRst(const std::string& path, CCliIo& io, bool json);
int ExportRst(const std::string& path, const std::string& outPath, CCliIo& io);
// Defined with "veskar export": the workbook export, for any of the three file kinds.
int ExportWorkbook(CDataFile& file, const std::string& outPath, CCliIo& io);

namespace {

struct SResultSub {
    const char* name;
    const char* usage;
    const char* summary;
    CliFn fn;
};

const std::vector<SResultSub>& Subcommands() {
    static const std::vector<SResultSub> subs = {
        {"make", "make TLS [--seq N,...] [-o OUT.rst [--force]] --check-dept D --checker C --confirm-dept D --confirmer C "
                 "[--memo M]",
         "make a result from the programs of a collection", ResultMake},
        {"set", "set RST --seq N|--program NAME [--installed X] [--genuine Y] | --licences FILE",
         "change a program's installed or genuine quantity, or apply a licences list", ResultSet},
        {"delete", "delete RST --seq N[,M...]", "delete programs from a result", ResultDelete},
        {"company", "company RST [--check-dept D] [--checker C] [--confirm-dept D] [--confirmer C] [--memo M]",
         "show or change who checked and confirmed the result", ResultCompany},
    };
    return subs;
}

void PrintResultUsage(std::ostream& out) {
    out << "usage: veskar result SUBCOMMAND ...\n\nResult (.rst) files: the programs found with their installed "
           "and genuine\n(licensed) quantities, copies and illegal-copy rate.\n\nSubcommands:\n";
    for (const SResultSub& sub : Subcommands()) out << "  " << sub.name << "\t" << sub.summary << "\n";
    out << "\nRun \"veskar result SUBCOMMAND --help\" for details.\n";
}

const std::set<std::string> kCompanyOptions = {"--check-dept", "--checker", "--confirm-dept", "--confirmer",
                                               "--memo"};

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NotLoadedMessage() { return CUtility::LoadText(CUtility::kIdsFileNotLoaded); }

// "1,4,7" as numbers; FALSE when a piece is not a positive decimal number.
bool ParseSequences(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::stringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        size_t first = piece.find_first_not_of(' ');
        size_t last = piece.find_last_not_of(' ');
        if (first == std::string::npos) return false;
        piece = piece.substr(first, last - first + 1);
        int n = CUtility::ToInt(piece);
        if (n < 1 || piece.size() > 9) return false;
        out.push_back(n);
    }
    return !out.empty();
}

// A "#SWLIST" row's sequence number as the lists show it.
std::string SeqText(int index) {
    char text[16];
    std::snprintf(text, sizeof(text), "%03d", index + 1);
    return text;
}

void CopyCompanyOptions(const CArgs& parsed, CCompanyInfo& info) {
    if (auto v = parsed.Value("--check-dept")) info.m_strCheckDept = *v;
    if (auto v = parsed.Value("--checker")) info.m_strChecker = *v;
    if (auto v = parsed.Value("--confirm-dept")) info.m_strConfirmDept = *v;
    if (auto v = parsed.Value("--confirmer")) info.m_strConfirmer = *v;
    if (auto v = parsed.Value("--memo")) info.m_strMemo = *v;
}

// Parses the words of a subcommand; answers -1 to go on, else the exit code (help or usage error).
int ParseOrExit(const CArgs& parsed, size_t positional, const char* name, const char* usage, CCliIo& io) {
    if (parsed.WantsHelp()) {
        io.out << usage;
        return kExitOk;
    }
    if (parsed.Ok() && parsed.Positional().size() == positional) return -1;
    io.err << "veskar result " << name << ": "
           << (parsed.Ok() ? "give " + std::to_string(positional) + " file name(s)" : parsed.Error()) << "\n\n"
           << usage;
    return kExitUsage;
}

// "show" and "export" are commands of their own that come here for .rst files; the rest are "result" ones.
std::string CommandName(const std::string& name) {
    return name == "show" || name == "export" ? name : "result " + name;
}

int Fail(CCliIo& io, const char* name, const std::string& message) {
    io.err << "veskar " << CommandName(name) << ": " << message << "\n";
    return kExitFailure;
}

// An edit that leaves the history rows alone (anything but lowering an installed count) keeps them in
// the file, which the save then copies (see CRstFile::LoadLeavingHistory).
enum EHistoryUse { kHistoryRead, kHistoryUntouched };

// An edit holds the result locked from loading it to saving it (lock given), so that two edits at
// once never lose one of them: the second waits for the first and then loads what it saved.
std::unique_ptr<CRstFile> LoadRst(const std::string& path, const char* name, CCliIo& io,
                                  EHistoryUse history = kHistoryRead, CFileLock* lock = nullptr) {
    // A file that cannot be opened is left to the load, which says so as it always has.
    if (lock != nullptr && lock->Lock(path) == CFileLock::kBusy) {
        Fail(io, name, CFileLock::BusyMessage(path));
        return nullptr;
    }
    auto rst = std::make_unique<CRstFile>();
    if (history == kHistoryUntouched ? rst->LoadLeavingHistory(path) : rst->Load(path)) return rst;
    Fail(io, name, path + ": " + NotLoadedMessage());
    return nullptr;
}

// The result view's save: company names checked, header and company row set, saved, read back.
// Answers the result as read back, or none after printing why. Reading back leaves the history out
// (what is printed never needs its rows); historyRows is the number of history rows the save wrote.
// An edit saves over the file it loaded (and holds locked); a new result is created without replacing
// any file unless --force asked for that: under a default name it then takes the next free name, under
// a name given it is refused.
enum ESaveKind { kCreated, kCreatedFreeName, kReplaced, kSaved };

std::unique_ptr<CRstFile> SaveAndReload(CRstFile& rst, CCompanyInfo& company, std::string& path,
                                        const char* name, CCliIo& io, ESaveKind kind,
                                        int* historyRows = nullptr) {
    if (!rst.IsLoaded()) {
        Fail(io, name, "Open된 RST 파일이 없습니다.");
        return nullptr;
    }
    std::string message;
    if (company.Validate(message) != CCompanyInfo::kNone) {
        Fail(io, name, message);
        return nullptr;
    }
    rst.GetHeaderTable()->AddRowText(CUtility::LoadText(CUtility::kIdsHeaderVersion), "\t");
    company.StoreIn(rst);
    rst.SetCreateOnly(kind == kCreated || kind == kCreatedFreeName);
    bool saved = rst.Save(path);
    // Another run took the free name meanwhile (two in one second): the next one.
    for (int tries = 0; !saved && kind == kCreatedFreeName && rst.TargetExisted() && tries < 100; ++tries) {
        path = CUtility::UnusedPath(path);
        saved = rst.Save(path);
    }
    if (!saved && rst.TargetExisted()) {
        Fail(io, name, path + " exists (made meanwhile by another program): nothing was replaced; --force replaces it");
        return nullptr;
    }
    if (!saved) {
        Fail(io, name, "결과저장에 실패하였습니다. (" + rst.GetErrorText() + ")");
        return nullptr;
    }
    // A new result is created; an edit saves the file that was there.
    io.out << FileNameOf(path) << (kind == kSaved ? "가 저장되었습니다.\n" : "가 생성되었습니다.\n");
    auto reloaded = std::make_unique<CRstFile>();
    if (!reloaded->LoadHead(path)) {
        Fail(io, name, path + ": " + NotLoadedMessage());
        return nullptr;
    }
    if (historyRows != nullptr) *historyRows = rst.SavedHistoryRows();
    return reloaded;
}

// The live program row shown with this sequence number, -1 when there is none.
int ProgramOfSequence(CRstFile& rst, int seq) {
    int index = seq - 1;
    const CStringArray* row = rst.GetSwTable()->GetRow(index);
    if (row == nullptr || (*row)[CRstFile::kSwDelete] != "N") return -1;
    return index;
}

// The sequence index a row gets once saving has dropped the deleted rows before it.
int ShownIndex(CRstFile& rst, int row) {
    int shown = 0;
    for (int i = 0; i < row; ++i) shown += rst.GetSwTable()->GetCell(i, "DELETE") == "N";
    return shown;
}

void PrintProgram(CRstFile& rst, int index, std::ostream& out) {
    const CStringArray& row = *rst.GetSwTable()->GetRow(index);
    const long long installed = CUtility::ToCount(row[CRstFile::kSwInstallCnt]);
    const long long genuine = CUtility::ToCount(row[CRstFile::kSwRightCnt]);
    out << SeqText(index) << "\t" << row[CRstFile::kSwCompany] << "\t" << row[CRstFile::kSwProduct] << "\t"
        << row[CRstFile::kSwVersion] << "\t" << row[CRstFile::kSwOriginalFile] << "\t" << row[CRstFile::kSwInstallCnt]
        << "\t" << row[CRstFile::kSwRightCnt] << "\t" << CQuantityRules::Copies(installed, genuine) << "\t"
        << CQuantityRules::Rate(installed, genuine) << "\t" << row[CRstFile::kSwStatus] << "\t"
        << (row[CRstFile::kSwStatus] == "1"
                ? CUtility::GetCategoryLabel(row[CRstFile::kSwGubun], row[CRstFile::kSwDbId],
                                             row[CRstFile::kSwOriginalFile])
                : std::string())
        << "\n";
}

void PrintCompany(const CCompanyInfo& info, std::ostream& out) {
    std::string memo = info.m_strMemo;
    for (size_t pos = 0; (pos = memo.find("\r\n", pos)) != std::string::npos;) memo.replace(pos, 2, "\n");
    out << "점검부서 : " << info.m_strCheckDept << "\n"
        << "점검자 : " << info.m_strChecker << "\n"
        << "확인부서 : " << info.m_strConfirmDept << "\n"
        << "확인자명 : " << info.m_strConfirmer << "\n"
        << "PC 수량 : " << info.m_strPcCount << "\n"
        << "기타메모 : " << memo << "\n";
}

// The totals the result sheet prints, after a blank line that ends the program table.
void PrintTotals(const SResultTotals& totals, std::ostream& out) {
    const double amount = totals.unlicensedAmount;
    out << "\n합계\n"
        << "PC 수량 : " << totals.pcs << "대\n"
        << "프로그램 : " << totals.programs << "종\n"
        << "설치수량 : " << totals.installed << "\n"
        << "정품수량 : " << totals.genuine << "\n"
        << "복제수량 : " << totals.copies << "\n"
        << "불법복제율 : " << totals.copyRate << "%\n"
        << "미보유 금액(소비자가) : " << (amount < 0 ? "-" : "") << CUtility::GroupThousands(amount < 0 ? -amount : amount)
        << "원\n";
}

// CheckOut/RST/<time stamp>.rst, with "_2", "_3", ... when a result of that second is there already.
std::string DefaultResultPath() {
    std::string folder = CWorkFolders::MadeOrProgramFolder(CWorkFolders::Rst());
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return CUtility::UnusedPath(folder + "/" + CUtility::GetTimeStamp(true) + ".rst");
}

} // namespace

int CmdResult(const std::vector<std::string>& args, CCliIo& io) {
    if (args.empty()) {
        PrintResultUsage(io.err);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        PrintResultUsage(io.out);
        return kExitOk;
    }
    for (const SResultSub& sub : Subcommands()) {
        if (args[0] == sub.name) return sub.fn(std::vector<std::string>(args.begin() + 1, args.end()), io);
    }
    io.err << "veskar result: unknown subcommand \"" << args[0] << "\"\n\n";
    PrintResultUsage(io.err);
    return kExitUsage;
}

int ResultMake(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar result make TLS [--seq N,...] [-o OUT.rst [--force]] --check-dept D --checker C\n"
        "                          --confirm-dept D --confirmer C [--memo M]\n\n"
        "Makes a result from the programs of the collection TLS and saves it as OUT.rst (default:\n"
        "CheckOut/RST/ under the home folder, named after the time, with \"_2\", \"_3\", ... added when\n"
        "that name is taken). An existing OUT.rst is replaced only with --force. --seq takes the sequence numbers of\n"
        "the collection's program list as \"veskar show TLS\" prints them (001 is 1); without it every\n"
        "program is taken. Every PC of the collection is kept. The four names are required; the memo may\n"
        "hold line breaks and tabs.\n";
    std::set<std::string> options = kCompanyOptions;
    options.insert({"--seq", "-o", "--output"});
    CArgs parsed(args, options, {"--force"});
    if (int exit = ParseOrExit(parsed, 1, "make", usage, io); exit >= 0) return exit;

    std::vector<int> seqs;
    auto seqText = parsed.Value("--seq");
    if (seqText && !ParseSequences(*seqText, seqs)) {
        io.err << "veskar result make: --seq takes sequence numbers such as 1,4,7\n\n" << usage;
        return kExitUsage;
    }
    CCompanyInfo company;
    CopyCompanyOptions(parsed, company);
    std::string message;
    // Checked before any work: a result whose names are missing could not be saved.
    if (company.Validate(message) != CCompanyInfo::kNone) return Fail(io, "make", message);
    std::string outPath = parsed.ValueOr("-o", parsed.ValueOr("--output", ""));
    const bool force = parsed.Has("--force");
    if (!outPath.empty() && !force && CUtility::IsFile(outPath)) {
        return Fail(io, "make", outPath + " exists: nothing was replaced; --force replaces it");
    }
    // A result replaced on purpose is still not replaced under an editor's hands.
    CFileLock replacedLock;
    if (force && CUtility::IsFile(outPath) && replacedLock.Lock(outPath) == CFileLock::kBusy) {
        return Fail(io, "make", CFileLock::BusyMessage(outPath));
    }

    const std::string& tlsPath = parsed.Positional()[0];
    auto tlsFile = std::make_unique<CTlsFile>();
    CTlsFile& tls = *tlsFile;
    // The history is written into the result as the collection's lines say it, never cut into cells.
    if (!tls.LoadLeavingHistory(tlsPath)) return Fail(io, "make", tlsPath + ": " + NotLoadedMessage());

    std::vector<SProgramRow> chosen;
    if (seqText) {
        std::set<int> taken;
        for (int seq : seqs) {
            SProgramRow row;
            if (!CResultMaker::RowOfSequence(tls, seq, row)) {
                return Fail(io, "make", "the program list of " + tlsPath + " has no row " + SeqText(seq - 1));
            }
            if (taken.insert(seq).second) chosen.push_back(row);
        }
    } else {
        chosen = CResultMaker::ListRows(tls);
    }
    if (chosen.empty()) return Fail(io, "make", CResultMaker::kNothingChosen);

    auto rstFile = std::make_unique<CRstFile>();
    CRstFile& rst = *rstFile;
    // The collection is not looked at again: its history texts move into the result.
    CResultMaker::Make(tls, chosen, rst, {}, CResultMaker::EHistoryTexts::kMove);
    CCompanyInfo panel;
    panel.LoadFrom(rst); // a new result: no company row yet, the PC count is the number of PCs
    company.m_strPcCount = panel.m_strPcCount;
    ESaveKind kind = force ? kReplaced : kCreated;
    if (outPath.empty()) {
        outPath = DefaultResultPath();
        kind = kCreatedFreeName;
    }
    int installations = 0;
    std::unique_ptr<CRstFile> saved = SaveAndReload(rst, company, outPath, "make", io, kind, &installations);
    if (!saved) return kExitFailure;
    io.out << saved->GetPath() << "\n"
           << "programs " << saved->GetSwTable()->GetCount() << ", PCs " << saved->GetUserTable()->GetCount()
           << ", installations " << installations << "\n";
    LeaveForExit(tlsFile, io);
    LeaveForExit(rstFile, io);
    LeaveForExit(saved, io);
    return kExitOk;
}

namespace {

const char* const kSetUsage =
    "usage: veskar result set RST --seq N [--installed X] [--genuine Y]\n"
    "       veskar result set RST --program NAME [--installed X] [--genuine Y]\n"
    "       veskar result set RST --licences FILE [--keep-going]\n\n"
    "Changes the installed (설치수량) and/or genuine (정품수량) quantity of program N (its sequence\n"
    "number as \"veskar show RST\" prints it) or of the program named NAME by the rules of the result's\n"
    "quantity list: genuine <= installed <= the number found, installed >= 1. Lowering the installed\n"
    "quantity removes that many of the program's installations, chosen at random (for a package, whole\n"
    "PCs). A refused quantity prints the reason and changes nothing (exit 1).\n\n"
    "--licences FILE sets the genuine quantity of every program the file lists, one line a program:\n"
    "    program name<TAB>count     or     program name = count\n"
    "(\"#\" starts a comment; blank lines are skipped). Names are the program names exactly as \"veskar\n"
    "show RST\" prints them; a program of the Macintosh PCs ends in \" (MAC)\". A name not found exactly\n"
    "is matched ignoring letter case and runs of blanks; an unknown one is reported with the closest\n"
    "names of the result.\n\n"
    "FILE may also be a list of purchase records: a UTF-8 CSV file (commas, fields in double quotes\n"
    "where needed) whose first row names its columns, in Korean or English: the program name\n"
    "(프로그램명, program) and the count (수량, count), optionally the purchase date (구매일,\n"
    "purchase date), the expiry date (만료일, expiry date), the order number (주문번호, order number)\n"
    "and the vendor (공급사, vendor). Dates are YYYY-MM-DD, YYYY.MM.DD or YYYY/MM/DD. The records\n"
    "of a program add up; a licence that expired before the result's audit date (REGU_DATE of its\n"
    "company row when set, else the day the file was last saved) is not counted; a sum above the\n"
    "installations sets the genuine quantity to the installed one and reports the surplus. The same\n"
    "records may come as a workbook (FILE ending in .xlsx): its first sheet, read as the CSV file.\n\n"
    "Each line is reported: applied, unknown name or refused count. When a line is not applied nothing\n"
    "is changed (exit 1), unless --keep-going, which applies the other lines and saves them.\n";

// The counts given for one program, checked to be numbers before the file is touched.
int CheckCountOption(const CArgs& parsed, const char* option, CCliIo& io) {
    auto value = parsed.Value(option);
    // A blank count is left to the rules, which ask for one ("수량을 입력해 주세요.").
    if (!value || CLicenceList::IsCount(*value) || CUtility::Trim(*value).empty()) return -1;
    return Fail(io, "set", std::string(option) + ": the count must be a number, not \"" + *value + "\"");
}

// One program's quantities, with both given taken in the order that the rules allow: a genuine count
// above the current installed count can only follow the new installed count.
bool ApplyQuantities(CRstFile& rst, int program, const CArgs& parsed, CCliIo& io) {
    CQuantityRules rules(rst);
    std::vector<std::pair<CQuantityRules::EQuantity, std::string>> edits;
    auto installed = parsed.Value("--installed");
    auto genuine = parsed.Value("--genuine");
    long long current = CUtility::ToCount(rst.GetSwTable()->GetCell(program, "INSTALL_CNT"));
    bool genuineFirst = genuine && CUtility::ToCount(*genuine) <= current;
    if (genuine && genuineFirst) edits.emplace_back(CQuantityRules::kGenuine, *genuine);
    if (installed) edits.emplace_back(CQuantityRules::kInstalled, *installed);
    if (genuine && !genuineFirst) edits.emplace_back(CQuantityRules::kGenuine, *genuine);
    for (const auto& [which, text] : edits) {
        SQuantityEdit edit = rules.Apply(program, which, text);
        if (!edit.accepted) {
            Fail(io, "set", edit.message);
            return false;
        }
    }
    return true;
}

// The licences file as text: UTF-8 as written on Linux, or CP949 from a Windows editor. A workbook's
// first sheet is read as the CSV file of its cells, a row a line.
bool ReadLicences(const std::string& path, std::string& text, CCliIo& io) {
    std::string error;
    if (CWorkbookExport::IsWorkbookPath(path)) {
        CXlsxSheetReader::Rows rows;
        if (!CXlsxSheetReader::ReadFirstSheet(path, rows, error)) {
            Fail(io, "set", path + ": " + error);
            return false;
        }
        text = CXlsxSheetReader::ToCsv(rows);
        if (!CLicenceList::IsPurchaseList(text)) {
            Fail(io, "set", path + ": the first row of the first sheet names no program and count columns");
            return false;
        }
        return true;
    }
    if (!CUtility::ReadFileBytes(path, text, error, true)) {
        Fail(io, "set", path + ": " + error);
        return false;
    }
    if (!IsValidUtf8(text)) text = Cp949ToUtf8(text);
    return true;
}

int SetLicences(const std::string& path, const std::string& listPath, bool keepGoing, CCliIo& io) {
    std::string text;
    if (!ReadLicences(listPath, text, io)) return kExitFailure;
    CFileLock lock;
    std::unique_ptr<CRstFile> rst = LoadRst(path, "set", io, kHistoryUntouched, &lock);
    if (!rst) return kExitFailure;
    std::vector<CLicenceList::SLine> lines = CLicenceList::Parse(text);
    if (lines.empty()) return Fail(io, "set", listPath + ": no licence lines");
    CLicenceList::Apply(*rst, lines);
    int applied = 0, expired = 0;
    for (const CLicenceList::SLine& line : lines) {
        if (CLicenceList::IsRefused(line)) {
            io.err << "veskar result set: " << listPath << ":" << line.lineNo << ": " << line.message << "\n";
            continue;
        }
        // A purchase record says what it came to (its count added, or expired, and the program's sum).
        ++applied;
        expired += line.outcome == CLicenceList::kExpired;
        io.out << listPath << ":" << line.lineNo << ": " << line.name << ": "
               << (line.purchase ? line.note : "정품수량 " + line.count) << "\n";
    }
    const int failed = static_cast<int>(lines.size()) - applied;
    if (failed > 0 && !keepGoing) {
        return Fail(io, "set",
                    std::to_string(failed) + " of " + std::to_string(lines.size()) + " line(s) not applied: " +
                        path + " is unchanged (--keep-going applies the others)");
    }
    if (applied == 0) return Fail(io, "set", "no line applied: " + path + " is unchanged");
    CCompanyInfo company;
    company.LoadFrom(*rst);
    std::string savePath = path;
    std::unique_ptr<CRstFile> saved = SaveAndReload(*rst, company, savePath, "set", io, kSaved);
    if (!saved) return kExitFailure;
    io.out << "applied " << applied << (expired > 0 ? " (" + std::to_string(expired) + " expired, not counted)" : "")
           << ", not applied " << failed << "\n";
    LeaveForExit(rst, io);
    LeaveForExit(saved, io);
    return kExitOk;
}

} // namespace

int ResultSet(const std::vector<std::string>& args, CCliIo& io) {
    CArgs parsed(args, {"--seq", "--program", "--installed", "--genuine", "--licences"}, {"--keep-going"});
    if (int exit = ParseOrExit(parsed, 1, "set", kSetUsage, io); exit >= 0) return exit;
    const std::string& path = parsed.Positional()[0];
    const int choosers = parsed.Has("--seq") + parsed.Has("--program") + parsed.Has("--licences");
    const bool quantities = parsed.Has("--installed") || parsed.Has("--genuine");
    if (parsed.Has("--licences")) {
        if (choosers != 1 || quantities) {
            io.err << "veskar result set: --licences takes the counts from the file: give it alone\n\n" << kSetUsage;
            return kExitUsage;
        }
        return SetLicences(path, *parsed.Value("--licences"), parsed.Has("--keep-going"), io);
    }
    std::vector<int> seqs;
    if (choosers != 1 || !quantities || parsed.Has("--keep-going") ||
        (parsed.Has("--seq") && (!ParseSequences(*parsed.Value("--seq"), seqs) || seqs.size() != 1))) {
        io.err << "veskar result set: give one --seq or --program, and --installed or --genuine\n\n" << kSetUsage;
        return kExitUsage;
    }
    for (const char* option : {"--installed", "--genuine"}) {
        if (int exit = CheckCountOption(parsed, option, io); exit >= 0) return exit;
    }
    CFileLock lock;
    std::unique_ptr<CRstFile> rst =
        LoadRst(path, "set", io, parsed.Has("--installed") ? kHistoryRead : kHistoryUntouched, &lock);
    if (!rst) return kExitFailure;
    int program = -1;
    if (auto name = parsed.Value("--program")) {
        std::vector<int> found = CLicenceList::FindPrograms(*rst, *name);
        if (found.empty()) return Fail(io, "set", path + " lists no program \"" + *name + "\"");
        if (found.size() > 1) {
            std::string numbers;
            for (int index : found) numbers += (numbers.empty() ? "" : ", ") + SeqText(ShownIndex(*rst, index));
            return Fail(io, "set", "\"" + *name + "\" names several programs (" + numbers + "): use --seq");
        }
        program = found.front();
    } else {
        program = ProgramOfSequence(*rst, seqs[0]);
        if (program < 0) return Fail(io, "set", path + " has no program " + SeqText(seqs[0] - 1));
    }
    if (!ApplyQuantities(*rst, program, parsed, io)) return kExitFailure;

    CCompanyInfo company;
    company.LoadFrom(*rst);
    std::string savePath = path;
    std::unique_ptr<CRstFile> saved = SaveAndReload(*rst, company, savePath, "set", io, kSaved);
    if (!saved) return kExitFailure;
    PrintProgram(*saved, ShownIndex(*rst, program), io.out);
    LeaveForExit(rst, io);
    LeaveForExit(saved, io);
    return kExitOk;
}


int ResultDelete(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar result delete RST --seq N[,M...]\n\n"
        "Deletes programs (their sequence numbers as \"veskar show RST\" prints them) and their\n"
        "installations from the result. The remaining programs are numbered afresh from 001.\n";
    CArgs parsed(args, {"--seq"}, {});
    if (int exit = ParseOrExit(parsed, 1, "delete", usage, io); exit >= 0) return exit;
    auto seqText = parsed.Value("--seq");
    if (!seqText) {
        io.err << "veskar result delete: give --seq\n\n" << usage;
        return kExitUsage;
    }
    std::vector<int> seqs;
    if (seqText->find_first_not_of(" ,") == std::string::npos) return Fail(io, "delete", "삭제할 대상이 없습니다.");
    if (!ParseSequences(*seqText, seqs)) {
        io.err << "veskar result delete: --seq takes sequence numbers such as 1,4,7\n\n" << usage;
        return kExitUsage;
    }
    const std::string& path = parsed.Positional()[0];
    CFileLock lock;
    std::unique_ptr<CRstFile> rst = LoadRst(path, "delete", io, kHistoryUntouched, &lock);
    if (!rst) return kExitFailure;
    std::vector<int> indexes;
    for (int seq : seqs) {
        int program = ProgramOfSequence(*rst, seq);
        if (program < 0) return Fail(io, "delete", path + " has no program " + SeqText(seq - 1));
        indexes.push_back(program);
    }
    int deleted = rst->DeletePrograms(indexes);
    CCompanyInfo company;
    company.LoadFrom(*rst);
    std::string savePath = path;
    std::unique_ptr<CRstFile> saved = SaveAndReload(*rst, company, savePath, "delete", io, kSaved);
    if (!saved) return kExitFailure;
    io.out << "deleted " << deleted << ", programs " << saved->GetSwTable()->GetCount() << "\n";
    LeaveForExit(rst, io);
    LeaveForExit(saved, io);
    return kExitOk;
}

int ResultCompany(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar result company RST [--check-dept D] [--checker C] [--confirm-dept D] [--confirmer C]\n"
        "                             [--memo M]\n\n"
        "Without options prints the company information of the result. With options changes those fields\n"
        "and saves the result; all four names must then be present.\n";
    CArgs parsed(args, kCompanyOptions, {});
    if (int exit = ParseOrExit(parsed, 1, "company", usage, io); exit >= 0) return exit;
    const std::string& path = parsed.Positional()[0];
    bool changing = false;
    for (const std::string& option : kCompanyOptions) changing = changing || parsed.Has(option);
    CFileLock lock;
    std::unique_ptr<CRstFile> rst = LoadRst(path, "company", io, kHistoryUntouched, changing ? &lock : nullptr);
    if (!rst) return kExitFailure;
    CCompanyInfo company;
    company.LoadFrom(*rst);
    if (!changing) {
        PrintCompany(company, io.out);
        return kExitOk;
    }
    CopyCompanyOptions(parsed, company);
    std::string savePath = path;
    std::unique_ptr<CRstFile> saved = SaveAndReload(*rst, company, savePath, "company", io, kSaved);
    if (!saved) return kExitFailure;
    CCompanyInfo stored;
    stored.LoadFrom(*saved);
    PrintCompany(stored, io.out);
    LeaveForExit(rst, io);
    LeaveForExit(saved, io);
    return kExitOk;
}

int ShowRst(const std::string& path, CCliIo& io, bool json) {
    std::unique_ptr<CRstFile> rst = LoadRst(path, "show", io);
    if (!rst) return kExitFailure;
    if (json) {
        const SResultTotals totals = CResultTotals::Compute(*rst->GetSwTable(), *rst->GetUserTable());
        CJsonOutput::PrintFile(io.out, *rst, "rst", &totals);
        return kExitOk;
    }
    CCompanyInfo company;
    company.LoadFrom(*rst);
    PrintCompany(company, io.out);
    io.out << "\n순번\t저작권사\t프로그램명\t버젼\t원본파일명\t설치수량\t정품수량\t복제수량\t불법복제율(%)\t구분\t비고\n";
    for (int i = 0; i < rst->GetSwTable()->GetCount(); ++i) PrintProgram(*rst, i, io.out);
    PrintTotals(CResultTotals::Compute(*rst->GetSwTable(), *rst->GetUserTable()), io.out);
    return kExitOk;
}

int ExportRst(const std::string& path, const std::string& outPath, CCliIo& io) {
    std::unique_ptr<CRstFile> rst = LoadRst(path, "export", io);
    if (!rst) return kExitFailure;
    if (CWorkbookExport::IsWorkbookPath(outPath)) return ExportWorkbook(*rst, outPath, io);
    if (!rst->Export(outPath)) return Fail(io, "export", outPath + ": " + rst->GetErrorText());
    return kExitOk;
}
