// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

class QPagedPaintDevice;

// Lays a report page (its HTML as UTF-8) out on sheets of paper and paints them onto a printer or a
// PDF writer, in that device's page layout. The page is cut between table rows, never through one; the
// column header of the page's list is repeated at the top of every sheet the list continues on; each
// sheet carries "n / m" at its foot.
//
// Large pages are laid out a slice at a time, so memory stays flat however many rows the page holds.
class CReportPrinter {
public:
    explicit CReportPrinter(std::string html);

    // False when nothing could be painted (the device refused the painter); GetLastError says why.
    bool Print(QPagedPaintDevice& device);
    // Sheets of the last Print.
    int PageCount() const { return m_pageCount; }
    const std::string& GetLastError() const { return m_lastError; }

    // Maps the Windows fonts the pages name to installed Korean fonts, for printing and for display.
    static void SubstituteFonts();

    // Writes the page as an A4 portrait PDF into path, which it creates or truncates. The caller gives its
    // own temporary file there and puts it in place when this succeeds, so that a failure, a stop or a
    // kill never leaves a partial PDF under the name (see CSafeFile).
    static bool WritePdf(const std::string& html, const std::string& path, std::string& error);

private:
    std::string m_html;
    int m_pageCount = 0;
    std::string m_lastError;
};
