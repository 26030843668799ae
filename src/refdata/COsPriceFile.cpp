// SPDX-License-Identifier: Apache-2.0
#include "refdata/COsPriceFile.h"

#include "core/CMultiTable.h"
#include "core/CUtility.h"

COsPriceFile::COsPriceFile()
    : CReferenceFile({"CHECKLIST FILE OPEN FAIL : ", "", "OSPRICE DECRYPT FAIL", "OSPRICE DAMAGED"}) {
    m_pList = AddMultiSection("#OSPRICE", "NAME\tPRICE", "OSPRICE INSERT FALE : ");
}

// FindPrice reads every row and does not stop at the first match, so when a name is listed twice
// the last row with a digits-only price wins. A later row whose price is not digits does not undo
// an earlier good one: the rows "Win(Pro)\t5000" and then "Win(Pro)\tx" give 5000.
bool COsPriceFile::FindPrice(const std::string& osName, std::string& price) const {
    // A few dozen rows, asked once per scan: no index.
    const std::string name = CUtility::Trim(osName);
    if (name.empty()) return false;
    bool found = false;
    for (int r = 0; r < m_pList->GetCount(); ++r) {
        const CStringArray& row = *m_pList->GetRow(r);
        if (CUtility::Trim(row[kName].str()) != name) continue;
        const std::string cell = CUtility::Trim(row[kPrice].str());
        if (cell.empty() || cell.find_first_not_of("0123456789") != std::string::npos) continue;
        price = cell;
        found = true;
    }
    return found;
}

std::string COsPriceFile::PriceOf(const COsPriceFile* file, const std::string& osName, ESource* source) {
    std::string price;
    ESource from = kFromFile;
    if (!file || !file->FindPrice(osName, price)) {
        price = CUtility::GetOsPrice(osName);
        // A built-in "0" is what marks a name as unpriced, so it yields kNoPrice. A file row whose
        // price is "0" passes the digit check and still counts as kFromFile.
        from = price == "0" ? kNoPrice : kBuiltIn;
    }
    if (source) *source = from;
    return price;
}

const char* COsPriceFile::SourceText(ESource source) {
    switch (source) {
    case kFromFile: return "osprice.dat";
    case kBuiltIn: return "built-in";
    default: return "none";
    }
}
