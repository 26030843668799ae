// SPDX-License-Identifier: Apache-2.0
#include "result/CCompanyInfo.h"

#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CUtility.h"
#include "result/CRstFile.h"

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

std::string Field(const CDataTable& table, const char* column) {
    std::string value = table.GetCell(0, column);
    return value == "-" ? std::string() : value;
}

// Spaces, tabs and line breaks only.
std::string Trim(const std::string& text) { return CUtility::Trim(text, " \t\r\n"); }

// A memo keeps its line breaks and tabs as escapes so that the row stays one line of 21 cells. A lone
// LF or CR (as a Linux text field gives) is a line break too: written raw it would split the row.
std::string EscapeMemo(std::string memo) {
    ReplaceAll(memo, "\r\n", "<BR>");
    ReplaceAll(memo, "\n", "<BR>");
    ReplaceAll(memo, "\r", "<BR>");
    ReplaceAll(memo, "\t", "<TAB>");
    return memo;
}

} // namespace

void CCompanyInfo::LoadFrom(const CDataTable& baseInfo) {
    if (baseInfo.GetCount() != 1) {
        *this = CCompanyInfo();
        return;
    }
    m_strCheckDept = Field(baseInfo, "CORP_NAME");
    m_strChecker = Field(baseInfo, "CEO_NAME");
    m_strConfirmDept = Field(baseInfo, "IDENTIFIER_POSITION");
    m_strConfirmer = Field(baseInfo, "IDENTIFIER_NAME");
    m_strPcCount = Field(baseInfo, "PC_COUNT");
    std::string memo = baseInfo.GetCell(0, "MEMO");
    ReplaceAll(memo, "<BR>", "\r\n");
    ReplaceAll(memo, "<TAB>", "\t");
    m_strMemo = memo == "-" ? std::string() : memo;
}

void CCompanyInfo::LoadFrom(CRstFile& rst) {
    LoadFrom(*rst.GetBaseInfoTable());
    if (rst.GetBaseInfoTable()->GetCount() == 0) m_strPcCount = std::to_string(rst.GetUserTable()->GetCount());
}

std::string CCompanyInfo::BuildBaseInfoLine() const {
    auto flat = [](const std::string& text) { return CUtility::FlattenText(text); };
    // AREA .. CORP_NO, CORP_NAME, BUSI_NO, CEO_NAME, CEO_NO, IDENTIFIER_NAME, IDENTIFIER_POSITION,
    // IDENTIFIER_RANK, PC_COUNT, CORP_TEL, CORP_ADDRESS, MEMO, PEOPLE_COUNT
    std::string line(9, '\t');
    line += flat(m_strCheckDept) + "\t\t";
    line += flat(m_strChecker) + "\t\t";
    line += flat(m_strConfirmer) + "\t";
    line += flat(m_strConfirmDept) + "\t\t";
    line += flat(m_strPcCount) + "\t\t\t";
    line += EscapeMemo(m_strMemo) + "\t0";
    return line;
}

void CCompanyInfo::StoreIn(CRstFile& rst) const { rst.GetBaseInfoTable()->AddRowText(BuildBaseInfoLine(), "\t"); }

CCompanyInfo::EField CCompanyInfo::Validate(std::string& message) {
    std::string* names[] = {&m_strCheckDept, &m_strChecker, &m_strConfirmDept, &m_strConfirmer};
    std::string trimmed[4];
    for (int f = kCheckDept; f <= kConfirmer; ++f) trimmed[f] = Trim(*names[f]);
    for (int f = kCheckDept; f <= kConfirmer; ++f) {
        if (!trimmed[f].empty()) continue;
        // The panel shows the trimmed names again so the user sees what counted as missing.
        for (int g = kCheckDept; g <= kConfirmer; ++g) *names[g] = trimmed[g];
        message = MissingMessage(static_cast<EField>(f));
        return static_cast<EField>(f);
    }
    message.clear();
    return kNone;
}

std::string CCompanyInfo::MissingMessage(EField field) {
    switch (field) {
    case kCheckDept: return "점검부서를 입력해 주세요";
    case kChecker: return "점검자명을 입력해 주세요";
    case kConfirmDept: return "확인부서를 입력해 주세요";
    case kConfirmer: return "확인자명을 입력해 주세요";
    default: return {};
    }
}
