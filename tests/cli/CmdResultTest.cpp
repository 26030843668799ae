// SPDX-License-Identifier: Apache-2.0
// "veskar result make | set | delete | company" run in-process against a temporary home: each change is
// saved and reloaded as the result view does, refusals change nothing and exit with 1.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

#include "cli/CliCommand.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "result/CQuantityRules.h"
#include "result/CRstFile.h"
#include "support/TempDir.h"

namespace {

// Same shape as in the report tests: exit code plus captured standard output and standard error.
struct SRun {
    int code;
    std::string out, err;
};

using Lines = std::vector<std::string>;

// RowsOf joins each row of a table in order, fields separated by tabs as the expected literals
// show. A whole table can then be compared with one Lines value.
Lines RowsOf(const CDataTable* table) {
    Lines rows;
    for (int r = 0; r < table->GetCount(); ++r) rows.push_back(table->JoinRow(r));
    return rows;
}

// The four names that "result make" requires, appended to every make run that is meant to succeed.
const Lines kNames = {"--check-dept", "감사팀", "--checker", "홍길동", "--confirm-dept", "전산실", "--confirmer",
                      "김철수"};

// A collection whose program list reads: 001 a package (kind 0), 002 the operating system, 003 a product
// (kind 1), 004 a registry program (kind 2); three PCs, of which PCs 0 and 2 are brand PCs.
class CmdResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VESKAR_HOME");
        CTlsFile tls;
        tls.GetHeaderTable()->AddRowText("1", "\t");
        // In the history rows, the first field is the kind (0 package, 1 program table, 2 key
        // table), the second is the row in that table, and the third is the PC. That gives nine
        // installations over PCs 0 to 2.
        Add(tls.GetPackageTable(), {"101\tMicrosoft\tOffice(Standard)\t450000\t2"});
        Add(tls.GetSwTable(), {"0\t1\tMS\tWindows\t-\t-\tMicrosoft\tWindows XP\t150000\t3",
                               "17\t1\tHNC\tHwp\t6\tHwp.exe\t한글과컴퓨터\t한글 2005\t200000\t2"});
        Add(tls.GetKeyTable(), {"Key Co\tKey Tool\t2.0\tkey.exe\t1"});
        // The sixth field is 0 for PCs 0 and 2, the brand PCs. The result's operating system row
        // starts with 2 licences for those two.
        Add(tls.GetUserTable(), {"영업부\tPC-01\tkim\tIntel\tXP\t0\t-", "영업부\tPC-02\tlee\tIntel\tXP\t1\t-",
                                 "개발부\tPC-03\tpark\tAMD\tXP\t0\tM-3"});
        Add(tls.GetHistoryTable(), {"0\t0\t0\twinword.exe\tC:\\Office", "0\t0\t0\texcel.exe\tC:\\Office",
                                    "0\t0\t1\twinword.exe\tC:\\Office", "1\t0\t0\t-\tC:\\WINDOWS",
                                    "1\t0\t1\t-\tC:\\WINDOWS", "1\t0\t2\t-\tC:\\WINDOWS", "1\t1\t0\thwp.exe\tC:\\HNC",
                                    "1\t1\t2\thwp.exe\tC:\\HNC", "2\t0\t1\tkey.exe\tC:\\Key"});
        m_tls = m_home / "c.tls";
        ASSERT_TRUE(tls.Save(m_tls));
    }

    // A failed ASSERT here leaves only Add, not SetUp; the test is still marked as failed.
    static void Add(CMultiTable* table, const Lines& rows) {
        for (const std::string& row : rows) ASSERT_GE(table->AddRowText(row, "\t"), 0) << row;
    }

    // Run puts "--home <temp home> result" in front, so each call runs a result subcommand
    // in-process.
    SRun Run(Lines args) {
        args.insert(args.begin(), {"--home", m_home.Path(), "result"});
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(args, io);
        return {code, out.str(), err.str()};
    }

    // "result set RST --licences LIST [extra]" run from the home folder, so that the list's relative name
    // is what the report lines show, on a fresh copy of the result's bytes.
    SRun SetLicences(const std::string& rstPath, const std::string& rstBytes, const std::string& listName,
                     const std::string& listText, const Lines& extra) {
        // SLeave's destructor changes back to "/" on every return path. Later tests then never run
        // inside a home folder that is removed when its TempDir goes away.
        struct SLeave {
            ~SLeave() {
                if (chdir("/") != 0) perror("chdir");
            }
        } leave;
        if (chdir(m_home.Path().c_str()) != 0) return {-1, {}, "chdir failed"};
        // The result is rewritten from the same bytes for each call. It is always written as r.rst
        // in the home, so rstPath must name that file.
        m_home.Write("r.rst", rstBytes);
        m_home.Write(listName, listText);
        Lines args = {"set", rstPath, "--licences", listName};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    // "result make" of the whole collection into m_home/r.rst; answers its path.
    std::string MakeAll() {
        Lines args = {"make", m_tls, "-o", m_home / "r.rst"};
        args.insert(args.end(), kNames.begin(), kNames.end());
        SRun r = Run(args);
        EXPECT_EQ(r.code, kExitOk) << r.err;
        return m_home / "r.rst";
    }

    // EXPECT rather than ASSERT, because the helper returns a value. A failed load is recorded,
    // but the pointer is still returned.
    static std::unique_ptr<CRstFile> Load(const std::string& path) {
        auto rst = std::make_unique<CRstFile>();
        EXPECT_TRUE(rst->Load(path));
        return rst;
    }

    TempDir m_home;
    std::string m_tls;
};

} // namespace

TEST_F(CmdResultTest, MakeTakesEveryRowWithItsHistoryAndTheCompanyFields) {
    const std::string rstPath = m_home / "r.rst";
    Lines args = {"make", m_tls, "-o", rstPath, "--memo", "첫 줄\n둘째\t줄"};
    args.insert(args.end(), kNames.begin(), kNames.end());
    SRun r = Run(args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // Output is the created message, the path, then counts: 4 programs, 3 PCs, 9 installation
    // rows.
    EXPECT_EQ(r.out, "r.rst가 생성되었습니다.\n" + rstPath + "\nprograms 4, PCs 3, installations 9\n");

    std::unique_ptr<CRstFile> rst = Load(rstPath);
    EXPECT_EQ(RowsOf(rst->GetSwTable()),
              (Lines{"101\t0\t1\tMicrosoft\tOffice(Standard)\t-\t-\t2\t0\t450000\t2\tN",
                     // The operating system starts with one licence per brand PC.
                     "0\t1\t1\tMicrosoft\tWindows XP\t-\t-\t3\t2\t150000\t3\tN",
                     "17\t1\t1\t한글과컴퓨터\t한글 2005\t6\tHwp.exe\t2\t0\t200000\t2\tN",
                     "0\t2\t1\tKey Co\tKey Tool\t2.0\tkey.exe\t1\t0\t0\t1\tN"}));
    EXPECT_EQ(rst->GetUserTable()->GetCount(), 3);
    // Result history rows read program, PC, file, folder, flag. The program field is the row's
    // place in the result's program list, so the key-table program becomes 3.
    EXPECT_EQ(rst->GetHistoryTable()->JoinRow(2), "0\t1\twinword.exe\tC:\\Office\tN");
    EXPECT_EQ(rst->GetHistoryTable()->JoinRow(8), "3\t1\tkey.exe\tC:\\Key\tN");
    // The memo's newline and tab are stored as <BR> and <TAB>. The PC count 3 sits among the
    // dashes of the unset fields.
    EXPECT_EQ(rst->GetBaseInfoTable()->JoinRow(0), "-\t-\t-\t-\t-\t-\t-\t-\t-\t감사팀\t-\t홍길동\t-\t김철수\t전산실\t-\t3\t-"
                                                   "\t-\t첫 줄<BR>둘째<TAB>줄\t0");
}

TEST_F(CmdResultTest, MakeWithSequenceNumbersTakesThoseRowsInTheOrderGiven) {
    // "004,2" shows that leading zeros are optional and the given order is kept. The key-table
    // program becomes result program 0 and the operating system program 1, and the history is
    // renumbered to match.
    Lines args = {"make", m_tls, "--seq", "004,2", "-o", m_home / "r.rst"};
    args.insert(args.end(), kNames.begin(), kNames.end());
    SRun r = Run(args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    std::unique_ptr<CRstFile> rst = Load(m_home / "r.rst");
    ASSERT_EQ(rst->GetSwTable()->GetCount(), 2);
    EXPECT_EQ(rst->GetSwTable()->GetCell(0, "PRODUCT"), "Key Tool");
    EXPECT_EQ(rst->GetSwTable()->GetCell(1, "PRODUCT"), "Windows XP");
    // Every PC is kept, even those the chosen programs were not found on.
    EXPECT_EQ(rst->GetUserTable()->GetCount(), 3);
    EXPECT_EQ(RowsOf(rst->GetHistoryTable()), (Lines{"0\t1\tkey.exe\tC:\\Key\tN", "1\t0\t-\tC:\\WINDOWS\tN",
                                                     "1\t1\t-\tC:\\WINDOWS\tN", "1\t2\t-\tC:\\WINDOWS\tN"}));
}

// The name checks run in order: check department, checker, confirming department, confirmer. With
// no names at all, only the first is reported, and a name of blanks counts as missing.
TEST_F(CmdResultTest, MakeRefusesMissingNamesInThePanelsOrderAndUnknownRows) {
    auto withNames = [](Lines args) {
        args.insert(args.end(), kNames.begin(), kNames.end());
        return args;
    };
    struct Case {
        const char* name;
        Lines args;
        std::string err;
    } cases[] = {
        {"no names", {}, "점검부서를 입력해 주세요"},
        {"checker only spaces", {"--check-dept", "A", "--checker", "  ", "--confirm-dept", "C", "--confirmer", "D"},
         "점검자명을 입력해 주세요"},
        {"no confirming department", {"--check-dept", "A", "--checker", "B", "--confirmer", "D"},
         "확인부서를 입력해 주세요"},
        {"no confirmer", {"--check-dept", "A", "--checker", "B", "--confirm-dept", "C"}, "확인자명을 입력해 주세요"},
        {"a row the list does not have", withNames({"--seq", "2,5"}),
         "the program list of " + m_tls + " has no row 005"},
        {"not a collection file", withNames({}),
         m_home / "x.tls" + ": 해당 파일이 존재하지 않거나 손상되었습니다."},
    };
    // The junk file is used as the collection only by the case whose expected message names x.tls.
    m_home.Write("x.tls", "junk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines args = {"make", c.err.find("x.tls") == std::string::npos ? m_tls : m_home / "x.tls", "-o",
                      m_home / "r.rst"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SRun r = Run(args);
        EXPECT_EQ(r.code, kExitFailure);
        // Every refusal exits with 1, prefixes "veskar result make: " and leaves no result file
        // behind.
        EXPECT_EQ(r.err, "veskar result make: " + c.err + "\n");
        EXPECT_FALSE(FileExists(m_home / "r.rst"));
    }

    // A result that cannot be written is reported as such, with the reason, and never as created.
    SRun unsaved = Run(withNames({"make", m_tls, "-o", m_home / "no/such/r.rst"}));
    EXPECT_EQ(unsaved.code, kExitFailure);
    EXPECT_EQ(unsaved.err.rfind("veskar result make: 결과저장에 실패하였습니다. (", 0), 0u) << unsaved.err;
    EXPECT_EQ(unsaved.out, "");
}

TEST_F(CmdResultTest, MakeWritesToTheResultFolderByDefault) {
    Lines args = {"make", m_tls};
    args.insert(args.end(), kNames.begin(), kNames.end());
    SRun r = Run(args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::string folder = m_home / "CheckOut/RST/";
    const size_t at = r.out.find(folder);
    ASSERT_NE(at, std::string::npos) << r.out;
    // CheckOut/RST/YYYYMMDD_HHMMSS.rst
    const std::string path = r.out.substr(at, folder.size() + 19);
    EXPECT_EQ(path.substr(path.size() - 4), ".rst");
    EXPECT_TRUE(FileExists(path));
}

TEST_F(CmdResultTest, SetAcceptsQuantitiesWithinTheRulesAndRefusesTheRestUnchanged) {
    const std::string rstPath = MakeAll();

    // Program 002: the operating system, found 3 times, 2 licences.
    SRun lowered = Run({"set", rstPath, "--seq", "002", "--installed", "2"});
    ASSERT_EQ(lowered.code, kExitOk) << lowered.err;
    // The saved program line starts with the three-digit number, maker and product. It is followed
    // by version, file and the counts, here 2 found and 2 licences.
    EXPECT_EQ(lowered.out, "r.rst가 저장되었습니다.\n002\tMicrosoft\tWindows XP\t-\t-\t2\t2\t0\t0\t1\tOS\n");
    std::unique_ptr<CRstFile> rst = Load(rstPath);
    // One installation was removed and the found count is now the new count.
    EXPECT_EQ(rst->GetSwTable()->GetCell(1, "MAX_CNT"), "2");
    int osHistory = 0;
    // SW_ID "1" is the operating system's place in the program list. Three history rows before,
    // two after.
    for (int h = 0; h < rst->GetHistoryTable()->GetCount(); ++h) osHistory += rst->GetHistoryTable()->GetCell(h, "SW_ID") == "1";
    EXPECT_EQ(osHistory, 2);

    // "3" without zeros picks the same program as "003".
    SRun genuine = Run({"set", rstPath, "--seq", "3", "--genuine", "1"});
    ASSERT_EQ(genuine.code, kExitOk) << genuine.err;
    EXPECT_EQ(genuine.out, "r.rst가 저장되었습니다.\n003\t한글과컴퓨터\t한글 2005\t6\tHwp.exe\t2\t1\t1\t50\t1\t\n");

    // The snapshot taken before the refusals must equal the file after all of them.
    const std::string before = ReadFileBytes(rstPath);
    struct Case {
        Lines args;
        std::string err;
    } refusals[] = {
        {{"--seq", "3", "--installed", "3"}, "설치수량은 최대 2개 입니다."},
        {{"--seq", "3", "--installed", "0", "--genuine", "0"}, "설치수량은 최소 1개이상 입니다."},
        {{"--seq", "2", "--installed", "1"}, "설치수량이 정품수량 보다 작습니다."},
        {{"--seq", "3", "--genuine", "5"}, "정품수량이 설치수량 큼니다."},
        {{"--seq", "3", "--installed", " "}, "수량을 입력해 주세요."},
        {{"--seq", "3", "--genuine", "99999999999"}, CQuantityRules::kTooLargeMessage},
        {{"--seq", "9", "--installed", "1"}, rstPath + " has no program 009"},
        // Text that is no count is refused as such, not read as its leading digits or as -1.
        {{"--seq", "3", "--genuine", "1x"}, "--genuine: the count must be a number, not \"1x\""},
        {{"--seq", "3", "--installed", "two"}, "--installed: the count must be a number, not \"two\""},
        {{"--seq", "3", "--genuine", "-1"}, "--genuine: the count must be a number, not \"-1\""},
        {{"--program", "Nothing", "--genuine", "1"}, rstPath + " lists no program \"Nothing\""},
    };
    // Each refused call exits with 1, prints only the prefixed message to standard error and
    // nothing to standard output.
    for (Case& c : refusals) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Lines args = {"set", rstPath};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SRun r = Run(args);
        EXPECT_EQ(r.code, kExitFailure);
        EXPECT_EQ(r.err, "veskar result set: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(ReadFileBytes(rstPath), before);
}

TEST_F(CmdResultTest, DeleteDropsProgramsAndTheirHistoryAndRenumbersTheRest) {
    const std::string rstPath = MakeAll();
    // Programs 1 and 003 go. The operating system and the key-table program move up to 0 and 1,
    // and their history rows are renumbered with them. All three PCs stay.
    SRun r = Run({"delete", rstPath, "--seq", "1,003"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "r.rst가 저장되었습니다.\ndeleted 2, programs 2\n");
    std::unique_ptr<CRstFile> rst = Load(rstPath);
    EXPECT_EQ(rst->GetSwTable()->GetCell(0, "PRODUCT"), "Windows XP");
    EXPECT_EQ(rst->GetSwTable()->GetCell(1, "PRODUCT"), "Key Tool");
    EXPECT_EQ(RowsOf(rst->GetHistoryTable()), (Lines{"0\t0\t-\tC:\\WINDOWS\tN", "0\t1\t-\tC:\\WINDOWS\tN",
                                                     "0\t2\t-\tC:\\WINDOWS\tN", "1\t1\tkey.exe\tC:\\Key\tN"}));
    EXPECT_EQ(rst->GetUserTable()->GetCount(), 3);

    const std::string before = ReadFileBytes(rstPath);
    // With two programs left, 003 no longer exists, so the whole call is refused and 002 is not
    // deleted either.
    SRun unknown = Run({"delete", rstPath, "--seq", "2,3"});
    EXPECT_EQ(unknown.code, kExitFailure);
    EXPECT_EQ(unknown.err, "veskar result delete: " + rstPath + " has no program 003\n");
    // A list of only a comma selects nothing and is refused with the nothing-to-delete message.
    EXPECT_EQ(Run({"delete", rstPath, "--seq", ","}).err, "veskar result delete: 삭제할 대상이 없습니다.\n");
    EXPECT_EQ(ReadFileBytes(rstPath), before);
}

TEST_F(CmdResultTest, CompanyShowsTheFieldsAndChangesOnlyThoseGiven) {
    const std::string rstPath = MakeAll();
    // With no options, company prints the six fields and saves nothing.
    SRun shown = Run({"company", rstPath});
    ASSERT_EQ(shown.code, kExitOk);
    EXPECT_EQ(shown.out, "점검부서 : 감사팀\n점검자 : 홍길동\n확인부서 : 전산실\n확인자명 : 김철수\nPC 수량 : 3\n기타메모 : \n");

    // A line break pasted into a name becomes a space; the memo keeps its line break.
    SRun changed = Run({"company", rstPath, "--checker", "이\n영희", "--memo", "a\nb"});
    ASSERT_EQ(changed.code, kExitOk) << changed.err;
    EXPECT_EQ(changed.out, "r.rst가 저장되었습니다.\n점검부서 : 감사팀\n점검자 : 이 영희\n확인부서 : 전산실\n"
                           "확인자명 : 김철수\nPC 수량 : 3\n기타메모 : a\nb\n");
    EXPECT_EQ(Load(rstPath)->GetBaseInfoTable()->GetCell(0, "MEMO"), "a<BR>b");

    const std::string before = ReadFileBytes(rstPath);
    // Changing a name to blanks is refused like a missing name at make, and the file stays byte
    // for byte the same.
    SRun refused = Run({"company", rstPath, "--confirmer", " "});
    EXPECT_EQ(refused.code, kExitFailure);
    EXPECT_EQ(refused.err, "veskar result company: 확인자명을 입력해 주세요\n");
    EXPECT_EQ(ReadFileBytes(rstPath), before);
}

TEST_F(CmdResultTest, UsageErrorsExitWithTwo) {
    const std::string rst = m_home / "r.rst";
    // Usage errors are caught before any file is read: r.rst is never made in this test. This
    // covers bad or zero sequence numbers, a quantity without a target or with several targets,
    // --seq with --program, --licences mixed with single-program options, and --keep-going without
    // --licences.
    const std::vector<Lines> cases = {
        {},
        {"nope"},
        {"make"},
        {"make", m_tls, "--seq", "1,x"},
        {"make", m_tls, "--seq", "0"},
        {"set", rst, "--seq", "1"},
        {"set", rst, "--installed", "1"},
        {"set", rst, "--seq", "1,2", "--installed", "1"},
        {"set", rst, "--seq", "1", "--program", "Key Tool", "--genuine", "1"},
        {"set", rst, "--licences", "l.txt", "--genuine", "1"},
        {"set", rst, "--licences", "l.txt", "--seq", "1"},
        {"set", rst, "--seq", "1", "--genuine", "1", "--keep-going"},
        {"delete", rst},
        {"delete", rst, "--seq", "a"},
        {"company"},
        {"company", rst, "--bogus", "x"},
    };
    for (const Lines& args : cases) {
        SRun r = Run(args);
        EXPECT_EQ(r.code, kExitUsage) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage: veskar result"), std::string::npos) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
    }
    // Each subcommand's --help exits with success and prints that subcommand's usage to standard
    // output.
    for (const char* sub : {"make", "set", "delete", "company"}) {
        SRun help = Run({sub, "--help"});
        EXPECT_EQ(help.code, kExitOk);
        EXPECT_NE(help.out.find(std::string("usage: veskar result ") + sub), std::string::npos);
    }
}

// A licences file: each line applied, unknown or refused, reported one by one; nothing changes while a
// line is not applied unless --keep-going, which saves the applied ones once.
TEST_F(CmdResultTest, LicencesFileAppliesEveryLineOrNothing) {
    const std::string rstPath = MakeAll();
    {
        // Key Tool as a program of the Macintosh PCs: its name carries " (MAC)".
        CRstFile rst;
        ASSERT_TRUE(rst.Load(rstPath));
        (*rst.GetSwTable()->GetRow(3))[CRstFile::kSwGubun] = "2";
        ASSERT_TRUE(rst.Save(rstPath));
    }
    const std::string before = ReadFileBytes(rstPath);
    const std::string good = "# owned licences\n"
                             "\n"
                             "Windows XP = 3\n"
                             "한글 2005\t1\n"
                             "  Key Tool (MAC)  =  1  \n";
    struct SCase {
        const char* name;
        std::string text;
        Lines extra;
        int code;
        std::string out, err;
        bool saved;
    } cases[] = {
        {"every line applied", good, {}, kExitOk,
         "l.txt:3: Windows XP: 정품수량 3\nl.txt:4: 한글 2005: 정품수량 1\nl.txt:5: Key Tool (MAC): 정품수량 1\n"
         "r.rst가 저장되었습니다.\napplied 3, not applied 0\n",
         "", true},
        {"an unknown name changes nothing", good + "Key Tool = 1\n", {}, kExitFailure,
         "l.txt:3: Windows XP: 정품수량 3\nl.txt:4: 한글 2005: 정품수량 1\nl.txt:5: Key Tool (MAC): 정품수량 1\n",
         "veskar result set: l.txt:6: the result lists no program \"Key Tool\"; closest: \"Key Tool (MAC)\"\n"
         "veskar result set: 1 of 4 line(s) not applied: " + rstPath + " is unchanged (--keep-going applies the others)\n",
         false},
        {"nothing but comments", "# none yet\n\n", {}, kExitFailure, "",
         "veskar result set: l.txt: no licence lines\n", false},
        {"refused and malformed lines, kept going", "Windows XP = 4\n한글 2005 = one\nKey Tool (MAC)\n한글 2005 = 2\n"
         "Windows XP\t0\nWindows XP = 1\n", {"--keep-going"}, kExitOk,
         "l.txt:4: 한글 2005: 정품수량 2\nl.txt:5: Windows XP: 정품수량 0\nr.rst가 저장되었습니다.\n"
         "applied 2, not applied 4\n",
         "veskar result set: l.txt:1: 정품수량이 설치수량 큼니다.\n"
         "veskar result set: l.txt:2: the count must be a number, not \"one\"\n"
         "veskar result set: l.txt:3: expected \"program name<TAB>count\" or \"program name = count\"\n"
         "veskar result set: l.txt:6: \"Windows XP\" is listed already on line 5\n",
         true},
    };
    // Every case starts from the same bytes. "saved" is checked as whether the file's bytes
    // changed at all.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SRun r = SetLicences(rstPath, before, "l.txt", c.text, c.extra);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(ReadFileBytes(rstPath) != before, c.saved);
    }
    std::unique_ptr<CRstFile> rst = Load(rstPath);
    EXPECT_EQ(rst->GetSwTable()->GetCell(1, "RIGHT_CNT"), "0"); // the last case kept going: Windows XP 0
    EXPECT_EQ(rst->GetSwTable()->GetCell(2, "RIGHT_CNT"), "2");
}

// Purchase records as a CSV file: Korean or English headers, quoting, a BOM and CR LF; records of one
// program add up, an expired one does not count, a sum above the installations leaves a surplus; unknown
// and near names, and dates that are not dates, are refused and leave the file alone.
TEST_F(CmdResultTest, PurchaseRecordsInCsv) {
    const std::string rstPath = MakeAll();
    {
        // The audit date the records are judged by.
        CRstFile rst;
        ASSERT_TRUE(rst.Load(rstPath));
        CDataTable* base = rst.GetBaseInfoTable();
        (*base->GetRow(0))[base->FindColumn("REGU_DATE")] = "2024.06.30";
        ASSERT_TRUE(rst.Save(rstPath));
    }
    const std::string before = ReadFileBytes(rstPath);
    struct SCase {
        const char* name;
        std::string text;
        Lines extra;
        int code;
        std::string out, err;
        std::vector<const char*> genuine; // RIGHT_CNT of the four programs afterwards
    } cases[] = {
        {"Korean headers, quoting, BOM, CR LF",
         "\xEF\xBB\xBF프로그램명,수량,구매일,만료일,주문번호,공급사\r\n"
         "\"한글 2005\",1,2023-01-05,2025-01-01,\"A-1, 2차\",\"한빛 \"\"총판\"\"\"\r\n"
         "한글   2005 ,1,2023.02.01,,A-2,\r\n"
         "windows xp,5,2022/03/01,2024-06-29,A-3,MS\r\n"
         "Windows XP,\"1,000\",2022-03-01,2024-06-30,A-4,MS\r\n"
         "\"Office(Standard)\",1,,,,\r\n",
         {}, kExitOk,
         "l.csv:2: 한글 2005: +1\n"
         "l.csv:3: 한글   2005: +1, 정품수량 2\n"
         "l.csv:4: windows xp: expired 2024-06-29, before the audit date 2024-06-30: not counted\n"
         "l.csv:5: Windows XP: +1000, 정품수량 3 (surplus 997: 1000 licences for 3 installations)\n"
         "l.csv:6: Office(Standard): +1, 정품수량 1\n"
         "r.rst가 저장되었습니다.\napplied 5 (1 expired, not counted), not applied 0\n",
         "", {"1", "3", "2", "0"}},
        {"every record of a program expired: no licence left",
         "Program,Count,Expiry Date\nWindows XP,2,2020-01-01\n", {}, kExitOk,
         "l.csv:2: Windows XP: expired 2020-01-01, before the audit date 2024-06-30: not counted, 정품수량 0\n"
         "r.rst가 저장되었습니다.\napplied 1 (1 expired, not counted), not applied 0\n",
         "", {"0", "0", "0", "0"}},
        {"unknown and near names, a date that is not one",
         "Product,Qty,Expiry\nKey Tol,1,\nHangul,1,\nKey Tool,1,31/12/2024\nKey Tool,x,\n", {}, kExitFailure, "",
         "veskar result set: l.csv:2: the result lists no program \"Key Tol\"; closest: \"Key Tool\"\n"
         "veskar result set: l.csv:3: the result lists no program \"Hangul\"\n"
         "veskar result set: l.csv:4: the expiry date must be a date such as 2024-12-31, not \"31/12/2024\"\n"
         "veskar result set: l.csv:5: the count must be a number, not \"x\"\n"
         "veskar result set: 4 of 4 line(s) not applied: " + rstPath + " is unchanged (--keep-going applies the others)\n",
         {}},
        {"kept going past a refused record", "program,count\nkey tool,1\nKey Tool,1\nNobody,2\n", {"--keep-going"},
         kExitOk, "l.csv:2: key tool: +1\nl.csv:3: Key Tool: +1, 정품수량 1 (surplus 1: 2 licences for 1 installations)\n"
         "r.rst가 저장되었습니다.\napplied 2, not applied 1\n",
         "veskar result set: l.csv:4: the result lists no program \"Nobody\"\n", {"0", "2", "0", "1"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SRun r = SetLicences(rstPath, before, "l.csv", c.text, c.extra);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // No expected counts marks a refused case, for which the file must be unchanged byte for
        // byte.
        if (c.genuine.empty()) {
            EXPECT_EQ(ReadFileBytes(rstPath), before);
            continue;
        }
        std::unique_ptr<CRstFile> rst = Load(rstPath);
        // RIGHT_CNT of the four programs in list order, compared one by one.
        for (int p = 0; p < 4; ++p) EXPECT_EQ(rst->GetSwTable()->GetCell(p, "RIGHT_CNT"), c.genuine[static_cast<size_t>(p)]) << p;
    }
}

TEST_F(CmdResultTest, ProgramByNameWorksLikeItsSequenceNumber) {
    const std::string rstPath = MakeAll();
    // Picking program 003 by its product name prints the same line as the --seq 3 run above.
    SRun byName = Run({"set", rstPath, "--program", "한글 2005", "--genuine", "1"});
    ASSERT_EQ(byName.code, kExitOk) << byName.err;
    EXPECT_EQ(byName.out, "r.rst가 저장되었습니다.\n003\t한글과컴퓨터\t한글 2005\t6\tHwp.exe\t2\t1\t1\t50\t1\t\n");
}

TEST_F(CmdResultTest, ShowEndsWithTheTotalsOfTheResultSheet) {
    const std::string rstPath = MakeAll();
    SRun r = Run({"set", rstPath, "--seq", "3", "--genuine", "1"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    std::ostringstream out, err;
    CCliIo io{out, err, false};
    // show is a top-level command, so it is called directly rather than through Run, which adds
    // "result".
    ASSERT_EQ(VeskarMain({"--home", m_home.Path(), "show", rstPath}, io), kExitOk) << err.str();
    // Installed 2 + 3 + 2 + 1, genuine 0 + 2 + 1 + 0; copies at list price: 2 * 450,000 + 1 * 150,000 +
    // 1 * 200,000 + 1 * 0. The rates are the sheet's: 37% genuine, so 63% copied.
    const std::string shown = out.str();
    const std::string totals = "\n합계\nPC 수량 : 3대\n프로그램 : 4종\n설치수량 : 8\n정품수량 : 3\n복제수량 : 5\n"
                               "불법복제율 : 63%\n미보유 금액(소비자가) : 1,250,000원\n";
    // This guards the substr below against output shorter than the expected totals.
    ASSERT_GE(shown.size(), totals.size());
    EXPECT_EQ(shown.substr(shown.size() - totals.size()), totals);
}
