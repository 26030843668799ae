// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result/CRstFile.h"

class CDataFile;
class CDataTable;

// Builds the HTML report pages of a result (UTF-8 text, one line, no final line break) from the RST
// tables as they are in memory (or the history's numbers, of a result loaded for reports): the result sheet with or without consumer prices, usage by program,
// usage by PC and usage by group. Deletion marks are not looked at, so a program deleted since the last save still prints.
// Writing the pages to disk is CReportWriter's business.
class CReportPages {
public:
    // Reads the tables of rst through FindTable; the object must outlive the pages built from it.
    explicit CReportPages(CDataFile& rst);

    // False when the file lacks one of the list sections (it is not a result).
    bool IsValid() const;

    // Receives a page in pieces, in order; every piece ends at a whole character.
    using TPageSink = std::function<void(std::string_view)>;

    // Each answers an empty text when the result is not valid.
    std::string ResultSheet(bool withPrices) const;
    std::string UsageBySw() const;
    std::string UsageByPc() const;
    // The same pages handed over in pieces of about 64 KB as they are built (nothing when the result is
    // not valid), so that writing one never holds it whole.
    void ResultSheet(bool withPrices, const TPageSink& sink) const;
    void UsageBySw(const TPageSink& sink) const;
    // The same page handed over in pieces of about 64 KB as it is built, so that writing it needs no
    // more memory than a piece however many PCs the result holds. Nothing is handed over when the result
    // is not valid.
    void UsageByPc(const TPageSink& sink) const;
    // The same in CP949 (as Utf8ToCp949 would make of each piece), for the writer: the rows every PC
    // repeats are converted once instead of once per PC. The pieces are then of about a megabyte, which
    // a file takes as they are, without copying them into its buffer.
    void UsageByPc(const TPageSink& sink, bool cp949) const;

    // Usage by group (부서별 사용현황): each group's PCs and, per program, its installations in the group
    // and on how many of the group's PCs, with the group's subtotal and the grand total. Installations are
    // counted as the usage-by-PC page counts them, so a group's subtotal is the sum of its PCs' totals there.
    std::string UsageByGroup() const;
    void UsageByGroup(const TPageSink& sink) const;

    // The pieces every page is made of, for pages that are not a single result's (a comparison of two):
    // the page head up to the title box, with the comment and total styles; the column header table
    // around its cells; the opening of a data table.
    static std::string StandardHead(const std::string& title);
    static std::string ColumnHeader(const std::string& cells);
    static const char* DataTableOpen();

    // The value, or n times "&nbsp;" when it is "-", so that an absent value keeps its cell open.
    static std::string NbspIfDash(const std::string& value, int n);
    // Every value taken from the result goes through this: names come from executables and typing.
    static std::string Escape(const std::string& value);

private:
    // Hands page over to sink whenever it has grown to a piece.
    void AppendSheetRows(std::string& page, bool withPrices, const TPageSink& sink) const;
    void AppendSignatures(std::string& page) const;
    std::string BaseInfo(const std::string& column) const;

    CDataTable* m_baseInfo = nullptr;
    CDataTable* m_userInfo = nullptr;
    CDataTable* m_swList = nullptr;
    CDataTable* m_history = nullptr;
    // A result loaded for reports holds only these of its history (see CRstFile::LoadForReports).
    const CRstFile::CHistoryIds* m_historyIds = nullptr;
};
