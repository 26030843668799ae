// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <string_view>
#include <vector>

class CDataFile;
class CReportPages;

// The report pages, in the order the print dialog lists them.
enum class EReportKind { ResultSheet, ResultSheetWithPrices, UsageBySw, UsageByPc, UsageByGroup };

// Writes the report pages of a result into the result folder, each under its fixed name, CP949, as one
// line. A page is written to a temporary file beside the target and renamed over it, so a failed write
// leaves the previous page in place. Every operation answers the page's path, or an empty text when
// nothing was written; GetLastError then says why (empty when the folder could not be made).
class CReportWriter {
public:
    // The result folder of the program folder (CheckOut/RST).
    explicit CReportWriter(CDataFile& rst);
    CReportWriter(CDataFile& rst, std::string folder);

    std::string WriteResultSheet(bool withPrices);
    std::string WriteUsageBySw();
    std::string WriteUsageByPc();
    std::string Write(EReportKind kind);
    // The page's text (UTF-8) without writing it; empty when the file holds no result.
    std::string Page(EReportKind kind);

    // Pages written from now on go past the system's file cache, straight to the disk, for a caller that
    // does not read them back (the command line): the cache then never takes, writes out and later frees
    // the by-PC page, 100 MB for 10,000 PCs. A page shown right after stays in the cache (the default).
    void BypassCache() { m_bBypassCache = true; }

    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetLastError() const { return m_lastError; }

    // Writes a page made elsewhere (UTF-8) as the report pages are written: CP949, into folder under
    // fileName, through a temporary file. The path, or an empty text with the reason in error.
    static std::string WriteHtml(const std::string& folder, const std::string& fileName, std::string_view page,
                                 std::string& error);

    static std::string FileName(EReportKind kind);
    static const std::vector<EReportKind>& AllKinds();
    static std::string DefaultFolder();

private:
    std::string WritePage(EReportKind kind, const CReportPages& pages);

    CDataFile& m_rst;
    std::string m_folder;
    std::string m_lastError;
    bool m_bBypassCache = false;
};
