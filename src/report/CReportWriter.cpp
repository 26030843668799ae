// SPDX-License-Identifier: Apache-2.0
#include "report/CReportWriter.h"

#include "app/CWorkFolders.h"
#include "core/CSafeFile.h"
#include "core/CTextCodec.h"
#include "report/CReportPages.h"

namespace {

// The pages are written in text mode: any line feed stands as CR LF on disk (the pages hold none of
// their own, so this only matters for a value that somehow carries one).
std::string TextMode(std::string bytes) {
    if (bytes.find('\n') == std::string::npos) return bytes;
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace

CReportWriter::CReportWriter(CDataFile& rst) : CReportWriter(rst, DefaultFolder()) {}

CReportWriter::CReportWriter(CDataFile& rst, std::string folder) : m_rst(rst), m_folder(std::move(folder)) {}

std::string CReportWriter::DefaultFolder() { return CWorkFolders::Rst(); }

std::string CReportWriter::FileName(EReportKind kind) {
    switch (kind) {
    case EReportKind::ResultSheet: return "SW 점검결과 확인표.html";
    case EReportKind::ResultSheetWithPrices: return "SW 점검결과 확인표(소비자가포함).html";
    case EReportKind::UsageBySw: return "SW별 사용현황.html";
    case EReportKind::UsageByPc: return "PC별 사용현황.html";
    }
    return {};
}

const std::vector<EReportKind>& CReportWriter::AllKinds() {
    static const std::vector<EReportKind> kinds = {EReportKind::ResultSheet, EReportKind::ResultSheetWithPrices,
                                                   EReportKind::UsageBySw, EReportKind::UsageByPc};
    return kinds;
}

std::string CReportWriter::WriteResultSheet(bool withPrices) {
    return Write(withPrices ? EReportKind::ResultSheetWithPrices : EReportKind::ResultSheet);
}

std::string CReportWriter::WriteUsageBySw() { return Write(EReportKind::UsageBySw); }

std::string CReportWriter::WriteUsageByPc() { return Write(EReportKind::UsageByPc); }

std::string CReportWriter::Write(EReportKind kind) {
    m_lastError.clear();
    if (!CWorkFolders::Make(m_folder)) return {};
    const CReportPages pages(m_rst);
    if (!pages.IsValid()) {
        m_lastError = "the file holds no result tables";
        return {};
    }
    return WritePage(kind, pages);
}

std::string CReportWriter::Page(EReportKind kind) {
    m_lastError.clear();
    const CReportPages pages(m_rst);
    if (!pages.IsValid()) {
        m_lastError = "the file holds no result tables";
        return {};
    }
    switch (kind) {
    case EReportKind::ResultSheet: return pages.ResultSheet(false);
    case EReportKind::ResultSheetWithPrices: return pages.ResultSheet(true);
    case EReportKind::UsageBySw: return pages.UsageBySw();
    case EReportKind::UsageByPc: return pages.UsageByPc();
    }
    return {};
}

// The page goes to the file in the pieces it is built in, each converted on its way; the usage by PC
// (the one page that grows with the history) is never held whole.
std::string CReportWriter::WritePage(EReportKind kind, const CReportPages& pages) {
    const std::string path = m_folder + "/" + FileName(kind);
    CSafeFile file;
    bool written = file.Open(path);
    const CReportPages::TPageSink sink = [&](std::string_view piece) {
        written = written && file.Write(TextMode(Utf8ToCp949(piece)));
    };
    if (written) {
        switch (kind) {
        case EReportKind::ResultSheet: sink(pages.ResultSheet(false)); break;
        case EReportKind::ResultSheetWithPrices: sink(pages.ResultSheet(true)); break;
        case EReportKind::UsageBySw: sink(pages.UsageBySw()); break;
        case EReportKind::UsageByPc: pages.UsageByPc(sink); break;
        }
    }
    if (!written || !file.Commit()) {
        m_lastError = path + ": " + file.Error();
        return {};
    }
    return path;
}
