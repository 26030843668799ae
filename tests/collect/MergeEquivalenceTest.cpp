// SPDX-License-Identifier: Apache-2.0
// The merge finds entries through indexes; the result must be exactly what matching by reading the
// lists from the top gives. This test merges randomly made IPT files both ways, the second way being a
// plain transcription of the matching rules with scans, and compares every table and the saved files.
#include <gtest/gtest.h>

#include <random>

#include "IptFixture.h"
#include "collect/CTlsFile.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "refdata/CPackageFile.h"
#include "scan/CIptFile.h"
#include "support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Builds one history row of tab-joined cells: for example, Format("1", 3, 0, "a.exe", "C:\\A")
// gives "1\t3\t0\ta.exe\tC:\\A".
std::string Format(const std::string& status, int listId, int userId, const std::string& exe,
                   const std::string& path) {
    char head[64];
    snprintf(head, sizeof(head), "%s\t%d\t%d\t", status.c_str(), listId, userId);
    return head + exe + "\t" + path;
}

// The COUNT cell is parsed with CUtility::ToInt and written back plus one. Counts that are not
// numbers, such as "n" from FillExisting, therefore go through the same conversion the indexed
// merge uses, and the equivalence test checks that both agree.
void RaiseCount(CDataTable& table, int row) {
    CStringArray& cells = *table.GetRow(row);
    int column = table.FindColumn("COUNT");
    cells[column] = CUtility::IntToText(CUtility::ToInt(cells[column]) + 1);
}

// The merge as the rules read: every row looks for its entry by scanning the list from the top.
class LinearMerge {
public:
    LinearMerge(CTlsFile& tls, CPackageFile& package) : m_tls(tls), m_package(package) {}

    // Returns 1 for a merged file and 0 when loading fails or the user row cannot be added. Either
    // failure leaves every list untouched. The user row goes in first, and its row number is the
    // user id on every history row this file adds.
    int AddIPT(const std::string& path) {
        CIptFile ipt;
        if (!ipt.Load(path)) {
            LogWrite("AddIPT FAIL : " + path);
            return 0;
        }
        int userId = Table("#USERINFO").AddRowText(ipt.FindTable("#USERINFO")->JoinRow(0), "\t");
        if (userId < 0) return 0;
        // Version "6" marks the other platform, with GUBUN "2"; anything else is "1". Only GUBUN
        // "1" files are packaged and have their key and added lists merged.
        std::string gubun = ipt.FindTable("#HEADER")->GetCell(0, "VeskarVer") == "6" ? "2" : "1";
        CDataTable& sw = *ipt.FindTable("#SWLIST");
        // Packaging runs before matching and deletes the rows that form a package, so those rows
        // never reach the software list.
        if (gubun == "1") Packaging(sw, userId);
        CDataTable& tlsSw = Table("#SWLIST");
        for (int j = 0; j < sw.GetCount(); ++j) {
            // A nonzero DB_ID on an ordinary file matches on id, GUBUN, display product and price.
            // Any other row must also match the display maker. Ids compare as text, so "012" never
            // meets "12".
            bool keyA = sw.GetCell(j, "DB_ID") != "0" && gubun != "2";
            int found = -1;
            // The scan stops at the first match, so when pre-existing entries repeat a key, the
            // earliest row takes the count. The indexed merge has to pick the same row.
            for (int k = 0; k < tlsSw.GetCount() && found < 0; ++k) {
                bool same = tlsSw.GetCell(k, "DB_ID") == sw.GetCell(j, "DB_ID") &&
                            tlsSw.GetCell(k, "GUBUN") == gubun &&
                            tlsSw.GetCell(k, "DISP_PRODUCT") == sw.GetCell(j, "DISP_PRODUCT") &&
                            tlsSw.GetCell(k, "PRICE") == sw.GetCell(j, "PRICE");
                if (!keyA) same = same && tlsSw.GetCell(k, "DISP_COMPANY") == sw.GetCell(j, "DISP_COMPANY");
                if (same) found = k;
            }
            if (found >= 0) {
                RaiseCount(tlsSw, found);
            } else {
                // New entries are laid out as DB_ID, GUBUN, COMPANY, PRODUCT, VERSION,
                // ORIGINAL_FILE, DISP_COMPANY, DISP_PRODUCT, PRICE, then a COUNT of "1". The
                // returned row number becomes the history's list id.
                std::string text = sw.GetCell(j, "DB_ID") + "\t" + gubun;
                for (const char* c : {"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE", "DISP_COMPANY",
                                      "DISP_PRODUCT", "PRICE"}) {
                    text += "\t" + sw.GetCell(j, c);
                }
                found = tlsSw.AddRowText(text + "\t1", "\t");
            }
            // Every remaining software row gets a status "1" history row, whether it raised a
            // count or added an entry.
            History("1", found, userId, sw, j);
        }
        // Other-platform files stop here, so their key and added lists are never read.
        if (gubun == "2") return 1;
        MergeNamed(*ipt.FindTable("#KEYLIST"), Table("#KEYLIST"), "2", userId);
        MergeNamed(*ipt.FindTable("#ADDLIST"), Table("#ADDLIST"), "3", userId);
        return 1;
    }

    // Packages are tried in table order. Each suit member claims at most one file row with that
    // DB_ID and is then erased, so suit "12;12;" can take two id-12 rows while "12;" takes only
    // the first. Rows one package takes are deleted before the next package looks.
    void Packaging(CDataTable& sw, int userId) {
        CDataTable& packages = *m_package.FindTable("#PACKAGE");
        CDataTable& subs = *m_package.FindTable("#SUB");
        if (packages.GetCount() == 0) return;
        for (int p = 0; p < packages.GetCount(); ++p) {
            CStringArray members = CUtility::Split(packages.GetCell(p, "SUIT"), ";");
            std::vector<int> rows;
            CStringArray ids;
            for (int i = 0; i < sw.GetCount(); ++i) {
                for (size_t m = 0; m < members.size(); ++m) {
                    if (sw.GetCell(i, "DB_ID") != members[m]) continue;
                    rows.push_back(i);
                    ids.push_back(sw.GetCell(i, "DB_ID"));
                    members.erase(members.begin() + static_cast<long>(m));
                    break;
                }
            }
            // Ids are sorted as numbers, ascending, and joined with ";", so member rows 13 and 12
            // give "12;13;". That text must equal a sub row's SUIT under the same package id.
            CUtility::SortNumericTexts(ids, true);
            std::string key;
            for (const CCell& id : ids) key += id + ";";
            int s = -1;
            for (int r = 0; r < subs.GetCount() && s < 0; ++r) {
                if (subs.GetCell(r, "PACKAGE_ID") == packages.GetCell(p, "DB_ID") &&
                    subs.GetCell(r, "SUIT") == key) {
                    s = r;
                }
            }
            // With no edition for exactly this set of members, the package is skipped and its rows
            // stay in the software list.
            if (s < 0) continue;
            std::string company = packages.GetCell(p, "COMPANY"), product = packages.GetCell(p, "PRODUCT");
            std::string price = subs.GetCell(s, "PRICE"), name = subs.GetCell(s, "NAME");
            // An edition name other than empty or "-" is appended in parentheses, so "Suite" with
            // edition "Pro" becomes "Suite(Pro)".
            if (!name.empty() && name != "-") product += "(" + name + ")";
            CDataTable& tlsPackages = Table("#PACKAGE");
            int q = -1;
            for (int r = 0; r < tlsPackages.GetCount() && q < 0; ++r) {
                if (tlsPackages.GetCell(r, "DB_ID") == packages.GetCell(p, "DB_ID") &&
                    tlsPackages.GetCell(r, "COMPANY") == company &&
                    tlsPackages.GetCell(r, "PRODUCT") == product &&
                    tlsPackages.GetCell(r, "PRICE") == price) {
                    q = r;
                }
            }
            if (q >= 0) {
                RaiseCount(tlsPackages, q);
            } else {
                q = tlsPackages.AddRowText(
                    packages.GetCell(p, "DB_ID") + "\t" + company + "\t" + product + "\t" + price + "\t1",
                    "\t");
            }
            // Rows are deleted from the highest number down, so each deletion leaves the numbers
            // of the rows still to delete unchanged. Each row first gets a status "0" history row
            // pointing at the package entry.
            for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
                History("0", q, userId, sw, *it);
                if (!sw.DeleteRow(*it)) LogWrite("Packaging : SwList Delete Fail !!!");
            }
        }
    }

    // Swaps every row whose display maker is a listed vendor into the next front slot i. Vendors
    // keep their relative order, but other rows may not: A, B1, C, B2 with B1 and B2 vendors
    // becomes B1, A, C, B2 and then B1, B2, C, A.
    void OrderByVendor() {
        static const Lines vendors = {"Microsoft",    "Adobe",        "Symantec",           "Borland",
                                      "Quark",        "한글과컴퓨터", "세중나모인터렉티브", "안철수연구소",
                                      "이스트소프트", "인텔리코리아"};
        CDataTable& sw = Table("#SWLIST");
        CDataTable& history = Table("#PCHISTORY");
        int i = 0;
        for (int v = 0; v < sw.GetCount(); ++v) {
            bool vendor = false;
            for (const std::string& name : vendors)
                vendor = vendor || AsciiLower(sw.GetCell(v, "DISP_COMPANY")) == AsciiLower(name);
            if (!vendor) continue;
            // A vendor row already in its slot is neither swapped nor renumbered, which is why a
            // second run changes nothing.
            if (i == v) {
                ++i;
                continue;
            }
            sw.SwapRows(i, v);
            // Only status "1" history rows point into the software list, so only those are
            // renumbered. LIST_ID is parsed as a number, so "003" counts as 3 and is rewritten
            // without its zeros, while ids of rows that never move keep their text.
            for (int h = 0; h < history.GetCount(); ++h) {
                if (history.GetCell(h, "STATUS") != "1") continue;
                CStringArray& row = *history.GetRow(h);
                int id = CUtility::ToInt(row[1]);
                if (id == i) {
                    row[1] = CUtility::IntToText(v);
                } else if (id == v) {
                    row[1] = CUtility::IntToText(i);
                }
            }
            ++i;
        }
    }

private:
    CDataTable& Table(const char* name) { return *m_tls.FindTable(name); }

    // Key and added lists match on all four cells; EXE_FILE and PATH only go into history. The
    // first matching row takes the count, and a new row starts at a COUNT of "1".
    void MergeNamed(CDataTable& ipt, CDataTable& tls, const char* status, int userId) {
        for (int j = 0; j < ipt.GetCount(); ++j) {
            int found = -1;
            for (int k = 0; k < tls.GetCount() && found < 0; ++k) {
                bool same = true;
                for (const char* c : {"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE"}) {
                    same = same && tls.GetCell(k, c) == ipt.GetCell(j, c);
                }
                if (same) found = k;
            }
            if (found >= 0) {
                RaiseCount(tls, found);
            } else {
                found = tls.AddRowText(ipt.GetCell(j, "COMPANY") + "\t" + ipt.GetCell(j, "PRODUCT") + "\t" +
                                           ipt.GetCell(j, "VERSION") + "\t" +
                                           ipt.GetCell(j, "ORIGINAL_FILE") + "\t1",
                                       "\t");
            }
            // The status is "2" for key-list rows and "3" for added-list rows, and the list id is
            // the entry's row number.
            History(status, found, userId, ipt, j);
        }
    }

    void History(const char* status, int listId, int userId, CDataTable& list, int row) {
        Table("#PCHISTORY")
            .AddRowText(
                Format(status, listId, userId, list.GetCell(row, "EXE_FILE"), list.GetCell(row, "PATH")),
                "\t");
    }

    CTlsFile& m_tls;
    CPackageFile& m_package;
};

// Small value sets, so that rows collide often and every rule gets exercised.
class Generator {
public:
    // The engine is seeded, so the same seed reproduces the same files and pre-existing rows. The
    // test relies on this to fill both TLS objects alike.
    explicit Generator(unsigned seed) : m_random(seed) {}

    const std::string& Pick(const Lines& values) { return values[Below(values.size())]; }
    // n must be at least 1; the draw is uniform over 0 to n - 1.
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }
    bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }

    // "0" appears twice, so operating-system rows come up more often. "x" and "012" check that ids
    // are compared as text.
    std::string Id() {
        return Pick({"0", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "x", "012"});
    }
    // The makers differ in letter case, which exercises both the case-blind vendor order and the
    // case-sensitive key match.
    std::string SwLine() {
        return SwRow(Id(), Pick({"Microsoft", "MICROSOFT", "adobe", "Acme", "한글과컴퓨터", "Beta", "quark"}),
                     Pick({"P1", "P2", "제품"}), Pick({"0", "100", "200"}), Pick({"a.exe", "b.exe"}),
                     Pick({"C:\\A", "D:\\B"}), Pick({"Co1", "Co2"}), Pick({"N1", "N2"}), Pick({"1", "2"}),
                     Pick({"a.exe", "-"}));
    }
    std::string NamedLine() {
        return NamedRow(Pick({"K1", "K2"}), Pick({"Q1", "Q2"}), Pick({"1", "2"}), Pick({"f.exe", "g.exe"}),
                        Pick({"f.exe", "h.exe"}), Pick({"C:\\F", "C:\\G"}));
    }

    // The bytes of one PC's file, now and then broken in one of the ways files arrive broken.
    std::string IptBytes(int pc) {
        SIptFixture ipt;
        // About 15% of files come from the other platform.
        ipt.version = Chance(15) ? "6" : "1";
        ipt.user = "본사\tPC-" + std::to_string(pc) + "\tU\tIntel\tXP\t" + Pick({"0", "1"}) + "\t-";
        // About 4% of files have no user row, so their merge fails.
        if (Chance(4)) ipt.user.clear();
        // About 3% of software rows are two-cell rows that the merge must skip.
        for (size_t n = Below(12); n > 0; --n) ipt.sw.push_back(Chance(3) ? "1\tshort row" : SwLine());
        for (size_t n = Below(4); n > 0; --n) ipt.key.push_back(NamedLine());
        for (size_t n = Below(3); n > 0; --n) ipt.add.push_back(NamedLine());
        std::string bytes = ipt.Bytes(Chance(20) ? "\n" : "\r\r\n");
        // Erasing the first three characters breaks the added-list start marker, which gives a
        // damaged file.
        if (Chance(4)) bytes.erase(bytes.find("#ADDLIST_START"), 3);
        // About 3% of files are empty.
        if (Chance(3)) bytes.clear();
        return bytes;
    }

    // Packages whose members and editions overlap, with editions for some of the member sets.
    void FillPackages(CPackageFile& package) {
        // There are six packages, each with two to four members drawn from Id. Members can repeat
        // within a suit and overlap across packages.
        for (int p = 0; p < 6; ++p) {
            std::string suit;
            CStringArray members;
            for (size_t n = 2 + Below(3); n > 0; --n) {
                members.push_back(Id());
                suit += members.back() + ";";
            }
            // Package 5 reuses id "100", so the sub rows of two packages sit under one PACKAGE_ID.
            std::string dbId = p == 5 ? "100" : std::to_string(100 + p);  // two rows share an id
            package.GetPackages()->AddRowText(dbId + "\tMaker" + std::to_string(p) + "\tSuite\t" + suit,
                                              "\t");
            for (int e = 0; e < 4; ++e) {
                CStringArray subset;
                for (const CCell& m : members) {
                    if (Chance(70)) subset.push_back(m);
                }
                // Each edition's member set is sorted the way Packaging sorts its key, and an
                // empty set is written as "-".
                CUtility::SortNumericTexts(subset, true);
                std::string key;
                for (const CCell& id : subset) key += id + ";";
                if (key.empty()) key = "-";
                package.GetSubs()->AddRowText(
                    dbId + "\t" + Pick({"-", "Pro", "Std"}) + "\t" + Pick({"10", "20"}) + "\t" + key, "\t");
            }
        }
    }

    // Entries that were there before the merge, with repeated keys and counts that are not numbers.
    void FillExisting(CTlsFile& tls) {
        for (int n = 0; n < 8; ++n) {
            CStringArray sw = CUtility::Split(SwLine(), "\t");
            // Each TLS software row takes cells 0 to 4 of a file row, with a random GUBUN inserted
            // after the id. It then takes cells 6 to 8 (display maker, display product and price),
            // followed by a count of "1", "7" or "n".
            tls.GetSwTable()->AddRowText(sw[0] + "\t" + Pick({"1", "2"}) + "\t" + sw[1] + "\t" + sw[2] +
                                             "\t" + sw[3] + "\t" + sw[4] + "\t" + sw[6] + "\t" + sw[7] +
                                             "\t" + sw[8] + "\t" + Pick({"1", "7", "n"}),
                                         "\t");
            CStringArray named = CUtility::Split(NamedLine(), "\t");
            tls.GetKeyTable()->AddRowText(
                named[0] + "\t" + named[1] + "\t" + named[2] + "\t" + named[3] + "\t2", "\t");
            tls.GetPackageTable()->AddRowText(
                "100\tMaker0\tSuite" + Pick({"", "(Pro)"}) + "\t" + Pick({"10", "20"}) + "\t1", "\t");
            // List ids such as "07" and "z" check that both vendor orders parse and rewrite ids
            // the same way.
            tls.GetHistoryTable()->AddRowText("1\t" + Pick({"0", "3", "07", "z"}) + "\t0\tq.exe\tC:\\Q",
                                              "\t");
        }
    }

private:
    std::mt19937 m_random;
};

}  // namespace

TEST(MergeEquivalence, IndexedMergeGivesExactlyWhatScanningTheListsGives) {
    TempDir dir;
    CaptureLog log;  // keeps the expected failure lines out of the test output
    // Each of 25 seeds writes 40 files, merges them both ways, and compares the results.
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator gen(seed);
        CPackageFile package;
        gen.FillPackages(package);
        std::vector<std::string> files;
        for (int pc = 0; pc < 40; ++pc) {
            files.push_back(
                dir.Write("s" + std::to_string(seed) + "_" + std::to_string(pc) + ".ipt", gen.IptBytes(pc)));
        }
        // A generator with its own seed builds the pre-existing rows, so drawing them does not
        // change the file bytes. A second generator with the same seed gives the plain object
        // identical rows.
        Generator existing(seed * 7919);

        CTlsFile fast, plain;
        existing.FillExisting(fast);
        Generator(seed * 7919).FillExisting(plain);
        fast.SetPackageFile(&package);
        LinearMerge linear(plain, package);
        int mergedFast = 0, mergedPlain = 0;
        for (size_t f = 0; f < files.size(); ++f) {
            mergedFast += fast.AddIPT(files[f]);
            mergedPlain += linear.AddIPT(files[f]);
            // A reorder half-way: later files must still find the moved entries.
            if (f == files.size() / 2) {
                fast.OrderByVendor();
                linear.OrderByVendor();
            }
        }
        fast.OrderByVendor();
        linear.OrderByVendor();

        EXPECT_EQ(mergedFast, mergedPlain);
        ASSERT_EQ(DumpTables(fast), DumpTables(plain));
        ASSERT_TRUE(fast.Save(dir / "fast.tls"));
        ASSERT_TRUE(plain.Save(dir / "plain.tls"));
        // Comparing the saved bytes also covers how Save writes the tables, not just the rows
        // DumpTables sees.
        EXPECT_EQ(ReadFileBytes(dir / "fast.tls"), ReadFileBytes(dir / "plain.tls"));
        // FillExisting writes exactly 8 package rows, so any more were added by the merge.
        EXPECT_GT(fast.GetPackageTable()->GetCount(), 8);  // packages were found, not only pre-filled
    }
}
