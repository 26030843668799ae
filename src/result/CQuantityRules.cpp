// SPDX-License-Identifier: Apache-2.0
#include "result/CQuantityRules.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "result/CRstFile.h"

namespace {

// Spaces, tabs and line breaks only.
std::string Trim(const std::string& text) { return CUtility::Trim(text, " \t\r\n"); }

SQuantityEdit Refused(const std::string& message) {
    SQuantityEdit edit;
    edit.message = message;
    return edit;
}

SQuantityEdit Unchanged() {
    SQuantityEdit edit;
    edit.accepted = true;
    return edit;
}

} // namespace

CQuantityRules::CQuantityRules(CRstFile& rst, RandomSource random) : m_rst(rst), m_random(std::move(random)) {
    if (!m_random) m_random = [] { return static_cast<unsigned>(std::rand()); };
}

long long CQuantityRules::Copies(long long installed, long long genuine) { return installed - genuine; }

long long CQuantityRules::Rate(long long installed, long long genuine) {
    if (installed == 0) return 0;
    return Copies(installed, genuine) * 100 / installed;
}

SQuantityEdit CQuantityRules::Apply(int program, EQuantity which, const std::string& text) {
    if (program < 0 || program >= m_rst.GetSwTable()->GetCount()) return Unchanged();
    std::string trimmed = Trim(text);
    if (trimmed.empty()) return Refused("수량을 입력해 주세요.");
    // Digits that do not fit would wrap to another number, perhaps one that passes the checks below.
    if (CUtility::ToCount(trimmed) >= 0 && !CUtility::CountFits(trimmed)) return Refused(kTooLargeMessage);
    const CStringArray& row = *m_rst.GetSwTable()->GetRow(program);
    const std::string& current = row[which == kInstalled ? CRstFile::kSwInstallCnt : CRstFile::kSwRightCnt];
    if (trimmed == current) return Unchanged();
    return which == kInstalled ? ApplyInstalled(program, trimmed) : ApplyGenuine(program, trimmed);
}

SQuantityEdit CQuantityRules::ApplyInstalled(int program, const std::string& text) {
    CStringArray& row = *m_rst.GetSwTable()->GetRow(program);
    long long installed = CUtility::ToCount(text);
    long long genuine = CUtility::ToCount(row[CRstFile::kSwRightCnt]);
    long long max = CUtility::ToCount(row[CRstFile::kSwMaxCnt]);
    if (installed < genuine) return Refused("설치수량이 정품수량 보다 작습니다.");
    if (installed > max) return Refused("설치수량은 최대 " + std::to_string(max) + "개 입니다.");
    if (installed < 1) return Refused("설치수량은 최소 1개이상 입니다.");
    row[CRstFile::kSwInstallCnt] = std::to_string(installed);
    MarkRemovals(program, static_cast<int>(max - installed));
    SQuantityEdit edit = Unchanged();
    edit.changed = true;
    edit.copies = Copies(installed, genuine);
    edit.rate = Rate(installed, genuine);
    return edit;
}

SQuantityEdit CQuantityRules::ApplyGenuine(int program, const std::string& text) {
    CStringArray& row = *m_rst.GetSwTable()->GetRow(program);
    long long installed = CUtility::ToCount(row[CRstFile::kSwInstallCnt]);
    long long genuine = CUtility::ToCount(text);
    // Text that is no number would be stored as -1 and give more copies than installations.
    if (genuine < 0) return Refused("수량을 입력해 주세요.");
    if (genuine > installed || installed < 1) return Refused("정품수량이 설치수량 큼니다.");
    row[CRstFile::kSwRightCnt] = std::to_string(genuine);
    SQuantityEdit edit = Unchanged();
    edit.changed = true;
    edit.copies = Copies(installed, genuine);
    edit.rate = Rate(installed, genuine);
    return edit;
}

template <typename T> void CQuantityRules::Shuffle(std::vector<T>& items) {
    if (items.empty()) return;
    for (size_t p = 0; p < items.size(); ++p) std::swap(items[p], items[m_random() % items.size()]);
}

void CQuantityRules::MarkRemovals(int program, int remove) {
    CMultiTable* history = m_rst.GetHistoryTable();
    if (program < 0 || program >= m_rst.GetSwTable()->GetCount()) return;
    bool package = (*m_rst.GetSwTable()->GetRow(program))[CRstFile::kSwStatus] == "0";

    // A single program is installed once per history entry, a package once per PC however many of its
    // members were found there, so a package's PC is removed with all its entries or not at all.
    std::vector<std::vector<int>> units;
    std::map<std::string, size_t> unitOfPc;
    for (int h : History().Rows(program)) {
        if (!package) {
            units.push_back({h});
            continue;
        }
        auto [it, added] = unitOfPc.try_emplace(std::string(history->GetText(h, CRstFile::kHistUserId)), units.size());
        if (added) units.emplace_back();
        units[it->second].push_back(h);
    }
    Shuffle(units);
    for (const std::vector<int>& unit : units) {
        const char* mark = remove > 0 ? "Y" : "N";
        for (int h : unit) history->SetText(h, CRstFile::kHistDelete, mark);
        if (remove > 0) --remove;
    }
}

// Indexed once, so each change reads only the program's own rows.
const CHistoryByProgram& CQuantityRules::History() {
    if (!m_history.IsBuilt()) m_history.Build(m_rst);
    return m_history;
}
