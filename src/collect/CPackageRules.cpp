// SPDX-License-Identifier: Apache-2.0
#include "collect/CPackageRules.h"

#include <algorithm>

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "refdata/CPackageFile.h"

// Reads every package and edition row once; the file pointer and both row counts are kept for
// IsBuiltFrom.
void CPackageRules::Build(CPackageFile& file) {
    m_pSource = &file;
    m_packages.clear();
    m_editions.clear();
    m_firstEdition.clear();
    const CMultiTable& packages = *file.GetPackages();
    const CMultiTable& subs = *file.GetSubs();
    m_packageRows = packages.GetCount();
    m_editionRows = subs.GetCount();

    for (int p = 0; p < m_packageRows; ++p) {
        SPackageRule rule{
            packages.GetCell(p, "DB_ID"), packages.GetCell(p, "COMPANY"), packages.GetCell(p, "PRODUCT"), {}};
        // Repeated members are counted, not repeated: SUIT "10;11;10" gives ("10", 2) and ("11",
        // 1), in the order they first appear.
        for (const CCell& member : CUtility::Split(packages.GetCell(p, "SUIT"), ";")) {
            auto it = std::find_if(rule.members.begin(), rule.members.end(),
                                   [&](const auto& known) { return known.first == member; });
            if (it == rule.members.end()) {
                rule.members.emplace_back(member, 1);
            } else {
                ++it->second;
            }
        }
        m_packages.push_back(std::move(rule));
    }
    for (int s = 0; s < m_editionRows; ++s) {
        m_editions.emplace_back(subs.GetCell(s, "NAME"), subs.GetCell(s, "PRICE"));
        // try_emplace leaves an existing key alone, so for rows sharing PACKAGE_ID and SUIT the
        // earliest row is the one found.
        m_firstEdition.try_emplace(EditionKey(subs.GetCell(s, "PACKAGE_ID"), subs.GetCell(s, "SUIT")), s);
    }
}

bool CPackageRules::IsBuiltFrom(const CPackageFile* file) const {
    // A null or different file, or one whose package or "#SUB" row count changed since Build,
    // needs Build again.
    return file && file == m_pSource && file->GetPackages()->GetCount() == m_packageRows &&
           file->GetSubs()->GetCount() == m_editionRows;
}

int CPackageRules::FindEdition(const std::string& packageId, const std::string& suitKey) const {
    auto it = m_firstEdition.find(EditionKey(packageId, suitKey));
    return it == m_firstEdition.end() ? -1 : it->second;
}

std::string CPackageRules::EditionKey(const std::string& packageId, const std::string& suitKey) {
    // FindEdition must build the same text Build stored, so both use this tab join.
    return packageId + '\t' + suitKey;
}
