// SPDX-License-Identifier: Apache-2.0
#pragma once

class CSingleTable;
class CMultiTable;

// The seven tables of a TLS file, owned by the file object; the merge works on them through this.
struct STlsTables {
    CSingleTable* header = nullptr;
    CMultiTable* package = nullptr;
    CMultiTable* swList = nullptr;
    CMultiTable* keyList = nullptr;
    CMultiTable* addList = nullptr;
    CMultiTable* userInfo = nullptr;
    CMultiTable* history = nullptr;
};

// Column positions of the TLS tables, fixed by the column lists the file object gives them.
enum ETlsPackageColumn { kPkgDbId, kPkgCompany, kPkgProduct, kPkgPrice, kPkgCount };
enum ETlsSwColumn {
    kSwDbId,
    kSwGubun,
    kSwCompany,
    kSwProduct,
    kSwVersion,
    kSwOriginalFile,
    kSwDispCompany,
    kSwDispProduct,
    kSwPrice,
    kSwCount
};
enum ETlsNamedColumn { kNamedCompany, kNamedProduct, kNamedVersion, kNamedOriginalFile, kNamedCount };
enum ETlsHistoryColumn { kHistStatus, kHistListId, kHistUserInfoId, kHistExeFile, kHistPath };
