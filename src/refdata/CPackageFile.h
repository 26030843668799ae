// SPDX-License-Identifier: Apache-2.0
#pragma once
#include "refdata/CReferenceFile.h"

class CMultiTable;

// "package.dat": the packages (suites) with their member products ("#PACKAGE") and the editions that an
// exact set of members stands for ("#SUB"). The package detection reads the tables; there is no index.
class CPackageFile : public CReferenceFile {
public:
    enum EPackageColumn { kDbId, kCompany, kProduct, kSuit };
    enum ESubColumn { kSubPackageId, kSubName, kSubPrice, kSubSuit };

    CPackageFile();
    // A file without packages is refused: no package could ever be recognised with it.
    bool Load(const std::string& path) override;

    CMultiTable* GetPackages() const { return m_pPackages; }
    CMultiTable* GetSubs() const { return m_pSubs; }

private:
    CMultiTable* m_pPackages = nullptr;
    CMultiTable* m_pSubs = nullptr;
};
