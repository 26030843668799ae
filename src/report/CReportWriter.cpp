// SPDX-License-Identifier: Apache-2.0
#include "report/CReportWriter.h"

#include <cstring>

#include "app/CWorkFolders.h"
#include "core/CSafeFile.h"
#include "core/CTextCodec.h"
#include "report/CReportPages.h"

namespace {

// The pages are written in text mode: any line feed stands as CR LF on disk (the pages hold none of
// their own, so this only matters for a value that somehow carries one). Applies to bytes[from..].
void TextMode(std::string& bytes, size_t from) {
    if (std::memchr(bytes.data() + from, '\n', bytes.size() - from) == nullptr) return;
    std::string out;
    out.reserve(bytes.size() - from);
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') out += '\r';
        out += bytes[i];
    }
    bytes.resize(from);
    bytes += out;
}

// The page's CP949 bytes are gathered into blocks this large before they go to the file, whose buffer
// takes them while they are still in the processor's cache.
constexpr size_t kBlock = 64 * 1024;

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
    case EReportKind::UsageByGroup: return "부서별 사용현황.html";
    }
    return {};
}

const std::vector<EReportKind>& CReportWriter::AllKinds() {
    static const std::vector<EReportKind> kinds = {EReportKind::ResultSheet, EReportKind::ResultSheetWithPrices,
                                                   EReportKind::UsageBySw, EReportKind::UsageByPc,
                                                   EReportKind::UsageByGroup};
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
    case EReportKind::UsageByGroup: return pages.UsageByGroup();
    }
    return {};
}

// The page goes to the file in the pieces it is built in, each converted on its way into one reused
// block; no page is ever held whole.
std::string CReportWriter::WritePage(EReportKind kind, const CReportPages& pages) {
    const std::string path = m_folder + "/" + FileName(kind);
    CSafeFile file;
    bool written = file.Open(path);
    if (m_bBypassCache) file.BypassCache();
    std::string block;
    // A piece is added to the block (converted, or as it is when the page comes in CP949 already) and
    // the block goes to the file once full.
    auto added = [&](size_t from) {
        TextMode(block, from);
        if (block.size() >= kBlock) {
            written = file.Write(block);
            block.clear();
        }
    };
    const CReportPages::TPageSink sink = [&](std::string_view piece) {
        if (!written) return;
        const size_t from = block.size();
        AppendUtf8ToCp949(block, piece);
        added(from);
    };
    const CReportPages::TPageSink bytesSink = [&](std::string_view piece) {
        if (!written) return;
        // A piece with no line feed goes to the file as it is, after the block.
        if (std::memchr(piece.data(), '\n', piece.size()) == nullptr) {
            written = (block.empty() || file.Write(block)) && file.Write(piece);
            block.clear();
            return;
        }
        const size_t from = block.size();
        block += piece;
        added(from);
    };
    if (written) {
        block.reserve(2 * kBlock);
        switch (kind) {
        case EReportKind::ResultSheet: pages.ResultSheet(false, sink); break;
        case EReportKind::ResultSheetWithPrices: pages.ResultSheet(true, sink); break;
        case EReportKind::UsageBySw: pages.UsageBySw(sink); break;
        case EReportKind::UsageByPc: pages.UsageByPc(bytesSink, true); break;
        case EReportKind::UsageByGroup: pages.UsageByGroup(sink); break;
        }
        written = written && file.Write(block);
    }
    if (!written || !file.Commit()) {
        m_lastError = path + ": " + file.Error();
        return {};
    }
    return path;
}

std::string CReportWriter::WriteHtml(const std::string& folder, const std::string& fileName, std::string_view page,
                                     std::string& error) {
    error.clear();
    if (!CWorkFolders::Make(folder)) {
        error = "cannot make the folder " + folder;
        return {};
    }
    const std::string path = folder + "/" + fileName;
    std::string bytes;
    bytes.reserve(page.size());
    AppendUtf8ToCp949(bytes, page);
    TextMode(bytes, 0);
    CSafeFile file;
    if (!file.Open(path) || !file.Write(bytes) || !file.Commit()) {
        error = path + ": " + file.Error();
        return {};
    }
    return path;
}
