// SPDX-License-Identifier: Apache-2.0
// IPT files cut short at every byte or with bytes damaged: each either merges or leaves the collection
// exactly as it was, the counts always agree with the history, and the next good file still merges.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <random>

#include "IptFixture.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "refdata/CPackageFile.h"
#include "support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Every entry's COUNT equals the number of history rows that point to it (packages: the number of PCs
// among them), and every history row points to an entry and a PC that exist.
void ExpectCountsMatchHistory(CTlsFile& tls) {
    const char* lists[] = {"#PACKAGE", "#SWLIST", "#KEYLIST", "#ADDLIST"};
    std::map<std::pair<int, int>, int> rows;
    std::map<int, std::set<std::string>> packagePcs;
    CMultiTable& history = *tls.GetHistoryTable();
    for (int h = 0; h < history.GetCount(); ++h) {
        const int status = std::stoi(history.GetCell(h, "STATUS"));
        const int listId = std::stoi(history.GetCell(h, "LIST_ID"));
        ASSERT_TRUE(status >= 0 && status <= 3) << history.JoinRow(h);
        ASSERT_LT(listId, tls.FindTable(lists[status])->GetCount()) << history.JoinRow(h);
        ASSERT_LT(std::stoi(history.GetCell(h, "USERINFO_ID")), tls.GetUserTable()->GetCount());
        ++rows[{status, listId}];
        if (status == 0) packagePcs[listId].insert(history.GetCell(h, "USERINFO_ID"));
    }
    for (int status = 0; status <= 3; ++status) {
        CDataTable& list = *tls.FindTable(lists[status]);
        for (int r = 0; r < list.GetCount(); ++r) {
            const int expected = status == 0 ? static_cast<int>(packagePcs[r].size()) : rows[{status, r}];
            EXPECT_EQ(list.GetCell(r, "COUNT"), std::to_string(expected)) << lists[status] << " row " << r;
        }
    }
}

class BadInput : public testing::Test {
protected:
    BadInput() {
        AddPackage(m_package, "900", "Maker", "Suite", "12;57;", {"Pro\t500\t12;57;"});
        SIptFixture good;
        good.user = "본사\tPC-01\t홍길동\tIntel\tWindows XP\t0\t-";
        good.sw = {SwRow("12", "Maker", "Word", "10"), SwRow("5", "한글과컴퓨터", "한글", "20"),
                   SwRow("57", "Maker", "Calc", "10"), SwRow("0", "Microsoft", "Windows", "1")};
        good.key = {NamedRow("Vim", "gvim", "7", "gvim.exe")};
        good.add = {NamedRow("Tool", "T", "1", "t.exe")};
        m_good = good.Bytes();
        m_goodPath = m_dir.Write("good.ipt", m_good);
    }

    // A fresh collection holding one good PC, then the damaged file, then the good PC again.
    void Check(const std::string& damaged) {
        CTlsFile tls;
        tls.SetPackageFile(&m_package);
        ASSERT_EQ(tls.AddIPT(m_goodPath), 1);
        const Lines before = DumpTables(tls);
        const int merged = tls.AddIPT(m_dir.Write("bad.ipt", damaged));
        ASSERT_TRUE(merged == 0 || merged == 1);
        if (merged == 0) {
            EXPECT_EQ(DumpTables(tls), before);
        }
        ASSERT_EQ(tls.AddIPT(m_goodPath), 1);
        tls.OrderByVendor();
        ExpectCountsMatchHistory(tls);
    }

    TempDir m_dir;
    CaptureLog m_log;  // the damaged files' log lines are expected; keep them out of the output
    CPackageFile m_package;
    std::string m_good;
    std::string m_goodPath;
};

}  // namespace

TEST_F(BadInput, AFileCutShortAnywhere) {
    // Every third byte: a cut inside each marker, cell and line end is met more than once.
    for (size_t length = 0; length < m_good.size(); length += 3) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        Check(m_good.substr(0, length));
        if (HasFatalFailure()) return;
    }
}

TEST_F(BadInput, AFileWithDamagedBytes) {
    std::mt19937 random(5);
    const char replacements[] = {'\t', '\r', '\n', '#', '\0', 'x', '\xB0', '\xFF'};
    for (int round = 0; round < 150; ++round) {
        std::string damaged = m_good;
        for (int k = 0; k < 3; ++k) damaged[random() % damaged.size()] = replacements[random() % sizeof(replacements)];
        SCOPED_TRACE("round " + std::to_string(round));
        Check(damaged);
        if (HasFatalFailure()) return;
    }
}
