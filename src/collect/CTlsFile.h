// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "collect/CHistoryIndex.h"
#include "collect/CTlsHistoryLines.h"
#include "collect/STlsTables.h"
#include "core/CDataFile.h"

class CDataTable;
class CIptFile;
class CPackageFile;
class CTlsMerger;

// The totals of one collection run: products counted once per PC that has them, the packages found
// among them, one user-information row per PC, and a history that ties every count to the PC,
// executable and folder it came from. Seven sections, in this order: "#HEADER", "#PACKAGE", "#SWLIST",
// "#KEYLIST", "#ADDLIST", "#USERINFO", "#PCHISTORY".
class CTlsFile : public CDataFile {
public:
    static constexpr const char* kHeader = "#HEADER";
    static constexpr const char* kPackage = "#PACKAGE";
    static constexpr const char* kSwList = "#SWLIST";
    static constexpr const char* kKeyList = "#KEYLIST";
    static constexpr const char* kAddList = "#ADDLIST";
    static constexpr const char* kUserInfo = "#USERINFO";
    static constexpr const char* kPcHistory = "#PCHISTORY";

    CTlsFile();
    ~CTlsFile() override;
    CTlsFile(const CTlsFile&) = delete;
    CTlsFile& operator=(const CTlsFile&) = delete;

    // FALSE with "TLS FILE OPEN FAIL : " + reason or "TLS DAMAGED"; rejected rows are logged and skipped.
    bool Load(const std::string& path) override;
    // Reads the file as Load does, for a result made from the whole of it and then dropped: the history
    // stays the lines it was read from (HistoryLines) while every one of them is a row Load keeps as it
    // stands, and the history table stays empty; any other history is read as Load reads it.
    bool LoadLeavingHistory(const std::string& path);
    // The history left in its lines by LoadLeavingHistory; nullptr after any other load.
    std::shared_ptr<const CTlsHistoryLines> HistoryLines() const { return m_historyLines; }
    // Writes a temporary file beside the target and renames it over the target; FALSE with
    // "TLS CREATE FAIL : " + reason, and then the previous file is untouched.
    bool Save(const std::string& path) override;

    // Merges one IPT file: 1 merged, 0 not merged ("AddIPT FAIL : " + path when it does not load).
    int AddIPT(const std::string& path);
    // Folds the products of one PC that form a package edition into "#PACKAGE" and removes them from
    // the PC's list. Uses the package file given to SetPackageFile.
    void Packaging(CDataTable& iptSwList, int userInfoId);
    // Moves the entries of the major vendors to the front of "#SWLIST" and renumbers their history.
    void OrderByVendor();
    // The PCs, executables and folders of the history rows with this STATUS and LIST_ID, in history
    // order. Answers the number of all history rows.
    int GetHistory(const std::string& status, const std::string& listId, std::vector<int>& userIds,
                   CStringArray& exeFiles, CStringArray& paths);
    // The same history rows as indexes into the history table, without copying their cells. Valid
    // until the history or its LIST_IDs change.
    const std::vector<int>& HistoryRows(const std::string& status, const std::string& listId);
    // The tab-separated export for a spreadsheet. On failure the system's description of the error is in
    // GetErrorText() for the caller to show.
    bool ExportExcel(const std::string& path);
    // The cells of that export: packages (category 0), then the programs of "#SWLIST", "#KEYLIST" and
    // "#ADDLIST" (1, 2, 3) with their counts, under one header.
    bool MakeExportSheet(CExportSheet& sheet) override;
    const std::string& GetErrorText() const { return m_errorText; }

    // The package file of the collection (the document's); must outlive the merges that use it.
    void SetPackageFile(CPackageFile* package);

    CSingleTable* GetHeaderTable() const { return m_t.header; }
    CMultiTable* GetPackageTable() const { return m_t.package; }
    CMultiTable* GetSwTable() const { return m_t.swList; }
    CMultiTable* GetKeyTable() const { return m_t.keyList; }
    CMultiTable* GetAddTable() const { return m_t.addList; }
    CMultiTable* GetUserTable() const { return m_t.userInfo; }
    CMultiTable* GetHistoryTable() const { return m_t.history; }

protected:
    bool TakeSectionLines(size_t index, int fd, uint64_t start, uint64_t end) override;
    uint64_t LookAtSectionLines(size_t index, int fd, uint64_t start, uint64_t size) override;

private:
    static const SFileTexts& Texts();

    STlsTables m_t;
    std::unique_ptr<CTlsMerger> m_pMerger;
    // The input file of AddIPT, emptied for each PC: its rows' storage serves the next PC.
    std::unique_ptr<CIptFile> m_pIpt;
    CHistoryIndex m_historyIndex;
    std::shared_ptr<const CTlsHistoryLines> m_historyLines;
    bool m_leaveHistory = false;
    // The history's lines as the load met them, until it knows whether they are the section.
    std::shared_ptr<CTlsHistoryLines> m_lookedLines;
    std::string m_errorText;
};
