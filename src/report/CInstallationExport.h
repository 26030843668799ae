// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "report/CSheetWorkbook.h"

class CRstFile;

// The installations of a result as a workbook, one row per live installation (a history row not marked
// deleted, of a live program and a listed PC): group, PC, user, company, program, version, executable,
// folder and list kind, under a bold, frozen header with an auto-filter, ready for a pivot table. A
// program of the Macintosh PCs is named with " (MAC)", as the licence lists name it.
class CInstallationExport {
public:
    static constexpr const char* kSheetName = "설치 내역";
    static constexpr const char* kFailureText = "RST INSTALLATIONS CREATE FAIL : ";

    // The result must be loaded whole (Load), history rows and all.
    explicit CInstallationExport(const CRstFile& rst);

    // The "#PCHISTORY" rows that are live installations, in table order.
    const std::vector<int>& Rows() const { return m_rows; }
    // The cells of installation i (an index into Rows()).
    void Cells(size_t i, CSheetWorkbook::Row& cells) const;
    CSheetWorkbook::SSheet Sheet() const;

    // FALSE with the reason in error (also logged); path is then untouched.
    bool Write(const std::string& path, std::string& error) const;

private:
    const CRstFile& m_rst;
    std::vector<int> m_rows;
};
