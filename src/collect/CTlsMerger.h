// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collect/CFirstRowIndex.h"
#include "collect/CPackageRules.h"
#include "collect/STlsTables.h"

class CDataFile;
class CDataTable;
class CPackageFile;

// Merges the tables of loaded IPT files into the tables of a TLS file: counts, history rows, package
// detection and the vendor order.
//
// Every product row is matched against the entries already collected; the first equal entry in list
// order counts it. The entries are found through indexes keyed by exactly the cells that are compared,
// so the answer is the one a scan of the list from the top would give, while the cost of a merge no
// longer grows with the number of entries collected so far.
class CTlsMerger {
public:
    explicit CTlsMerger(const STlsTables& tables);

    // The package file whose packages are folded; none folds nothing.
    void SetPackageFile(CPackageFile* package) { m_pPackage = package; }
    CPackageFile* GetPackageFile() const { return m_pPackage; }

    // Merges one loaded IPT file. 1 when merged; 0 when its user-information row is empty (then no
    // table has changed).
    int Merge(CDataFile& ipt);
    // Folds the products of one PC that form a known package edition into a package count and removes
    // them from the PC's list.
    void Packaging(CDataTable& iptSwList, int userInfoId);
    // Moves the entries of the major vendors to the front of "#SWLIST" and renumbers their history.
    void OrderByVendor();

private:
    void MergeSwList(CDataTable& iptSwList, const std::string& gubun, int userInfoId);
    void MergeNamedList(CDataTable& iptList, CMultiTable& tlsList, CFirstRowIndex& index, const char* status,
                        int userInfoId);
    int CountInPackage(const std::string& dbId, const std::string& company, const std::string& product,
                       const std::string& price);
    void AddHistory(const char* status, int listId, int userInfoId, std::string_view exeFile,
                    std::string_view path);
    static void RaiseCount(CCell& count);
    static bool IsMajorVendor(std::string_view company);

    STlsTables m_t;
    CPackageFile* m_pPackage = nullptr;
    CPackageRules m_rules;
    CFirstRowIndex m_swByKeyA;      // DB_ID, DISP_PRODUCT, PRICE, GUBUN
    CFirstRowIndex m_swByKeyB;      // DB_ID, GUBUN, DISP_COMPANY, DISP_PRODUCT, PRICE
    CFirstRowIndex m_keyListIndex;  // COMPANY, PRODUCT, VERSION, ORIGINAL_FILE
    CFirstRowIndex m_addListIndex;  // likewise
    CFirstRowIndex m_packageIndex;  // DB_ID, COMPANY, PRODUCT, PRICE
    std::string m_key;
    std::string m_line; // a history row's text, as it is put together
    // MergeSwList's keys made ahead of their questions.
    static constexpr size_t kKeysAhead = 4;
    struct SKeyAhead {
        std::string key;
        uint64_t hash = 0;
        bool keyA = false;
    };
    SKeyAhead m_ahead[kKeysAhead];
    // Packaging's (id, row) pairs, kept for their capacity. The first eight bytes of the id ride along
    // as a number, so that sorting short ids compares numbers instead of calling memcmp.
    struct SIdRow {
        uint64_t head;
        std::string_view id;
        int row;
    };
    std::vector<SIdRow> m_rowsById;
    static bool IdRowLess(const SIdRow& a, const SIdRow& b);
};
