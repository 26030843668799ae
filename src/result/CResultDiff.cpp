// SPDX-License-Identifier: Apache-2.0
#include "result/CResultDiff.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <unordered_map>

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "result/CRstFile.h"

namespace {

// Programs of both results by their key, numbered in the order they are first met.
class CProgramKeys {
public:
    // Returns the key's number and sets `added` when the key is new. A new key gets the map's size
    // before insertion, so ids run 0, 1, 2… and equal the index at which ReadSide appends the
    // program to the shared list.
    int Id(std::string key, bool& added) {
        auto [it, fresh] = m_ids.emplace(std::move(key), static_cast<int>(m_ids.size()));
        added = fresh;
        return it->second;
    }

private:
    std::unordered_map<std::string, int> m_ids;
};

// Joins company, product, version, status and gubun, each followed by a tab, so a field holding
// text that runs into the next field cannot make two different rows share a key. Rows of either
// result with all five fields equal become one program.
std::string ProgramKey(const CDataTable& sw, int row) {
    std::string key;
    for (int column : {CRstFile::kSwCompany, CRstFile::kSwProduct, CRstFile::kSwVersion, CRstFile::kSwStatus,
                       CRstFile::kSwGubun}) {
        key += sw.GetText(row, column);
        key += '\t';
    }
    return key;
}

// f(program, pc) for every live history row of a result, whichever way it was loaded.
template <class F>
void ForEachLiveHistory(const CRstFile& rst, F&& f) {
    // When the result carries its history as ids, those are used directly and the table scan below
    // is skipped.
    if (const CRstFile::CHistoryIds* ids = rst.HistoryIds()) {
        ids->ForEach(f);
        return;
    }
    const CMultiTable& history = *rst.GetHistoryTable();
    for (int h = 0; h < history.GetCount(); ++h) {
        // A row marked removed ("Y") is not an installation; any other mark counts as live.
        if (history.GetText(h, CRstFile::kHistDelete) == "Y") continue;
        f(CUtility::ToInt(history.GetText(h, CRstFile::kHistSwId)),
          CUtility::ToInt(history.GetText(h, CRstFile::kHistUserId)));
    }
}

// One result as the comparison sees it: its live programs by key, its PCs by name, and each PC's
// installations as sorted program keys.
struct SSide {
    std::vector<int> keyOf;          // "#SWLIST" row -> program key, -1 for a deleted row
    std::vector<std::string> pcKey;  // group TAB name, per "#USERINFO" row
    // Per-PC slices of one shared array: with first = [0, 2, 3], PC 0 owns keys[0..1] and PC 1
    // owns keys[2].
    std::vector<size_t> first;       // PC u's keys are keys[first[u]] .. keys[first[u + 1] - 1], ascending
    std::vector<int> keys;
};

// Both results are read with the same CProgramKeys, so a given id names the same program on either
// side. `older` chooses which half of each SProgram's counts and presence flag this result fills.
void ReadSide(const CRstFile& rst, CProgramKeys& programKeys, std::vector<CResultDiff::SProgram>& programs,
              bool older, SSide& side) {
    const CMultiTable& sw = *rst.GetSwTable();
    const int swCount = sw.GetCount();
    side.keyOf.assign(static_cast<size_t>(swCount), -1);
    std::vector<bool> isPackage(static_cast<size_t>(swCount), false);
    for (int p = 0; p < swCount; ++p) {
        // Deleted rows keep keyOf -1, so their history rows are dropped later by `live`.
        if (sw.GetText(p, CRstFile::kSwDelete) == "Y") continue;
        bool added = false;
        const int id = programKeys.Id(ProgramKey(sw, p), added);
        // Only the first row met with a key fills the program's descriptive fields; later rows
        // with that key only add their counts.
        if (added) {
            CResultDiff::SProgram program;
            program.company = sw.GetText(p, CRstFile::kSwCompany);
            program.product = sw.GetText(p, CRstFile::kSwProduct);
            program.version = sw.GetText(p, CRstFile::kSwVersion);
            program.status = sw.GetText(p, CRstFile::kSwStatus);
            program.gubun = sw.GetText(p, CRstFile::kSwGubun);
            programs.push_back(std::move(program));
        }
        CResultDiff::SProgram& program = programs[static_cast<size_t>(id)];
        // Counts summed as the result's totals sum them.
        const long long installed = CUtility::ToCount(sw.GetText(p, CRstFile::kSwInstallCnt));
        const long long genuine = CUtility::ToCount(sw.GetText(p, CRstFile::kSwRightCnt));
        (older ? program.oldInstalled : program.newInstalled) += installed;
        (older ? program.oldGenuine : program.newGenuine) += genuine;
        (older ? program.inOld : program.inNew) = true;
        side.keyOf[static_cast<size_t>(p)] = id;
        isPackage[static_cast<size_t>(p)] = sw.GetText(p, CRstFile::kSwStatus) == "0";
    }

    const CMultiTable& users = *rst.GetUserTable();
    const int pcCount = users.GetCount();
    side.pcKey.resize(static_cast<size_t>(pcCount));
    const int groupCol = users.FindColumn("GROUP_NAME");
    const int nameCol = users.FindColumn("PC_NAME");
    for (int u = 0; u < pcCount; ++u) {
        std::string key(users.GetText(u, groupCol));
        key += '\t';
        key += users.GetText(u, nameCol);
        side.pcKey[static_cast<size_t>(u)] = std::move(key);
    }

    // Counted, then placed: every PC's keys in one array, in history order, then sorted per PC.
    auto live = [&](int program, int pc) {
        // History ids are used as row indices here, so any id outside either table, or one
        // pointing at a deleted program row, is ignored.
        return pc >= 0 && pc < pcCount && program >= 0 && program < swCount &&
               side.keyOf[static_cast<size_t>(program)] >= 0;
    };
    // First pass: each PC's count goes into first[pc + 1], so the prefix sum below turns the
    // counts into start offsets, with first[pcCount] as the total.
    side.first.assign(static_cast<size_t>(pcCount) + 1, 0);
    ForEachLiveHistory(rst, [&](int program, int pc) {
        if (live(program, pc)) ++side.first[static_cast<size_t>(pc) + 1];
    });
    for (size_t u = 0; u < static_cast<size_t>(pcCount); ++u) side.first[u + 1] += side.first[u];
    side.keys.resize(side.first.back());
    // next[u] is where PC u's next key is written; it starts at the PC's slice start.
    std::vector<size_t> next(side.first.begin(), side.first.end() - 1);
    // A package counts once per PC: seenOn holds the PC it was last counted for.
    std::vector<int> seenOn(static_cast<size_t>(swCount), -1);
    ForEachLiveHistory(rst, [&](int program, int pc) {
        if (!live(program, pc)) return;
        const auto p = static_cast<size_t>(program);
        if (isPackage[p]) {
            if (seenOn[p] == pc) return;
            seenOn[p] = pc;
        }
        side.keys[next[static_cast<size_t>(pc)]++] = side.keyOf[p];
    });
    // Close the gaps the packages' repeated rows left.
    size_t to = 0;
    // Each slice is reserved for every live row, but skipped package repeats leave it short,
    // ending at next[u] instead of first[u + 1]. from is read before first[u] is overwritten, and
    // `to` never passes `from`, so copying down does not clobber unread keys. Example: slices
    // [0,3) holding 2 keys and [3,4): the second moves to keys[2], and first ends as [0, 2, 3].
    for (size_t u = 0; u < static_cast<size_t>(pcCount); ++u) {
        const size_t from = side.first[u], end = next[u];
        side.first[u] = to;
        std::sort(side.keys.begin() + static_cast<std::ptrdiff_t>(from),
                  side.keys.begin() + static_cast<std::ptrdiff_t>(end));
        for (size_t k = from; k < end; ++k) side.keys[to++] = side.keys[k];
    }
    side.first[static_cast<size_t>(pcCount)] = to;
    side.keys.resize(to);
}

CResultDiff::SPc PcOf(const CRstFile& rst, const SSide& side, size_t u) {
    const CMultiTable& users = *rst.GetUserTable();
    CResultDiff::SPc pc;
    pc.group = users.GetText(static_cast<int>(u), users.FindColumn("GROUP_NAME"));
    pc.name = users.GetText(static_cast<int>(u), users.FindColumn("PC_NAME"));
    pc.user = users.GetText(static_cast<int>(u), users.FindColumn("USER_NAME"));
    // The PC's program count is the length of its slice, with a package counted once.
    pc.programs = static_cast<long long>(side.first[u + 1] - side.first[u]);
    return pc;
}

// The keys of two PCs compared as sorted lists: what the later has more of is installed, what it has
// less of removed.
void ComparePc(const SSide& older, size_t oldPc, const SSide& newer, size_t newPc,
               CResultDiff::SPcChange& change) {
    const int* a = older.keys.data() + older.first[oldPc];
    const int* aEnd = older.keys.data() + older.first[oldPc + 1];
    const int* b = newer.keys.data() + newer.first[newPc];
    const int* bEnd = newer.keys.data() + newer.first[newPc + 1];
    // Advances p past the run of keys equal to *p and returns the run's length; p must not be at
    // end when called.
    auto run = [](const int*& p, const int* end) {
        const int key = *p;
        long long n = 0;
        while (p != end && *p == key) ++p, ++n;
        return n;
    };
    // Two-pointer merge of sorted lists. Example: old [1,1,4] and new [1,4,4,7] give removed {1:1}
    // and installed {4:1, 7:1}. The entries carry program ids, which Compare later renumbers.
    while (a != aEnd || b != bEnd) {
        if (b == bEnd || (a != aEnd && *a < *b)) {
            const int key = *a;
            change.removed.push_back({key, run(a, aEnd)});
        } else if (a == aEnd || *b < *a) {
            const int key = *b;
            change.installed.push_back({key, run(b, bEnd)});
        } else {
            const int key = *a;
            const long long before = run(a, aEnd), after = run(b, bEnd);
            if (after > before) change.installed.push_back({key, after - before});
            if (after < before) change.removed.push_back({key, before - after});
        }
    }
}

}  // namespace

// Same name form as the licence list uses: gubun "2" appends " (MAC)".
std::string CResultDiff::SProgram::Name() const { return gubun == "2" ? product + " (MAC)" : product; }

// The largest single change among installed, genuine and copies, used as the main sort key.
long long CResultDiff::SProgram::Size() const {
    return std::max({std::llabs(newInstalled - oldInstalled), std::llabs(newGenuine - oldGenuine),
                     std::llabs(NewCopies() - OldCopies())});
}

const char* CResultDiff::ChangeLabel(EChange change) {
    switch (change) {
        case kAdded:
            return "추가";
        case kRemoved:
            return "삭제";
        case kChanged:
            return "변경";
        case kSame:
            return "동일";
    }
    // Reached only for a value outside the enum.
    return "";
}

size_t CResultDiff::Count(EChange change) const {
    return static_cast<size_t>(std::count_if(m_programs.begin(), m_programs.end(),
                                             [change](const SProgram& p) { return p.change == change; }));
}

// Resets all earlier results first, so a CResultDiff can be reused for another pair.
void CResultDiff::Compare(const CRstFile& older, const CRstFile& newer) {
    *this = CResultDiff();
    m_oldTotals = CResultTotals::Compute(*older.GetSwTable(), *older.GetUserTable(), true);
    m_newTotals = CResultTotals::Compute(*newer.GetSwTable(), *newer.GetUserTable(), true);

    CProgramKeys keys;
    SSide oldSide, newSide;
    ReadSide(older, keys, m_programs, true, oldSide);
    ReadSide(newer, keys, m_programs, false, newSide);
    for (SProgram& p : m_programs) {
        const bool same = p.oldInstalled == p.newInstalled && p.oldGenuine == p.newGenuine;
        // A program in both results is kSame when its summed installed and genuine counts match,
        // even if its installations moved between PCs.
        p.change = !p.inOld ? kAdded : !p.inNew ? kRemoved : same ? kSame : kChanged;
    }

    // PCs paired by name, the n-th of a name in one with the n-th in the other.
    std::unordered_map<std::string, std::vector<size_t>> oldByName;
    // Filled from the last index down, so back() gives the lowest-numbered old PC of that name
    // still unpaired. This is what pairs the n-th PC of a name with the n-th one.
    for (size_t u = oldSide.pcKey.size(); u-- > 0;) oldByName[oldSide.pcKey[u]].push_back(u);
    std::vector<bool> oldPaired(oldSide.pcKey.size(), false);
    for (size_t u = 0; u < newSide.pcKey.size(); ++u) {
        auto it = oldByName.find(newSide.pcKey[u]);
        if (it == oldByName.end() || it->second.empty()) {
            m_addedPcs.push_back(PcOf(newer, newSide, u));
            continue;
        }
        const size_t match = it->second.back();
        it->second.pop_back();
        oldPaired[match] = true;
        SPcChange change;
        ComparePc(oldSide, match, newSide, u, change);
        // Paired PCs whose installations did not change are not listed.
        if (change.installed.empty() && change.removed.empty()) continue;
        change.pc = PcOf(newer, newSide, u);
        m_pcChanges.push_back(std::move(change));
    }
    // Old PCs left unpaired are the ones the newer result no longer has.
    for (size_t u = 0; u < oldSide.pcKey.size(); ++u) {
        if (!oldPaired[u]) m_removedPcs.push_back(PcOf(older, oldSide, u));
    }

    // The program list in its order; the PCs' entries follow their programs to their new places.
    std::vector<int> order(m_programs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    using TRank = std::tuple<bool, long long, long long, std::string, std::string, std::string, std::string,
                             std::string>;
    std::vector<TRank> ranks;
    ranks.reserve(m_programs.size());
    for (const SProgram& p : m_programs) {
        const long long total = std::llabs(p.newInstalled - p.oldInstalled) +
                                std::llabs(p.newGenuine - p.oldGenuine) +
                                std::llabs(p.NewCopies() - p.OldCopies());
        // Changed programs come before unchanged ones because false sorts first. Within each
        // group, larger Size comes first, then larger total change, both negated so the ascending
        // order puts them first. Ties fall back to the name and the remaining key fields, so the
        // order does not depend on the order in which the programs were read.
        ranks.emplace_back(p.change == kSame, -p.Size(), -total, p.Name(), p.company, p.version, p.status,
                           p.gubun);
    }
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return ranks[static_cast<size_t>(a)] < ranks[static_cast<size_t>(b)]; });
    // placeOf maps a program's id to its index in the sorted list.
    std::vector<int> placeOf(order.size());
    std::vector<SProgram> sorted;
    sorted.reserve(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        placeOf[static_cast<size_t>(order[k])] = static_cast<int>(k);
        sorted.push_back(std::move(m_programs[static_cast<size_t>(order[k])]));
    }
    m_programs = std::move(sorted);
    // PC entries hold program ids; they are renumbered to list positions and sorted so each PC
    // lists its programs in the program list's order.
    for (SPcChange& change : m_pcChanges) {
        for (auto* list : {&change.installed, &change.removed}) {
            for (SPcProgram& entry : *list) entry.program = placeOf[static_cast<size_t>(entry.program)];
            std::sort(list->begin(), list->end(),
                      [](const SPcProgram& a, const SPcProgram& b) { return a.program < b.program; });
        }
    }
    // Counts added, removed and changed programs together.
    m_changed = static_cast<size_t>(std::count_if(m_programs.begin(), m_programs.end(),
                                                  [](const SProgram& p) { return p.change != kSame; }));
}
