// SPDX-License-Identifier: Apache-2.0
#include "collect/CTlsFile.h"

#include "collect/CTlsMerger.h"
#include "core/CExportSheet.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSafeFile.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "scan/CIptFile.h"

// The history index is keyed on STATUS and LIST_ID. The tables are added in the file's section
// order, each multi-row one with its column line and failure prefix.
CTlsFile::CTlsFile() : m_historyIndex(kHistStatus, kHistListId) {
    m_t.header = AddSingleSection(kHeader, "VeskarVer");
    m_t.package =
        AddMultiSection(kPackage, "DB_ID\tCOMPANY\tPRODUCT\tPRICE\tCOUNT", "TLS PACKAGE INSERT FALE : ");
    m_t.swList = AddMultiSection(kSwList,
                                 "DB_ID\tGUBUN\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tDISP_COMPANY\t"
                                 "DISP_PRODUCT\tPRICE\tCOUNT",
                                 "TLS SWLIST INSERT FALE : ");
    m_t.keyList = AddMultiSection(kKeyList, "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tCOUNT",
                                  "TLS KEYLIST INSERT FALE : ");
    m_t.addList = AddMultiSection(kAddList, "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tCOUNT",
                                  "TLS ADDLIST INSERT FALE : ");
    m_t.userInfo =
        AddMultiSection(kUserInfo, "GROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tMANAGE_NO",
                        "TLS USERINFO INSERT FALE : ");
    m_t.history = AddMultiSection(kPcHistory, "STATUS\tLIST_ID\tUSERINFO_ID\tEXE_FILE\tPATH",
                                  "TLS PCHISTORY INSERT FALE : ");
    // The history, a million rows in a large organisation, is mostly read: it is kept as its lines.
    m_t.history->KeepRowsAsText();
    // The merger is made last, once every table in m_t exists.
    m_pMerger = std::make_unique<CTlsMerger>(m_t);
}

CTlsFile::~CTlsFile() = default;

const SFileTexts& CTlsFile::Texts() {
    static const SFileTexts texts{"TLS FILE OPEN FAIL : ", "TLS CREATE FAIL : ", "", "TLS DAMAGED"};
    return texts;
}

bool CTlsFile::Load(const std::string& path) {
    // A plain load drops lines left by LoadLeavingHistory, so HistoryLines answers nullptr
    // afterwards.
    m_historyLines.reset();
    return ReadSectionFile(path, Texts());
}

bool CTlsFile::LoadLeavingHistory(const std::string& path) {
    m_historyLines.reset();
    // The history table may stay empty or change, so any index built on it is dropped.
    m_historyIndex.Invalidate();
    // The flag turns on the two section-line overrides only for this read and is cleared right
    // after. Looked lines are dropped whether used or not, and on failure no lines are kept.
    m_leaveHistory = true;
    const bool loaded = ReadSectionFile(path, Texts());
    m_leaveHistory = false;
    m_lookedLines.reset();
    if (!loaded) m_historyLines.reset();
    return loaded;
}

// The history's rows are looked at as the load meets them, so that the file is gone through once.
uint64_t CTlsFile::LookAtSectionLines(size_t index, int fd, uint64_t start, uint64_t size) {
    // Any other load or section answers 0: nothing looked at, and the section is read row by row.
    if (!m_leaveHistory || m_tables[index].get() != m_t.history) return 0;
    m_lookedLines = std::make_shared<CTlsHistoryLines>();
    return m_lookedLines->Look(fd, start, size);
}

bool CTlsFile::TakeSectionLines(size_t index, int fd, uint64_t start, uint64_t end) {
    if (!m_leaveHistory || m_tables[index].get() != m_t.history) return false;
    // Row counts of the four program lists in STATUS order. Those sections come before
    // "#PCHISTORY" in the file, so they are loaded by now.
    const std::array<int, 4> listRows = {m_t.package->GetCount(), m_t.swList->GetCount(), m_t.keyList->GetCount(),
                                         m_t.addList->GetCount()};
    // Moved out, so one look serves one section at most.
    std::shared_ptr<CTlsHistoryLines> lines = std::move(m_lookedLines);
    // When the lines looked at do not span this section exactly, it is read again from fd. If that
    // fails too, FALSE makes the load read it row by row.
    if (!lines || !lines->Finish(start, end, listRows)) {
        lines = std::make_shared<CTlsHistoryLines>();
        if (!lines->Take(fd, start, end, listRows)) return false;
    }
    m_historyLines = std::move(lines);
    return true;
}

bool CTlsFile::Save(const std::string& path) { return WriteSectionFile(path, Texts()); }

int CTlsFile::AddIPT(const std::string& path) {
    // One PC at a time: the IPT object holds one input file at most, emptied before each, so a
    // collection never holds more than one input file in memory (and reuses the storage of its rows).
    if (!m_pIpt) m_pIpt = std::make_unique<CIptFile>();
    CIptFile& ipt = *m_pIpt;
    ipt.RemoveAllRows();
    // -1 marks a file that did not load, apart from Merge's own answer. A Merge answer of 0
    // returns 0 without a log line.
    const int merged = ipt.Load(path) ? m_pMerger->Merge(ipt) : -1;
    // Emptied again so the input's rows do not stay in memory between calls.
    ipt.RemoveAllRows();
    if (merged < 0) {
        LogWrite("AddIPT FAIL : " + path);
        return 0;
    }
    return merged;
}

void CTlsFile::Packaging(CDataTable& iptSwList, int userInfoId) {
    m_pMerger->Packaging(iptSwList, userInfoId);
}

void CTlsFile::OrderByVendor() {
    m_pMerger->OrderByVendor();
    // The vendor order rewrites history LIST_IDs, so the index's rows no longer match.
    m_historyIndex.Invalidate();
}

void CTlsFile::SetPackageFile(CPackageFile* package) { m_pMerger->SetPackageFile(package); }

int CTlsFile::GetHistory(const std::string& status, const std::string& listId, std::vector<int>& userIds,
                         CStringArray& exeFiles, CStringArray& paths) {
    // Outputs are cleared first, then filled in history order.
    userIds.clear();
    exeFiles.clear();
    paths.clear();
    for (int h : HistoryRows(status, listId)) {
        userIds.push_back(CUtility::ToInt(m_t.history->GetText(h, kHistUserInfoId)));
        exeFiles.emplace_back(m_t.history->GetText(h, kHistExeFile));
        paths.emplace_back(m_t.history->GetText(h, kHistPath));
    }
    // The count of every history row, not of the matches.
    return m_t.history->GetCount();
}

const std::vector<int>& CTlsFile::HistoryRows(const std::string& status, const std::string& listId) {
    return m_historyIndex.Find(*m_t.history, status, listId);
}

bool CTlsFile::ExportExcel(const std::string& path) {
    CExportSheet sheet;
    MakeExportSheet(sheet);
    // On failure the error description lands in m_errorText.
    return sheet.WriteText(path, m_errorText);
}

bool CTlsFile::MakeExportSheet(CExportSheet& sheet) {
    // Assigning a fresh sheet drops any earlier rows; the text is its failure prefix.
    sheet = CExportSheet("TLS EXCEL CREATE FAIL : ");
    sheet.AddHeader({"구분", "저작권사", "프로그램명", "버전", "원본파일명", "설치갯수", "비고"});
    for (int r = 0; r < m_t.package->GetCount(); ++r) {
        const CStringArray& row = *m_t.package->GetRow(r);
        // Packages have no version or original file, shown as "-".
        sheet.AddRow({"0", row[kPkgCompany], row[kPkgProduct], "-", "-", row[kPkgCount], ""});
    }
    for (int r = 0; r < m_t.swList->GetCount(); ++r) {
        const CStringArray& row = *m_t.swList->GetRow(r);
        std::string remark = CUtility::GetCategoryLabel(row[kSwGubun], row[kSwDbId], row[kSwOriginalFile]);
        sheet.AddRow({"1", row[kSwDispCompany], row[kSwDispProduct], row[kSwVersion], row[kSwOriginalFile],
                      row[kSwCount], remark});
    }
    // Both lists share the kNamed column layout and differ only in their category.
    const std::pair<const char*, CMultiTable*> named[] = {{"2", m_t.keyList}, {"3", m_t.addList}};
    for (const auto& [kind, list] : named) {
        for (int r = 0; r < list->GetCount(); ++r) {
            const CStringArray& row = *list->GetRow(r);
            sheet.AddRow({kind, row[kNamedCompany], row[kNamedProduct], row[kNamedVersion], row[kNamedOriginalFile],
                          row[kNamedCount], ""});
        }
    }
    // Building the cells cannot fail; writing them is ExportExcel's part.
    return true;
}
