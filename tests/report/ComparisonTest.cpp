// SPDX-License-Identifier: Apache-2.0
// Two audits of one organisation compared (CResultDiff, the comparison page), and the usage-by-group
// page held against the usage-by-PC page. The organisations are made here at random and audited twice,
// with PCs added, removed and changed in between; the expectations are worked out the plain way.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <set>

#include "ResultBuilder.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "report/CComparisonPage.h"
#include "report/CReportPages.h"
#include "result/CResultDiff.h"
#include "result/CResultTotals.h"
#include "result/CRstFile.h"
#include "support/TempDir.h"

namespace {

// status "0" marks a package (see IsPackage). The other status texts are only carried into the
// result and the program key.
struct SProgramDef {
    std::string company, product, version, status;
};

struct SPcDef {
    std::string group, name, user;
    // Indices into SAudit::programs. The same index may appear more than once.
    std::vector<int> programs;  // history entries, by program definition
};

// An audit as plain data: what was found on which PC, and the licences owned per program.
struct SAudit {
    std::vector<SProgramDef> programs;
    std::vector<SPcDef> pcs;
    std::map<int, long long> genuine;  // by program definition
};

// The program catalogue both audits draw from: a few packages, makers with Korean names, and two
// programs that differ only in version or kind.
std::vector<SProgramDef> Catalogue() {
    std::vector<SProgramDef> all;
    for (int p = 0; p < 40; ++p) {
        all.push_back({p % 3 == 0 ? "한빛소프트" : "Maker " + std::to_string(p % 7),
                       "Program " + std::to_string(p), std::to_string(1 + p % 4) + ".0",
                       p < 4        ? "0"
                       : p % 5 == 0 ? "2"
                                    : "1"});
    }
    all.push_back({"Maker 1", "Program 5", "9.0", "1"});  // Program 5 in another version
    all.push_back({"Maker 1", "Program 6", "3.0", "3"});  // and Program 6 of another kind
    return all;
}

// 30 PCs spread over four groups, each with 0 to 7 entries drawn at random with repeats. Every
// program owns 0 to 2 licences.
SAudit FirstAudit(std::mt19937& random) {
    SAudit audit;
    audit.programs = Catalogue();
    for (int u = 0; u < 30; ++u) {
        SPcDef pc{"팀 " + std::to_string(u % 4), "PC-" + std::to_string(u), "사용자" + std::to_string(u), {}};
        const int n = static_cast<int>(random() % 8);
        for (int k = 0; k < n; ++k) pc.programs.push_back(static_cast<int>(random() % audit.programs.size()));
        audit.pcs.push_back(pc);
    }
    for (size_t p = 0; p < audit.programs.size(); ++p) audit.genuine[static_cast<int>(p)] = random() % 3;
    return audit;
}

// A year later: some PCs gone, some new, some with programs installed or removed, licences bought.
SAudit SecondAudit(const SAudit& first, std::mt19937& random) {
    SAudit audit;
    audit.programs = first.programs;
    for (const SPcDef& pc : first.pcs) {
        if (random() % 6 == 0) continue;
        SPcDef kept = pc;
        if (random() % 3 == 0 && !kept.programs.empty()) kept.programs.erase(kept.programs.begin());
        if (random() % 3 == 0) kept.programs.push_back(static_cast<int>(random() % audit.programs.size()));
        audit.pcs.push_back(kept);
    }
    for (int u = 0; u < 5; ++u) {
        audit.pcs.push_back({"팀 " + std::to_string(u % 5),
                             "NEW-" + std::to_string(u),
                             "신입" + std::to_string(u),
                             {static_cast<int>(random() % audit.programs.size())}});
    }
    // The same name twice: a PC audited twice in one collection.
    audit.pcs.push_back(audit.pcs.front());
    // Shuffled so the comparison cannot pair PCs by position. The duplicate also lands somewhere
    // random.
    std::shuffle(audit.pcs.begin(), audit.pcs.end(), random);
    for (size_t p = 0; p < audit.programs.size(); ++p) audit.genuine[static_cast<int>(p)] = random() % 4;
    return audit;
}

bool IsPackage(const SAudit& audit, int p) { return audit.programs[static_cast<size_t>(p)].status == "0"; }

// Installations of a PC as the reports count them: a package once, anything else once per entry.
std::map<int, long long> Counted(const SAudit& audit, const SPcDef& pc) {
    std::map<int, long long> counts;
    for (int p : pc.programs) {
        if (IsPackage(audit, p) && counts.count(p)) continue;
        ++counts[p];
    }
    return counts;
}

// The audit as a result: programs found at least once, in an order of their own, counts as found.
void MakeResult(const SAudit& audit, std::mt19937& random, CRstFile& rst) {
    std::vector<long long> installed(audit.programs.size(), 0);
    for (const SPcDef& pc : audit.pcs) {
        for (const auto& [p, n] : Counted(audit, pc)) installed[static_cast<size_t>(p)] += n;
    }
    std::vector<int> order;
    for (size_t p = 0; p < audit.programs.size(); ++p) {
        if (installed[p] > 0) order.push_back(static_cast<int>(p));
    }
    std::shuffle(order.begin(), order.end(), random);
    std::map<int, int> row;
    CDataTable* sw = rst.FindTable(CRstFile::kSwList);
    for (int p : order) {
        const SProgramDef& d = audit.programs[static_cast<size_t>(p)];
        const long long n = installed[static_cast<size_t>(p)];
        // Owned licences are capped at the installations, so genuine never exceeds installed in a
        // row.
        const long long genuine = std::min(n, audit.genuine.at(p));
        // row maps a definition index to its software-row index for the history rows below.
        row[p] =
            sw->AddRow({"7", d.status, "1", d.company, d.product, d.version, "x.exe", std::to_string(n),
                        std::to_string(genuine), std::to_string(1000 * (p + 1)), std::to_string(n), "N"});
    }
    CDataTable* users = rst.FindTable(CRstFile::kUserInfo);
    CDataTable* history = rst.FindTable(CRstFile::kHistory);
    // A PC's index in the user table is the PC number its history rows carry.
    for (size_t u = 0; u < audit.pcs.size(); ++u) {
        const SPcDef& pc = audit.pcs[u];
        users->AddRow({pc.group, pc.name, pc.user, "Intel", "Windows 10", "0", "-"});
        for (int p : pc.programs) {
            // row.at cannot miss: every entry of a PC gives its program a count of at least 1, so
            // the program got a row.
            history->AddRow({std::to_string(row.at(p)), std::to_string(u), "x.exe", "C:\\X", "N"});
        }
    }
}

// Group plus name is how a PC is recognised in both audits.
std::string PcKey(const SPcDef& pc) { return pc.group + "\t" + pc.name; }

// All four fields, so the two extra catalogue programs stay apart from the generated ones.
std::string ProgramKey(const SProgramDef& d) {
    return d.company + "\t" + d.product + "\t" + d.version + "\t" + d.status;
}

std::string ProgramKey(const CResultDiff::SProgram& p) {
    return p.company + "\t" + p.product + "\t" + p.version + "\t" + p.status;
}

// What the comparison must find, worked out PC by PC from the audits themselves.
struct SExpected {
    std::set<std::string> addedPcs, removedPcs;
    // PC key -> program key -> installed (+) or removed (-) since
    std::map<std::string, std::map<std::string, long long>> pcChanges;
};

// The nth newer PC with a key pairs with the nth older PC of that key. Newer PCs past the older
// count are added, and older ones left over are removed. A paired PC's change is newer counts
// minus older counts, with zeros dropped. For example, a program counted 2 before and 1 after
// gives -1, and the duplicated PC pairs once and is added once.
SExpected Expect(const SAudit& older, const SAudit& newer) {
    SExpected e;
    std::map<std::string, std::vector<const SPcDef*>> oldByName;
    for (const SPcDef& pc : older.pcs) oldByName[PcKey(pc)].push_back(&pc);
    std::map<std::string, size_t> used;
    for (const SPcDef& pc : newer.pcs) {
        const std::string key = PcKey(pc);
        size_t& n = used[key];
        // operator[] also creates an empty list for keys only the newer audit has. The leftover
        // loop then finds nothing to remove for them.
        if (n >= oldByName[key].size()) {
            e.addedPcs.insert(key);
            continue;
        }
        const SPcDef& before = *oldByName[key][n++];
        std::map<std::string, long long> change;
        for (const auto& [p, count] : Counted(newer, pc))
            change[ProgramKey(newer.programs[static_cast<size_t>(p)])] += count;
        for (const auto& [p, count] : Counted(older, before))
            change[ProgramKey(older.programs[static_cast<size_t>(p)])] -= count;
        std::erase_if(change, [](const auto& entry) { return entry.second == 0; });
        if (!change.empty()) e.pcChanges[key] = change;
    }
    // used[key] older PCs were paired, so every entry from there to the end of the list is
    // removed.
    for (const auto& [key, list] : oldByName) {
        for (size_t k = used[key]; k < list.size(); ++k) e.removedPcs.insert(key);
    }
    return e;
}

// Puts the diff's output into the shape of Expect: a PC's installed entries count up and its
// removed entries count down, each keyed through the diff's own program list.
SExpected Found(const CResultDiff& diff) {
    SExpected f;
    for (const CResultDiff::SPc& pc : diff.AddedPcs()) f.addedPcs.insert(pc.group + "\t" + pc.name);
    for (const CResultDiff::SPc& pc : diff.RemovedPcs()) f.removedPcs.insert(pc.group + "\t" + pc.name);
    for (const CResultDiff::SPcChange& change : diff.PcChanges()) {
        auto& programs = f.pcChanges[change.pc.group + "\t" + change.pc.name];
        for (const auto& e : change.installed)
            programs[ProgramKey(diff.Programs()[static_cast<size_t>(e.program)])] += e.count;
        for (const auto& e : change.removed)
            programs[ProgramKey(diff.Programs()[static_cast<size_t>(e.program)])] -= e.count;
    }
    return f;
}

// Totals worked out straight from the tables, to hold against those the diff reports.
SResultTotals Totals(CRstFile& rst) {
    return CResultTotals::Compute(*rst.GetSwTable(), *rst.GetUserTable(), true);
}

void ExpectSameTotals(const SResultTotals& a, const SResultTotals& b) {
    EXPECT_EQ(a.pcs, b.pcs);
    EXPECT_EQ(a.programs, b.programs);
    EXPECT_EQ(a.installed, b.installed);
    EXPECT_EQ(a.genuine, b.genuine);
    EXPECT_EQ(a.copies, b.copies);
    EXPECT_EQ(a.copyRate, b.copyRate);
    EXPECT_DOUBLE_EQ(a.unlicensedAmount, b.unlicensedAmount);
}

// The program list adds up to the change of the totals, and its order is by the size of the change.
void ExpectProgramsAddUp(const CResultDiff& diff) {
    long long installed = 0, genuine = 0, added = 0, removed = 0;
    for (const CResultDiff::SProgram& p : diff.Programs()) {
        installed += p.newInstalled - p.oldInstalled;
        genuine += p.newGenuine - p.oldGenuine;
        // The bool converts to 0 or 1, so these lines count the added and removed programs.
        added += p.change == CResultDiff::kAdded;
        removed += p.change == CResultDiff::kRemoved;
        // kSame exactly when both counts are unchanged and the program is neither added nor
        // removed.
        EXPECT_EQ(p.change == CResultDiff::kSame,
                  p.oldInstalled == p.newInstalled && p.oldGenuine == p.newGenuine &&
                      p.change != CResultDiff::kAdded && p.change != CResultDiff::kRemoved);
    }
    EXPECT_EQ(installed, diff.NewTotals().installed - diff.OldTotals().installed);
    EXPECT_EQ(genuine, diff.NewTotals().genuine - diff.OldTotals().genuine);
    EXPECT_EQ(added - removed, diff.NewTotals().programs - diff.OldTotals().programs);
    // The first ChangedCount programs are in non-increasing Size order, and every program after
    // them is unchanged.
    for (size_t i = 1; i < diff.ChangedCount(); ++i)
        EXPECT_GE(diff.Programs()[i - 1].Size(), diff.Programs()[i].Size());
    for (size_t i = diff.ChangedCount(); i < diff.Programs().size(); ++i)
        EXPECT_EQ(diff.Programs()[i].change, CResultDiff::kSame);
}

}  // namespace

// Twelve seeded organisations, each compared in both directions. A result compared with itself
// must show no change at all.
TEST(ResultDiff, TwoAuditsOfRandomOrganisationsInBothDirections) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const SAudit first = FirstAudit(random);
        const SAudit second = SecondAudit(first, random);
        CRstFile a, b;
        MakeResult(first, random, a);
        // Both results are built after both audits are drawn, from the same generator, so their
        // row orders differ.
        MakeResult(second, random, b);

        for (bool forward : {true, false}) {
            SCOPED_TRACE(forward ? "old to new" : "new to old");
            CRstFile& older = forward ? a : b;
            CRstFile& newer = forward ? b : a;
            CResultDiff diff;
            diff.Compare(older, newer);
            ExpectSameTotals(diff.OldTotals(), Totals(older));
            ExpectSameTotals(diff.NewTotals(), Totals(newer));
            ExpectProgramsAddUp(diff);
            const SExpected expected = forward ? Expect(first, second) : Expect(second, first);
            const SExpected found = Found(diff);
            EXPECT_EQ(found.addedPcs, expected.addedPcs);
            EXPECT_EQ(found.removedPcs, expected.removedPcs);
            EXPECT_EQ(found.pcChanges, expected.pcChanges);
        }
        CResultDiff self;
        self.Compare(b, b);
        EXPECT_TRUE(self.NoChange());
        EXPECT_EQ(self.ChangedCount(), 0u);
    }
}

// The same two results compared in memory and after a save and LoadForReports must give equal
// findings and an identical comparison page.
TEST(ResultDiff, ReadsResultsLoadedForReportsAsWholeOnes) {
    std::mt19937 random(7);
    const SAudit first = FirstAudit(random);
    const SAudit second = SecondAudit(first, random);
    CRstFile a, b;
    MakeResult(first, random, a);
    MakeResult(second, random, b);
    TempDir folder;
    ASSERT_TRUE(a.Save(folder / "a.rst"));
    ASSERT_TRUE(b.Save(folder / "b.rst"));
    CRstFile fileA, fileB;
    ASSERT_TRUE(fileA.LoadForReports(folder / "a.rst"));
    ASSERT_TRUE(fileB.LoadForReports(folder / "b.rst"));
    CResultDiff inMemory, fromFiles;
    inMemory.Compare(a, b);
    fromFiles.Compare(fileA, fileB);
    const SExpected x = Found(inMemory), y = Found(fromFiles);
    EXPECT_EQ(x.addedPcs, y.addedPcs);
    EXPECT_EQ(x.removedPcs, y.removedPcs);
    EXPECT_EQ(x.pcChanges, y.pcChanges);
    EXPECT_EQ(CComparisonPage::Page(inMemory, "a", "b"), CComparisonPage::Page(fromFiles, "a", "b"));
}

// A small case read line by line: what changed, in which order, and a deleted row that does not count.
TEST(ResultDiff, ProgramsAddedRemovedAndChangedLargestFirst) {
    ResultBuilder before, after;
    const int b1 = before.AddPc("영업부", "PC-1", "kim");
    const int b2 = before.AddPc("영업부", "PC-2", "lee");
    const int office =
        before.AddProgram({.company = "MS", .product = "Office", .installed = "2", .genuine = "1"});
    const int hwp =
        before.AddProgram({.company = "한컴", .product = "한글", .installed = "1", .genuine = "0"});
    before.AddHistory(office, b1);
    before.AddHistory(office, b2);
    before.AddHistory(hwp, b1);

    const int a1 = after.AddPc("영업부", "PC-1", "kim");
    const int a3 = after.AddPc("개발부", "PC-3", "park");
    const int zip =
        after.AddProgram({.company = "Free", .product = "Zip <7>", .installed = "1", .genuine = "0"});
    const int office2 =
        after.AddProgram({.company = "MS", .product = "Office", .installed = "5", .genuine = "5"});
    const int gone =
        after.AddProgram({.company = "Old", .product = "Deleted", .installed = "1", .genuine = "0"});
    (*after.Rst().GetSwTable()->GetRow(gone))[CRstFile::kSwDelete] = "Y";
    after.AddHistory(office2, a1);
    after.AddHistory(office2, a3);
    after.AddHistory(zip, a1);
    after.AddHistory(gone, a3);

    CResultDiff diff;
    diff.Compare(before.Rst(), after.Rst());
    ASSERT_EQ(diff.ChangedCount(), 3u);
    // Office goes from installed 2, genuine 1 to installed 5, genuine 5.
    EXPECT_EQ(diff.Programs()[0].product, "Office");  // genuine 1 -> 5: the largest change
    EXPECT_EQ(diff.Programs()[0].change, CResultDiff::kChanged);
    EXPECT_EQ(diff.Programs()[1].product, "Zip <7>");  // +1 installed, +1 copy; the names decide the tie
    EXPECT_EQ(diff.Programs()[1].change, CResultDiff::kAdded);
    EXPECT_EQ(diff.Programs()[2].product, "한글");
    EXPECT_EQ(diff.Programs()[2].change, CResultDiff::kRemoved);
    ASSERT_EQ(diff.AddedPcs().size(), 1u);
    EXPECT_EQ(diff.AddedPcs()[0].name, "PC-3");
    EXPECT_EQ(diff.AddedPcs()[0].programs, 1);  // the deleted program's entry is not an installation
    ASSERT_EQ(diff.RemovedPcs().size(), 1u);
    EXPECT_EQ(diff.RemovedPcs()[0].name, "PC-2");
    ASSERT_EQ(diff.PcChanges().size(), 1u);
    const CResultDiff::SPcChange& pc1 = diff.PcChanges()[0];
    ASSERT_EQ(pc1.installed.size(), 1u);
    EXPECT_EQ(diff.Programs()[static_cast<size_t>(pc1.installed[0].program)].product, "Zip <7>");
    ASSERT_EQ(pc1.removed.size(), 1u);
    EXPECT_EQ(diff.Programs()[static_cast<size_t>(pc1.removed[0].program)].product, "한글");

    const std::string page = CComparisonPage::Page(diff, "2023 <old>.rst", "2024.rst");
    // The page declares euc-kr and escapes both the file name and the product name.
    EXPECT_NE(page.find("charset=euc-kr"), std::string::npos);
    EXPECT_NE(page.find("2023 &lt;old&gt;.rst"), std::string::npos);
    EXPECT_NE(page.find("Zip &lt;7&gt;"), std::string::npos);
    EXPECT_EQ(page.find("Zip <7>"), std::string::npos);
    EXPECT_NE(page.find("1 → 5<br>(+4)"), std::string::npos);  // Office's genuine count
    EXPECT_FALSE(Utf8ToCp949(page).empty());
    EXPECT_EQ(Cp949ToUtf8(Utf8ToCp949(page)), page);  // every character of the page has its CP949 form
}

namespace {

// The numbers of a page that the regex's groups capture, match by match.
std::vector<std::smatch> Matches(const std::string& page, const std::regex& pattern) {
    // All matches of the pattern, in page order, each with its capture groups.
    return {std::sregex_iterator(page.begin(), page.end(), pattern), std::sregex_iterator()};
}

}  // namespace

// For each seed, every group's subtotal on the by-group page must equal the sum of that group's PC
// totals on the by-PC page. The grand total must equal the sum over all PCs.
TEST(ReportPages, UsageByGroupSubtotalsAreTheSumsOfTheByPcPage) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const SAudit audit = SecondAudit(FirstAudit(random), random);
        CRstFile rst;
        MakeResult(audit, random, rst);
        CReportPages pages(rst);

        // By PC: each PC's block opens with "rowspan='n'>PC<br>(GROUP)" and ends with its total n.
        std::map<std::string, long long> byPcSum;
        long long byPcTotal = 0;
        const std::string byPc = pages.UsageByPc();
        // Captures a PC block's count, the PC's name and its group, and adds the count to that
        // group.
        for (const std::smatch& m : Matches(byPc, std::regex("rowspan='(\\d+)'>([^<]*)<br>\\(([^)]*)\\)"))) {
            byPcSum[m[3].str()] += std::stoll(m[1].str());
            byPcTotal += std::stoll(m[1].str());
        }
        // By group: the group's name, then its subtotal.
        const std::string byGroup = pages.UsageByGroup();
        // The group header captures the group's name and its PC count. The subtotal line captures
        // the PC count, the program count and the total.
        const auto groups = Matches(byGroup, std::regex("그룹명 : ([^<]*)</b> \\(PC (\\d+)대\\)"));
        const auto subtotals = Matches(byGroup, std::regex("소 계 : PC (\\d+)대 SW (\\d+)종</b></td>    <td "
                                                           "align='center'><b>(\\d+)</b>"));
        // Headers and subtotals pair up by position, so their counts must be equal.
        ASSERT_EQ(groups.size(), subtotals.size());
        std::set<std::string> groupNames;
        for (const SPcDef& pc : audit.pcs) groupNames.insert(pc.group);
        EXPECT_EQ(groups.size(), groupNames.size());
        long long sum = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const std::string name = groups[g][1].str();
            EXPECT_EQ(std::stoll(subtotals[g][3].str()), byPcSum[name]) << name;
            // The PC count in a group's header must be the same as in its subtotal.
            EXPECT_EQ(groups[g][2].str(), subtotals[g][1].str());
            sum += std::stoll(subtotals[g][3].str());
        }
        EXPECT_EQ(sum, byPcTotal);
        // The grand total line must show the same sum as the by-PC page.
        EXPECT_NE(byGroup.find("총 합계 : " + std::to_string(byPcTotal) + " 개"), std::string::npos);
    }
}

// Values holding &, <, > and ' must appear only in escaped form, with the apostrophe written as
// &#39;.
TEST(ReportPages, UsageByGroupEscapesEveryValue) {
    ResultBuilder b;
    const int pc = b.AddPc("R&D <연구소>", "PC<1>", "O'Neil");
    const int sw = b.AddProgram({.company = "Tom & Jerry", .product = "<b>Bold</b>"});
    b.AddHistory(sw, pc);
    const std::string page = CReportPages(b.Rst()).UsageByGroup();
    for (const char* raw : {"R&D <", "PC<1>", "O'Neil", "Tom & Jerry", "<b>Bold"})
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    for (const char* escaped :
         {"R&amp;D &lt;연구소&gt;", "PC&lt;1&gt;", "O&#39;Neil", "Tom &amp; Jerry", "&lt;b&gt;Bold"}) {
        EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
    }
}
