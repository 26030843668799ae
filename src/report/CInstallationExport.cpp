// SPDX-License-Identifier: Apache-2.0
#include "report/CInstallationExport.h"

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "result/CLicenceList.h"
#include "result/CRstFile.h"

// The constructor picks the exported history rows once, so Cells and Sheet only index m_rows
// afterwards; the result must stay alive while this object is used, since only a reference to it
// is kept.
CInstallationExport::CInstallationExport(const CRstFile& rst) : m_rst(rst) {
    const CMultiTable& history = *rst.GetHistoryTable();
    const CMultiTable& sw = *rst.GetSwTable();
    const int programs = sw.GetCount();
    const int pcs = rst.GetUserTable()->GetCount();
    // live[p] is true unless program row p holds "Y" in its delete column; it is built once so
    // each history row's check is a lookup rather than a text comparison.
    std::vector<bool> live(static_cast<size_t>(programs));
    for (int p = 0; p < programs; ++p)
        live[static_cast<size_t>(p)] = sw.GetText(p, CRstFile::kSwDelete) != "Y";
    m_rows.reserve(static_cast<size_t>(history.GetCount()));
    for (int h = 0; h < history.GetCount(); ++h) {
        if (history.GetText(h, CRstFile::kHistDelete) == "Y") continue;
        const int program = CUtility::ToInt(history.GetText(h, CRstFile::kHistSwId));
        const int pc = CUtility::ToInt(history.GetText(h, CRstFile::kHistUserId));
        // A row is skipped when its program or PC number is below zero or past its table, or when
        // its program is deleted, so Cells can index the program and user rows without checking
        // them again.
        if (program < 0 || program >= programs || !live[static_cast<size_t>(program)] || pc < 0 || pc >= pcs)
            continue;
        m_rows.push_back(h);
    }
}

// The program and PC numbers are read again from the history row rather than stored; the
// constructor's checks make both valid rows. The nine cells are appended in the header's order.
void CInstallationExport::Cells(size_t i, CSheetWorkbook::Row& cells) const {
    const CMultiTable& history = *m_rst.GetHistoryTable();
    const CMultiTable& users = *m_rst.GetUserTable();
    const int h = m_rows[i];
    const int program = CUtility::ToInt(history.GetText(h, CRstFile::kHistSwId));
    const int pc = CUtility::ToInt(history.GetText(h, CRstFile::kHistUserId));
    const CStringArray& sw = *m_rst.GetSwTable()->GetRow(program);
    // Column positions of "#USERINFO": GROUP_NAME, PC_NAME, USER_NAME lead it.
    for (int column = 0; column < 3; ++column) cells.emplace_back(users.GetText(pc, column));
    cells.emplace_back(sw[CRstFile::kSwCompany]);
    // The program name is built from the whole software row by the licence list, not taken from a
    // single column.
    cells.push_back(CLicenceList::ProgramName(sw));
    cells.emplace_back(sw[CRstFile::kSwVersion]);
    cells.emplace_back(history.GetText(h, CRstFile::kHistExeFile));
    cells.emplace_back(history.GetText(h, CRstFile::kHistPath));
    cells.emplace_back(sw[CRstFile::kSwStatus]);
}

CSheetWorkbook::SSheet CInstallationExport::Sheet() const {
    CSheetWorkbook::SSheet sheet;
    sheet.name = kSheetName;
    sheet.header = {"그룹명", "PC명",       "사용자명", "저작권사", "프로그램명",
                    "버전",   "실행파일명", "설치경로", "구분"};
    sheet.rows = m_rows.size();
    // The row callback captures this, so the sheet must not be used after this export object or
    // its result is gone.
    sheet.row = [this](size_t i, CSheetWorkbook::Row& cells) { Cells(i, cells); };
    // The list kind (0 package, 1 checklist product, 2 registry program, 3 added by hand) is a code to
    // count and filter by; every other column is a name.
    sheet.numberColumns = {false, false, false, false, false, false, false, false, true};
    return sheet;
}

bool CInstallationExport::Write(const std::string& path, std::string& error) const {
    // A workbook with this one sheet; on failure, error carries kFailureText followed by the
    // reason.
    return CSheetWorkbook::Write({Sheet()}, path, kFailureText, error);
}
