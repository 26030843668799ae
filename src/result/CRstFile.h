// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CDataFile.h"

class CSafeFile;
class CTlsHistoryLines;
class CSingleTable;
class CMultiTable;

// The result of an audit: the programs found with their installed and owned quantities, the audited PCs,
// and where every installation was found. Five sections, in file order: "#HEADER", "#BASEINFO",
// "#SWLIST", "#USERINFO", "#PCHISTORY".
//
// "#SWLIST" carries two columns that live only in memory: MAX_CNT (the installed count the program was
// found with, the upper limit of an edit) and DELETE ("N" live, "Y" dropped at the next save);
// "#PCHISTORY" carries DELETE. Load adds them, Save leaves them out.
//
// A program row's index is its identity while the file is in memory (SW_ID, the sequence number the
// lists show). Save writes only live rows and renumbers the programs in the file; the tables in memory
// keep their numbering until the file is loaded again.
class CRstFile : public CDataFile {
public:
    static constexpr const char* kHeader = "#HEADER";
    static constexpr const char* kBaseInfo = "#BASEINFO";
    static constexpr const char* kSwList = "#SWLIST";
    static constexpr const char* kUserInfo = "#USERINFO";
    static constexpr const char* kHistory = "#PCHISTORY";

    static constexpr const char* kHeaderColumns = "VeskarVer";
    static constexpr const char* kBaseInfoColumns =
        "AREA\tREGU_HOST\tREGU_FORM\tREGULATOR\tREGU_DATE\tREGU_ORGAN\tBUSI_TYPE\tBUSI_DIVISION\tCORP_NO\t"
        "CORP_NAME\tBUSI_NO\tCEO_NAME\tCEO_NO\tIDENTIFIER_NAME\tIDENTIFIER_POSITION\tIDENTIFIER_RANK\t"
        "PC_COUNT\tCORP_TEL\tCORP_ADDRESS\tMEMO\tPEOPLE_COUNT";
    static constexpr const char* kUserColumns =
        "GROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tMANAGE_NO";
    static constexpr const char* kSwColumns = "DB_ID\tSTATUS\tGUBUN\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\t"
                                              "INSTALL_CNT\tRIGHT_CNT\tPRICE\tMAX_CNT\tDELETE";
    static constexpr const char* kHistoryColumns = "SW_ID\tUSERINFO_ID\tEXE_FILE\tPATH\tDELETE";

    // Cell positions in a "#SWLIST" row.
    enum ESwColumn {
        kSwDbId, kSwStatus, kSwGubun, kSwCompany, kSwProduct, kSwVersion, kSwOriginalFile,
        kSwInstallCnt, kSwRightCnt, kSwPrice, kSwMaxCnt, kSwDelete, kSwColumnCount
    };
    // Cell positions in a "#PCHISTORY" row.
    enum EHistoryColumn { kHistSwId, kHistUserId, kHistExeFile, kHistPath, kHistDelete, kHistColumnCount };
    // How many of the leading columns the file holds (the rest live in memory only).
    static constexpr int kSwFileColumns = kSwMaxCnt;
    static constexpr int kHistFileColumns = kHistDelete;

    CRstFile();
    ~CRstFile() override;

    // Reads a ".rst" file into the (empty) tables. FALSE with "RST FILE OPEN FAIL : " or "RST DAMAGED";
    // rows of the wrong width are logged and skipped.
    bool Load(const std::string& path) override;
    // Reads a file this program has just saved as Load does, up to its history, which is left unread:
    // for a look at the programs, PCs and company as saved (how many history rows the save wrote,
    // SavedHistoryRows tells). A saved file holds each marker once and the history last, so nothing
    // after the history's start marker can change what is read.
    bool LoadHead(const std::string& path);
    // Reads the file as Load does, for a change that leaves the history alone (genuine quantities,
    // deleting programs, the company row), but the history rows stay in the file while each of them is
    // exactly the line Save would write for it: Save then copies them from the file read (the rows of a
    // deleted program left out, SW_IDs renumbered) without ever holding them. The history table stays
    // empty then. A history Save would write differently (a row Load changes or refuses, rows out of
    // program order) is read as Load reads it. Nothing that reads or changes history rows may be used
    // on a file loaded so (HistoryInFile() tells).
    bool LoadLeavingHistory(const std::string& path);
    bool HistoryInFile() const { return m_historyInFile != nullptr; }

    // The history rows as the report pages see them: each row's SW_ID and USERINFO_ID as numbers (-1
    // when a cell is not one, as CUtility::ToInt reads it), in table order. Rows of one program one after
    // another, as a result holds them, share one note of the program, so that a row takes the room of
    // its PC's number alone.
    class CHistoryIds {
    public:
        void Add(int program, int pc) {
            if (m_runs.empty() || m_runs.back().program != program) m_runs.push_back({program, 0});
            ++m_runs.back().rows;
            m_pcs.push_back(pc);
        }
        void Clear() {
            m_runs.clear();
            m_pcs.clear();
        }
        void Reserve(size_t rows) { m_pcs.reserve(rows); }
        size_t Size() const { return m_pcs.size(); }
        // f(program, pc) for every row, in table order.
        template <class F>
        void ForEach(F&& f) const {
            size_t row = 0;
            for (const SRun& run : m_runs) {
                for (const size_t end = row + run.rows; row < end; ++row) f(run.program, m_pcs[row]);
            }
        }

    private:
        struct SRun {
            int program;
            uint32_t rows;
        };
        std::vector<SRun> m_runs;
        std::vector<int> m_pcs;
    };
    // Reads the file as Load does but keeps of each history row Load would keep only its two numbers
    // (HistoryIds), not the row: all the report pages need of the history. The history table stays empty.
    bool LoadForReports(const std::string& path);
    // The rows' numbers in table order after LoadForReports; nullptr after any other load.
    const CHistoryIds* HistoryIds() const { return m_historyIdsKept ? &m_historyIds : nullptr; }
    // Writes the live rows to a temporary file beside the target and renames it over the target.
    // The loaded flag is cleared while the save runs and set again only when it succeeded.
    bool Save(const std::string& path) override;
    bool Commit() override;
    // The history rows the last successful Save wrote.
    int SavedHistoryRows() const { return m_savedHistoryRows; }

    // Marks a program and all its history deleted. FALSE when the row does not exist.
    bool DeleteProgram(int index);
    // The same for many programs with one pass over the history; answers how many rows existed.
    int DeletePrograms(const std::vector<int>& indexes);

    // The tab-separated export for a spreadsheet (".xls" or ".txt"), live programs in table order, with
    // the copy count and the illegal-copy rate. On failure the system's description of the error is in
    // GetErrorText() for the caller to show.
    bool Export(const std::string& path);
    // The cells of that export, one row for each live program under one header.
    bool MakeExportSheet(CExportSheet& sheet) override;
    const std::string& GetErrorText() const { return m_errorText; }

    // The history of a result just made from a collection whose history stayed in its lines: program i
    // was found where lines->RowsOf(listRows[i]) says (none when listRows has no such entry or it is
    // negative). Save writes those rows for the live programs; the history table stays empty, and
    // nothing that reads or changes history rows may be used.
    void TakeHistoryLines(std::shared_ptr<const CTlsHistoryLines> lines, std::vector<int> listRows);
    // A result just made from a collection is in memory only: loaded, not saved.
    void SetLoaded(bool loaded) { m_bLoaded = loaded; }

    CSingleTable* GetHeaderTable() const { return m_pHeader; }
    CSingleTable* GetBaseInfoTable() const { return m_pBaseInfo; }
    CMultiTable* GetSwTable() const { return m_pSwList; }
    CMultiTable* GetUserTable() const { return m_pUser; }
    CMultiTable* GetHistoryTable() const { return m_pHistory; }

    // For every live program row, the live history rows that the file lists under it, in table order:
    // the grouping Save writes. A history row belongs to program i when its SW_ID is exactly the
    // decimal text of i. Built with a bucket per program, so the cost grows with the rows, not with
    // programs times history. rows[starts[i]] .. rows[starts[i + 1] - 1] are the rows of program i
    // (none for a deleted program).
    void GroupLiveHistory(std::vector<size_t>& starts, std::vector<int>& rows) const;

    // Where the rows of a history left in the file lie (see LoadLeavingHistory).
    struct SHistoryInFile;

private:
    // The history read into the table, left unread (LoadHead), left in the file (LoadLeavingHistory), or
    // only its numbers kept (LoadForReports).
    enum class EHistoryRead { kRows, kNone, kLeftInFile, kIds };
    // Every Load: reads the file and, when it succeeds, marks it loaded and saved under its full path.
    bool ReadFile(const std::string& path, EHistoryRead history);
    // Writes the rows of the history left in the file, grouped by live program, SW_IDs as Save numbers
    // them; answers how many.
    int WriteHistoryFromFile(CSafeFile& out) const;
    // The same for a history taken as lines (TakeHistoryLines).
    int WriteHistoryLines(CSafeFile& out) const;
    void AddFileRow(int section, std::string_view text, CStringArray& cells);
    // Keeps the numbers of a history row (CR-free text) for LoadForReports; FALSE when it does not load.
    bool KeepHistoryIds(std::string_view text);
    // A count read from a file that does not fit is set to the largest that does, and logged.
    static void ClampCount(CCell& cell);
    // "RST SWLIST INSERT FALE : " and the like, by section in file order.
    static const char* RejectText(int section);
    bool WriteFile(const std::string& path);
    void SetError(const std::string& logPrefix, const std::string& description);

    CSingleTable* m_pHeader = nullptr;
    CSingleTable* m_pBaseInfo = nullptr;
    CMultiTable* m_pSwList = nullptr;
    CMultiTable* m_pUser = nullptr;
    CMultiTable* m_pHistory = nullptr;
    std::unique_ptr<SHistoryInFile> m_historyInFile;
    std::shared_ptr<const CTlsHistoryLines> m_historyLines;
    std::vector<int> m_historyLineRows;
    int m_savedHistoryRows = 0;
    CHistoryIds m_historyIds;
    bool m_historyIdsKept = false;
    std::string m_errorText;
    std::string m_line; // a history row's text as it is added
};
