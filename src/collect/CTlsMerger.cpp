// SPDX-License-Identifier: Apache-2.0
#include "collect/CTlsMerger.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/CBreakCursor.h"
#include "core/CDataFile.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "refdata/CPackageFile.h"

namespace {

// The first eight bytes of an id, the first one highest (zeros after a shorter id).
uint64_t IdHead(std::string_view id) {
    uint64_t head = 0;
    const size_t n = std::min<size_t>(id.size(), 8);
    for (size_t i = 0; i < n; ++i) head |= uint64_t{static_cast<unsigned char>(id[i])} << (56 - 8 * i);
    return head;
}

const CCell kNoColumn = "ERROR : Out Of Bounds Index";

// The cell of a row under a column found with FindColumn; a missing column reads as GetCell answers it.
const CCell& Cell(const CStringArray& row, int column) {
    if (column < 0 || static_cast<size_t>(column) >= row.size()) return kNoColumn;
    return row[static_cast<size_t>(column)];
}

// Column positions of an IPT list, looked up once per file instead of once per cell.
struct SIptColumns {
    explicit SIptColumns(const CDataTable& t)
        : dbId(t.FindColumn("DB_ID")),
          company(t.FindColumn("COMPANY")),
          product(t.FindColumn("PRODUCT")),
          version(t.FindColumn("VERSION")),
          originalFile(t.FindColumn("ORIGINAL_FILE")),
          exeFile(t.FindColumn("EXE_FILE")),
          dispCompany(t.FindColumn("DISP_COMPANY")),
          dispProduct(t.FindColumn("DISP_PRODUCT")),
          price(t.FindColumn("PRICE")),
          path(t.FindColumn("PATH")) {}
    int dbId, company, product, version, originalFile, exeFile, dispCompany, dispProduct, price, path;
};

// The list kinds, as STATUS of the history.
constexpr const char* kStatusPackage = "0";
constexpr const char* kStatusSwList = "1";
constexpr const char* kStatusKeyList = "2";
constexpr const char* kStatusAddList = "3";

const std::array<std::string, 10>& MajorVendorsLower() {
    static const std::array<std::string, 10> vendors = {
        AsciiLower("Microsoft"), AsciiLower("Adobe"), AsciiLower("Symantec"), AsciiLower("Borland"),
        AsciiLower("Quark"),     "한글과컴퓨터",      "세중나모인터렉티브",   "안철수연구소",
        "이스트소프트",          "인텔리코리아"};
    return vendors;
}

}  // namespace

CTlsMerger::CTlsMerger(const STlsTables& tables)
    : m_t(tables),
      m_swByKeyA({kSwDbId, kSwDispProduct, kSwPrice, kSwGubun}),
      m_swByKeyB({kSwDbId, kSwGubun, kSwDispCompany, kSwDispProduct, kSwPrice}),
      m_keyListIndex({kNamedCompany, kNamedProduct, kNamedVersion, kNamedOriginalFile}),
      m_addListIndex({kNamedCompany, kNamedProduct, kNamedVersion, kNamedOriginalFile}),
      m_packageIndex({kPkgDbId, kPkgCompany, kPkgProduct, kPkgPrice}) {}

int CTlsMerger::Merge(CDataFile& ipt) {
    // What the merge adds stays for the whole collection: its long texts are cut from blocks of their
    // own, apart from those of the input files.
    const CCellBulkScope bulk(CCellBulkScope::kCollecting);
    CDataTable* header = ipt.FindTable("#HEADER");
    CDataTable* user = ipt.FindTable("#USERINFO");
    CDataTable* swList = ipt.FindTable("#SWLIST");
    CDataTable* keyList = ipt.FindTable("#KEYLIST");
    CDataTable* addList = ipt.FindTable("#ADDLIST");
    if (!header || !user || !swList || !keyList || !addList) return 0;

    // An empty user row joins to no cells, which the table refuses: the PC is not counted at all.
    int userInfoId = m_t.userInfo->AddRowText(user->JoinRow(0), "\t");
    if (userInfoId < 0) return 0;

    // Files of the other platform keep their rows apart and carry no packages, key or added lists.
    const std::string gubun = header->GetCell(0, "VeskarVer") == "6" ? "2" : "1";
    if (gubun == "1") Packaging(*swList, userInfoId);
    MergeSwList(*swList, gubun, userInfoId);
    if (gubun == "2") return 1;
    MergeNamedList(*keyList, *m_t.keyList, m_keyListIndex, kStatusKeyList, userInfoId);
    MergeNamedList(*addList, *m_t.addList, m_addListIndex, kStatusAddList, userInfoId);
    return 1;
}

void CTlsMerger::MergeSwList(CDataTable& iptSwList, const std::string& gubun, int userInfoId) {
    const SIptColumns c(iptSwList);
    const int rows = iptSwList.GetCount();
    // A row's key is made and hashed a few rows ahead of its question, and its slot asked for meanwhile.
    auto prepare = [&](int j) {
        SKeyAhead& a = m_ahead[static_cast<size_t>(j) % kKeysAhead];
        const CStringArray& row = *iptSwList.GetRow(j);
        const CCell& dbId = Cell(row, c.dbId);
        // A checklist product is the same product whoever made it; rows without a checklist id (the
        // operating system) and rows of the other platform are told apart by their maker too.
        a.keyA = dbId != "0" && gubun != "2";
        if (a.keyA) {
            CFirstRowIndex::MakeKey(a.key, {dbId, Cell(row, c.dispProduct), Cell(row, c.price), gubun});
        } else {
            CFirstRowIndex::MakeKey(a.key, {dbId, gubun, Cell(row, c.dispCompany), Cell(row, c.dispProduct),
                                            Cell(row, c.price)});
        }
        a.hash = CFirstRowIndex::Hash(a.key);
        (a.keyA ? m_swByKeyA : m_swByKeyB).Prefetch(a.hash);
    };
    for (int j = 0; j < rows && j < static_cast<int>(kKeysAhead); ++j) prepare(j);
    for (int j = 0; j < rows; ++j) {
        const CStringArray& row = *iptSwList.GetRow(j);
        SKeyAhead& a = m_ahead[static_cast<size_t>(j) % kKeysAhead];
        int k = a.keyA ? m_swByKeyA.Find(*m_t.swList, a.key, a.hash) : m_swByKeyB.Find(*m_t.swList, a.key, a.hash);
        if (k >= 0) {
            RaiseCount((*m_t.swList->GetRow(k))[kSwCount]);
        } else {
            k = m_t.swList->AddRow(CStringArray{Cell(row, c.dbId), gubun, Cell(row, c.company), Cell(row, c.product),
                                                Cell(row, c.version), Cell(row, c.originalFile),
                                                Cell(row, c.dispCompany), Cell(row, c.dispProduct),
                                                Cell(row, c.price), "1"});
        }
        AddHistory(kStatusSwList, k, userInfoId, Cell(row, c.exeFile), Cell(row, c.path));
        if (j + static_cast<int>(kKeysAhead) < rows) prepare(j + static_cast<int>(kKeysAhead));
    }
}

void CTlsMerger::MergeNamedList(CDataTable& iptList, CMultiTable& tlsList, CFirstRowIndex& index,
                                const char* status, int userInfoId) {
    const SIptColumns c(iptList);
    const int rows = iptList.GetCount();
    // Keys made ahead of their questions, as in MergeSwList.
    auto prepare = [&](int j) {
        SKeyAhead& a = m_ahead[static_cast<size_t>(j) % kKeysAhead];
        const CStringArray& row = *iptList.GetRow(j);
        CFirstRowIndex::MakeKey(a.key, {Cell(row, c.company), Cell(row, c.product), Cell(row, c.version),
                                        Cell(row, c.originalFile)});
        a.hash = CFirstRowIndex::Hash(a.key);
        index.Prefetch(a.hash);
    };
    for (int j = 0; j < rows && j < static_cast<int>(kKeysAhead); ++j) prepare(j);
    for (int j = 0; j < rows; ++j) {
        const CStringArray& row = *iptList.GetRow(j);
        const SKeyAhead& a = m_ahead[static_cast<size_t>(j) % kKeysAhead];
        int k = index.Find(tlsList, a.key, a.hash);
        if (k >= 0) {
            RaiseCount((*tlsList.GetRow(k))[kNamedCount]);
        } else {
            k = tlsList.AddRow(CStringArray{Cell(row, c.company), Cell(row, c.product), Cell(row, c.version),
                                            Cell(row, c.originalFile), "1"});
        }
        AddHistory(status, k, userInfoId, Cell(row, c.exeFile), Cell(row, c.path));
        if (j + static_cast<int>(kKeysAhead) < rows) prepare(j + static_cast<int>(kKeysAhead));
    }
}

bool CTlsMerger::IdRowLess(const SIdRow& a, const SIdRow& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.id.size() != b.id.size()) return a.id.size() < b.id.size();
    if (a.id.size() > 8) {
        const int c = std::memcmp(a.id.data() + 8, b.id.data() + 8, a.id.size() - 8);
        if (c != 0) return c < 0;
    }
    return a.row < b.row;
}

void CTlsMerger::Packaging(CDataTable& iptSwList, int userInfoId) {
    if (!m_pPackage) return;
    if (!m_rules.IsBuiltFrom(m_pPackage)) m_rules.Build(*m_pPackage);
    if (m_rules.Packages().empty()) return;

    const SIptColumns c(iptSwList);
    const int rows = iptSwList.GetCount();
    // The PC's rows by DB_ID in row order, so each member finds its rows without reading the list.
    // (id, row) sorted: a member's rows are one run, in row order. One vector kept between files
    // instead of a map with a list per id.
    std::vector<SIdRow>& rowsById = m_rowsById;
    rowsById.clear();
    for (int i = 0; i < rows; ++i) {
        const std::string_view id = Cell(*iptSwList.GetRow(i), c.dbId).view();
        rowsById.push_back({IdHead(id), id, i});
    }
    // Any order that keeps one id's rows together and in row order will do.
    std::sort(rowsById.begin(), rowsById.end(), IdRowLess);

    std::vector<char> taken(static_cast<size_t>(rows), 0);
    std::vector<int> found;
    CStringArray ids;
    for (const SPackageRule& package : m_rules.Packages()) {
        // Each member takes the first rows of its id that no earlier package took, as many as it is
        // listed; a row belongs to one member at most.
        found.clear();
        for (const auto& [member, times] : package.members) {
            auto it = std::lower_bound(rowsById.begin(), rowsById.end(), SIdRow{IdHead(member), member, -1},
                                       IdRowLess);
            int wanted = times;
            for (; it != rowsById.end() && it->id == member; ++it) {
                const int i = it->row;
                if (wanted == 0) break;
                if (taken[static_cast<size_t>(i)]) continue;
                found.push_back(i);
                --wanted;
            }
        }
        if (found.empty()) continue;
        std::sort(found.begin(), found.end());

        ids.clear();
        for (int i : found) ids.push_back(Cell(*iptSwList.GetRow(i), c.dbId));
        CUtility::SortNumericTexts(ids, true);
        std::string suitKey;
        for (const CCell& id : ids) suitKey.append(id.view()).append(";");

        int edition = m_rules.FindEdition(package.dbId, suitKey);
        if (edition < 0) continue;
        std::string product = package.product;
        const std::string& name = m_rules.EditionName(edition);
        if (!name.empty() && name != "-") product += "(" + name + ")";
        int listId = CountInPackage(package.dbId, package.company, product, m_rules.EditionPrice(edition));

        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            const CStringArray& row = *iptSwList.GetRow(*it);
            AddHistory(kStatusPackage, listId, userInfoId, Cell(row, c.exeFile), Cell(row, c.path));
            taken[static_cast<size_t>(*it)] = 1;
        }
    }
    // The rows are removed only now, from the last one up, so the indexes above stayed valid; the list
    // ends up as if each package had removed its rows at once.
    for (int i = rows - 1; i >= 0; --i) {
        if (taken[static_cast<size_t>(i)] && !iptSwList.DeleteRow(i))
            LogWrite("Packaging : SwList Delete Fail !!!");
    }
}

int CTlsMerger::CountInPackage(const std::string& dbId, const std::string& company,
                               const std::string& product, const std::string& price) {
    CFirstRowIndex::MakeKey(m_key, {dbId, company, product, price});
    int q = m_packageIndex.Find(*m_t.package, m_key);
    if (q >= 0) {
        RaiseCount((*m_t.package->GetRow(q))[kPkgCount]);
        return q;
    }
    return m_t.package->AddRow(CStringArray{dbId, company, product, price, "1"});
}

void CTlsMerger::OrderByVendor() {
    CMultiTable& list = *m_t.swList;
    const int n = list.GetCount();
    // where[x]: the position the entry that stood at x has moved to.
    std::vector<int> where(static_cast<size_t>(n));
    std::vector<int> at(static_cast<size_t>(n));
    for (int x = 0; x < n; ++x) where[x] = at[x] = x;

    bool moved = false;
    int front = 0;
    for (int v = 0; v < n; ++v) {
        if (!IsMajorVendor((*list.GetRow(v))[kSwDispCompany])) continue;
        if (front != v) {
            list.SwapRows(front, v);
            std::swap(at[front], at[v]);
            where[at[front]] = front;
            where[at[v]] = v;
            moved = true;
        }
        ++front;
    }
    if (!moved) return;

    // A history row follows its entry. An entry that moved never comes back to where it stood (a vendor
    // entry moves once, to a lower position, and stays; any other only to higher positions), so "it
    // moved" is "where[x] != x".
    CMultiTable& history = *m_t.history;
    const int historyRows = history.GetCount();
    for (int h = 0; h < historyRows; ++h) {
        if (history.GetText(h, kHistStatus) != kStatusSwList) continue;
        int x = CUtility::ToInt(history.GetText(h, kHistListId));
        if (x < 0 || x >= n || where[x] == x) continue;
        history.SetText(h, kHistListId, CUtility::IntToText(where[x]));
    }
    m_swByKeyA.Invalidate();
    m_swByKeyB.Invalidate();
}

void CTlsMerger::AddHistory(const char* status, int listId, int userInfoId, std::string_view exeFile,
                            std::string_view path) {
    // The history keeps its rows as their text: the usual row, whose two texts are cells as a file
    // reads them (none empty, no tab or line break), is added as that text.
    auto plain = [](std::string_view cell) { return !cell.empty() && !HoldsBreak(cell); };
    if (plain(exeFile) && plain(path)) {
        m_line.assign(status).append(1, '\t');
        m_line.append(CUtility::IntToText(listId)).append(1, '\t');
        m_line.append(CUtility::IntToText(userInfoId)).append(1, '\t');
        m_line.append(exeFile).append(1, '\t').append(path);
        m_t.history->AddRowText(m_line, "\t");
        return;
    }
    // Built in place: a braced list would copy every cell once more.
    CStringArray row;
    row.reserve(kHistPath + 1);
    row.emplace_back(status);
    row.emplace_back(CUtility::IntToText(listId));
    row.emplace_back(CUtility::IntToText(userInfoId));
    row.emplace_back(exeFile);
    row.emplace_back(path);
    m_t.history->AddRow(std::move(row));
}

void CTlsMerger::RaiseCount(CCell& count) { count = CUtility::IntToText(CUtility::ToInt(count) + 1); }

bool CTlsMerger::IsMajorVendor(std::string_view company) {
    const std::string lower = AsciiLower(company);
    const auto& vendors = MajorVendorsLower();
    return std::find(vendors.begin(), vendors.end(), lower) != vendors.end();
}
