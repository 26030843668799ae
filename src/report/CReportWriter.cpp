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
    const std::string page = Page(kind);
    if (page.empty()) return {};
    return WritePage(kind, page);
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

std::string CReportWriter::WritePage(EReportKind kind, const std::string& page) {
    const std::string path = m_folder + "/" + FileName(kind);
    CSafeFile file;
    if (!file.Open(path) || !file.Write(TextMode(Utf8ToCp949(page))) || !file.Commit()) {
        m_lastError = path + ": " + file.Error();
        return {};
    }
    return path;
}
