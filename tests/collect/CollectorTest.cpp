// SPDX-License-Identifier: Apache-2.0
// A collection run as the collect command drives it: checks, order, the failure question, progress,
// vendor order and the saved file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "IptFixture.h"
#include "collect/CCollector.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "refdata/CPackageFile.h"
#include "support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Answers the failure question as told and remembers what it was shown.
class ScriptedObserver : public ICollectObserver {
public:
    // One answer serves both the failure question and the duplicate question, so a test needing
    // different answers for each needs a second observer.
    explicit ScriptedObserver(ECollectAnswer answer) : m_answer(answer) {}
    // Stays -1 until Run reports a range, which lets a test see that Run gave up before any
    // progress.
    void SetRange(int max) override { range = max; }
    // Every position is kept in order, so a test can check the drop back to 0 as well as the end.
    void SetPosition(int pos) override { positions.push_back(pos); }
    ECollectAnswer OnFailure(const std::string& path) override {
        asked.push_back(path);
        return m_answer;
    }
    // Kept as one "path = first path" string per refusal, the right side naming the file that was
    // merged first.
    ECollectAnswer OnDuplicate(const std::string& path, const std::string& firstPath) override {
        duplicates.push_back(path + " = " + firstPath);
        return m_answer;
    }
    int range = -1;
    std::vector<int> positions;
    Lines asked;
    Lines duplicates;

private:
    ECollectAnswer m_answer;
};

class Collector : public testing::Test {
protected:
    // Three files for each test: a.ipt holds PC A with Tool and Windows, b.ipt is not an IPT and
    // so fails, and c.ipt holds PC C with only Tool, so the bad file sits between two good ones.
    Collector() {
        SIptFixture a, c;
        a.user = "본사\tA\t-\t-\t-\t0\t-";
        a.sw = {SwRow("5", "Acme", "Tool", "10"), SwRow("0", "Microsoft", "Windows", "1")};
        c.user = "본사\tC\t-\t-\t-\t1\t-";
        c.sw = {SwRow("5", "Acme", "Tool", "10")};
        m_files = {m_dir.Write("a.ipt", a.Bytes()), m_dir.Write("b.ipt", "not an IPT file"),
                   m_dir.Write("c.ipt", c.Bytes())};
    }

    TempDir m_dir;
    CPackageFile m_package;
    CTlsFile m_tls;
    CCollector m_collector;
    Lines m_files;
};

}  // namespace

TEST_F(Collector, GoingOnAfterAFailureSavesTheOtherPcsInOrder) {
    ScriptedObserver observer(ECollectAnswer::kGoOn);
    ASSERT_EQ(m_collector.Run(m_tls, &m_package, m_files, m_dir / "out.tls", observer),
              ECollectResult::kSaved);

    EXPECT_EQ(observer.asked, Lines{m_files[1]});
    EXPECT_EQ(m_collector.GetFailedFiles(), Lines{m_files[1]});
    // Three files give a range of 4, so the bar has one more step than there are files.
    EXPECT_EQ(observer.range, 4);
    // Back to 0 at the failure, so the bar ends at 3 of 4.
    EXPECT_EQ(observer.positions, (std::vector<int>{0, 1, 0, 1, 2, 3}));

    CTlsFile saved;
    ASSERT_TRUE(saved.Load(m_dir / "out.tls"));
    EXPECT_EQ(Rows(saved, "#HEADER"), Lines{"1"});
    EXPECT_EQ(saved.GetUserTable()->GetCell(0, "PC_NAME"), "A");
    EXPECT_EQ(saved.GetUserTable()->GetCell(1, "PC_NAME"), "C");
    // The vendor entry leads; the history follows it.
    EXPECT_EQ(saved.GetSwTable()->GetCell(0, "DISP_COMPANY"), "Microsoft");
    // Tool is held by both A and C, so its entry counts 2; Windows, only on A, sorts first as the
    // vendor entry.
    EXPECT_EQ(saved.GetSwTable()->GetCell(1, "COUNT"), "2");
    // One history row per program on each PC, three in all.
    EXPECT_EQ(Rows(saved, "#PCHISTORY"),
              (Lines{"1\t1\t0\tapp.exe\tC:\\Program Files\\App", "1\t0\t0\tapp.exe\tC:\\Program Files\\App",
                     "1\t1\t1\tapp.exe\tC:\\Program Files\\App"}));
    // Reading the saved file back gives the same tables as the document in memory, so the save
    // dropped nothing.
    EXPECT_EQ(DumpTables(saved), DumpTables(m_tls));
}

// The same PC given again, by the same name, by another name for the same file, or as a copy, is not
// counted twice; going on skips it, stopping writes nothing.
TEST_F(Collector, AFileAlreadyMergedIsRefusedHoweverItIsNamed) {
    const std::string copy = m_dir.Write("sub/copy.ipt", ReadFileBytes(m_files[0]));
    const std::string otherName = m_dir / "sub/../a.ipt";
    ASSERT_EQ(symlink(m_files[2].c_str(), (m_dir / "link.ipt").c_str()), 0);
    // a.ipt is given again by the same path, through sub/.., as a byte copy, and c.ipt through a
    // symbolic link; each of the four must be matched to the file merged first.
    const Lines files = {m_files[0], m_files[2], m_files[0], otherName, copy, m_dir / "link.ipt"};
    ScriptedObserver observer(ECollectAnswer::kGoOn);
    ASSERT_EQ(m_collector.Run(m_tls, &m_package, files, m_dir / "out.tls", observer), ECollectResult::kSaved);
    EXPECT_EQ(observer.duplicates, (Lines{m_files[0] + " = " + m_files[0], otherName + " = " + m_files[0],
                                          copy + " = " + m_files[0], m_dir / "link.ipt = " + m_files[2]}));
    EXPECT_TRUE(observer.asked.empty());
    // Refused duplicates are also listed as failed files, although the failure question is never
    // asked for them.
    EXPECT_EQ(m_collector.GetFailedFiles(), (Lines{m_files[0], otherName, copy, m_dir / "link.ipt"}));
    EXPECT_EQ(m_tls.GetUserTable()->GetCount(), 2);
    EXPECT_EQ(observer.positions.back(), 7);

    // Files of the same size but other bytes are both merged.
    SIptFixture b = {};
    b.user = "본사\tB\t-\t-\t-\t1\t-";
    b.sw = {SwRow("5", "Acme", "Tool", "10")};
    const std::string sameSize = m_dir.Write("b2.ipt", b.Bytes());
    // The sizes are made equal so that telling the files apart cannot rest on size alone.
    ASSERT_EQ(ReadFileBytes(sameSize).size(), ReadFileBytes(m_files[2]).size());
    CTlsFile tls;
    CCollector collector;
    ASSERT_EQ(collector.Run(tls, &m_package, {m_files[2], sameSize}, m_dir / "two.tls", observer),
              ECollectResult::kSaved);
    EXPECT_EQ(tls.GetUserTable()->GetCount(), 2);

    // Large files alike in all but their last rows are both merged too, and a copy of either is not.
    SIptFixture big = {};
    big.user = "본사\tD\t-\t-\t-\t1\t-";
    for (int i = 0; i < 200; ++i) big.sw.push_back(SwRow(std::to_string(100 + i), "Acme", "Tool", "10"));
    const std::string bigFile = m_dir.Write("big.ipt", big.Bytes());
    big.sw.back() = SwRow("299", "Acme", "Tooo", "10");
    const std::string bigOther = m_dir.Write("big2.ipt", big.Bytes());
    const std::string bigCopy = m_dir.Write("big3.ipt", big.Bytes());
    // Over 8192 bytes and equal in size, with only the last program row different, so a comparison
    // that stopped at the first 8192 bytes would wrongly call bigOther a copy.
    ASSERT_GT(ReadFileBytes(bigFile).size(), 8192u);
    ASSERT_EQ(ReadFileBytes(bigFile).size(), ReadFileBytes(bigOther).size());
    observer.duplicates.clear();
    CTlsFile bigTls;
    ASSERT_EQ(collector.Run(bigTls, &m_package, {bigFile, bigOther, bigCopy}, m_dir / "big.tls", observer),
              ECollectResult::kSaved);
    EXPECT_EQ(bigTls.GetUserTable()->GetCount(), 2);
    // bigCopy is written after the change, so it matches bigOther rather than bigFile, and only it
    // is refused.
    EXPECT_EQ(observer.duplicates, Lines{bigCopy + " = " + bigOther});

    const std::string previous = m_dir.Write("stop.tls", "previous collection");
    ScriptedObserver stopper(ECollectAnswer::kStop);
    CTlsFile stopped;
    // copy merges first, then m_files[0] is its duplicate; the answer to stop ends the run before
    // the save, leaving the earlier file untouched.
    EXPECT_EQ(collector.Run(stopped, &m_package, {copy, m_files[0]}, previous, stopper), ECollectResult::kStopped);
    EXPECT_EQ(ReadFileBytes(previous), "previous collection");
}

TEST_F(Collector, StoppingAtAFailureWritesNothing) {
    std::string previous = m_dir.Write("out.tls", "previous collection");
    ScriptedObserver observer(ECollectAnswer::kStop);
    // a.ipt merges before b.ipt fails, which is why the document holds one PC and the bar was last
    // set to 0.
    EXPECT_EQ(m_collector.Run(m_tls, &m_package, m_files, previous, observer), ECollectResult::kStopped);
    EXPECT_EQ(ReadFileBytes(previous), "previous collection");
    EXPECT_EQ(observer.positions.back(), 0);
    // The document keeps what was merged before the stop.
    EXPECT_EQ(m_tls.GetUserTable()->GetCount(), 1);
}

TEST_F(Collector, NothingHappensWithoutPackageFileOrFiles) {
    ScriptedObserver observer(ECollectAnswer::kGoOn);
    // A missing package file wins even when there are files to collect.
    EXPECT_EQ(m_collector.Run(m_tls, nullptr, m_files, m_dir / "x.tls", observer),
              ECollectResult::kNoPackage);
    EXPECT_EQ(m_collector.Run(m_tls, &m_package, {}, m_dir / "x.tls", observer),
              ECollectResult::kNothingToCollect);
    // The package file is asked about first, as the collect command does.
    EXPECT_EQ(CCollector::Check(nullptr, 0), ECollectResult::kNoPackage);
    // With a package file and at least one file, Check gives kSaved, meaning the run may start.
    EXPECT_EQ(CCollector::Check(&m_package, 1), ECollectResult::kSaved);
    EXPECT_FALSE(FileExists(m_dir / "x.tls"));
    EXPECT_TRUE(DumpTables(m_tls).empty());
    // Neither early return set a range, wrote a file or merged a row.
    EXPECT_EQ(observer.range, -1);
    EXPECT_STREQ(CCollector::kNoPackageMessage,
                 "패키지 파일이 없습니다.\n패키지파일을 갱신해 주십시요(CTRL+U)");
    EXPECT_STREQ(CCollector::kNothingToCollectMessage, "취합할 대상이 없습니다.");
}

TEST_F(Collector, AFailedSaveIsReportedAsSuch) {
    CaptureLog log;
    ScriptedObserver observer(ECollectAnswer::kGoOn);
    // The folder does not exist, so the merge succeeds but the save fails; the bar still ends at 2
    // of its range for one file.
    EXPECT_EQ(m_collector.Run(m_tls, &m_package, {m_files[0]}, m_dir / "no/folder/out.tls", observer),
              ECollectResult::kSaveFailed);
    EXPECT_TRUE(log.HasPrefix("TLS CREATE FAIL : "));
    EXPECT_EQ(observer.positions.back(), 2);
}

TEST(CollectorMessages, AreTheProgramsOwnTexts) {
    // The path is put into the text exactly as given, and each text is compared byte for byte.
    EXPECT_EQ(CCollector::FailureQuestion("/x/a.ipt"),
              "/x/a.ipt 파일을 취합할 수 없습니다. 중지하시겠습니까?");
    EXPECT_EQ(CCollector::FailureMessage("a.ipt"), "a.ipt 파일을 취합할 수 없습니다.");
    EXPECT_EQ(CCollector::CreatedMessage("20240101_101010.tls"), "20240101_101010.tls가 생성되었습니다.");
}
