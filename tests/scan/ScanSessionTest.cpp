// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "platform/CPeWriter.h"
#include "scan/CIptFile.h"
#include "scan/CScanSession.h"
#include "scan/CUserInfo.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;

namespace {

// Builds a CUserInfo that passes Check, with group, PC kind and file name all set. The file name
// comes from DefaultFileName; the naming test expects that to be the computer name, an underscore
// and the eight-character m_strDate.
CUserInfo FilledInfo() {
    CUserInfo info;
    info.m_strOsName = "Windows XP Professional";
    info.m_strCpuName = "Intel(R) Pentium(R) 4 CPU 3.00GHz";
    info.m_strComputerName = "PC-01";
    info.m_strUserName = "kim";
    info.m_strGroupName = "영업부";
    info.m_strFileName = info.DefaultFileName();
    info.m_nPcKind = CUserInfo::kAssembledPc;
    return info;
}

// Each case sets only the group, PC kind and file name on a fresh CUserInfo. Check must report the
// first field that fails, in the order group, PC kind, file name, together with that field's
// message; kNone always pairs with an empty message. PC kinds 0 and 1 pass and -1 fails. The last
// case shows that dots inside a name are accepted, since only a name that is exactly "." or ".."
// is refused.
TEST(UserInfoTest, ChecksInTheDialogsOrderWithItsMessages) {
    struct SCase {
        const char* group;
        int pcKind;
        const char* file;
        CUserInfo::EField field;
        const char* message;
    };
    const SCase cases[] = {
        {"영업부", 0, "pc", CUserInfo::kNone, ""},
        {"", -1, "", CUserInfo::kGroupName, "회사(그룹)명을 입력해 주세요"},
        // Blank or path-like names would make a file elsewhere, or one named "_x.ipt".
        {"   ", 0, "pc", CUserInfo::kGroupName, "회사(그룹)명을 입력해 주세요"},
        {"../etc", 0, "pc", CUserInfo::kGroupName, "회사(그룹)명에 / 나 \\ 문자는 쓸 수 없습니다."},
        {"a\\b", 0, "pc", CUserInfo::kGroupName, "회사(그룹)명에 / 나 \\ 문자는 쓸 수 없습니다."},
        {"..", 0, "pc", CUserInfo::kGroupName, "회사(그룹)명으로 \".\" 이나 \"..\" 은 쓸 수 없습니다."},
        {"a\tb", 0, "pc", CUserInfo::kGroupName, "회사(그룹)명에 탭이나 줄바꿈 문자는 쓸 수 없습니다."},
        {"영업부", -1, "", CUserInfo::kPcKind, "PC 종류를 선택해 주세요"},
        {"영업부", 1, "", CUserInfo::kFileName, "파일명을 입력하세요"},
        {"영업부", 1, " ", CUserInfo::kFileName, "파일명을 입력하세요"},
        {"영업부", 1, ".", CUserInfo::kFileName, "파일명으로 \".\" 이나 \"..\" 은 쓸 수 없습니다."},
        {"영업부", 1, "x/y", CUserInfo::kFileName, "파일명에 / 나 \\ 문자는 쓸 수 없습니다."},
        {"영업부", 1, "a\nb", CUserInfo::kFileName, "파일명에 탭이나 줄바꿈 문자는 쓸 수 없습니다."},
        {"..영업부", 1, "pc..", CUserInfo::kNone, ""},
    };
    for (const SCase& c : cases) {
        CUserInfo info;
        info.m_strGroupName = c.group;
        info.m_nPcKind = c.pcKind;
        info.m_strFileName = c.file;
        const CUserInfo::SCheck check = info.Check();
        // The case array has no index, so the streamed group and file name identify which case
        // failed.
        EXPECT_EQ(check.field, c.field) << c.group << " / " << c.file;
        EXPECT_EQ(check.message, c.message) << c.group << " / " << c.file;
    }
}

// The limit counts characters, not bytes. 200 Hangul syllables (600 bytes if the source is UTF-8)
// still pass, and one more ASCII letter, making 201 characters, fails on the group field.
TEST(UserInfoTest, GroupNameIsLimitedTo200Characters) {
    CUserInfo info = FilledInfo();
    std::string name;
    for (int i = 0; i < 200; ++i) name += "가";
    info.m_strGroupName = name;
    EXPECT_EQ(info.Check().field, CUserInfo::kNone);
    info.m_strGroupName = name + "a";
    EXPECT_EQ(info.Check().field, CUserInfo::kGroupName);
}

// IptName joins the group and the file name with an underscore and appends ".ipt", so "영업부" and
// "first" give "영업부_first.ipt". IptPath puts that name in CheckOut/IPT under the temporary home,
// and ReplaceQuestion opens with that full path.
TEST(UserInfoTest, NamesTheFileAfterGroupAndResultName) {
    TempDir home(true);
    CUserInfo info = FilledInfo();
    EXPECT_EQ(info.m_strFileName, "PC-01_" + info.m_strDate);
    EXPECT_EQ(info.m_strDate.size(), 8u);
    info.m_strFileName = "first";
    EXPECT_EQ(info.IptName(), "영업부_first.ipt");
    EXPECT_EQ(info.IptPath(), home.Path() + "/CheckOut/IPT/영업부_first.ipt");
    EXPECT_EQ(info.ReplaceQuestion(), info.IptPath() + "는(은) 이미 있습니다.\n바꾸시겠습니까?");
}

class ScanSessionTest : public ::testing::Test {
protected:
    // Writing progs/.keep first makes the progs folder exist before CPeWriter writes the
    // executable into it. The returned path is the one AddProgram is given.
    std::string MakeExe(const std::string& name, const SVersionSpec& spec) const {
        const std::string path = m_home / ("progs/" + name);
        m_home.Write("progs/.keep", "");
        EXPECT_TRUE(CPeWriter().SetVersion(spec).Write(path));
        return path;
    }

    TempDir m_home{true};
    CaptureLog m_log;
};

// The program rows are added with Small Co before Adobe. After Complete and a reload, Adobe's row
// comes first after the operating-system row at index 0. The header must hold version "1", a
// StartTime matching YYYYMMDD_HHMMSS and "-" for CheckListVer. The user row must be group,
// computer, user, CPU with its tab turned into a space, OS, the PC kind (kAssembledPc) written as
// "1", and "-".
TEST_F(ScanSessionTest, CompleteAddsTheUserRowOrdersVendorsAndSaves) {
    CIptFile ipt;
    CScanSession::AddHeaderRow(ipt);
    ipt.GetSwTable()->AddRowText("0\t-\t-\t-\t-\t-\tMicrosoft\tWindows XP Professional\t150000\tC:\\WINDOWS", "\t");
    ipt.GetSwTable()->AddRowText("5\tX\tY\t1\ty.exe\ty.exe\tSmall Co\tY\t100\tC:\\Y", "\t");
    ipt.GetSwTable()->AddRowText("6\tA\tB\t7\tb.exe\tb.exe\tAdobe\tB\t900\tC:\\B", "\t");
    CUserInfo info = FilledInfo();
    info.m_strCpuName = "Intel\tTabbed"; // a value from the system must not shift the row
    // Complete writes to info.IptPath(), which is the path the reload below reads from.
    ASSERT_TRUE(CScanSession::Complete(ipt, info));

    CIptFile loaded;
    ASSERT_TRUE(loaded.Load(info.IptPath()));
    const CSingleTable* header = loaded.GetHeaderTable();
    EXPECT_EQ(header->GetCell(0, "VeskarVer"), "1");
    EXPECT_THAT(header->GetCell(0, "StartTime"), ::testing::MatchesRegex("[0-9]{8}_[0-9]{6}"));
    EXPECT_EQ(header->GetCell(0, "CheckListVer"), "-");
    EXPECT_THAT(*loaded.GetUserTable()->GetRow(0),
                ElementsAre("영업부", "PC-01", "kim", "Intel Tabbed", "Windows XP Professional", "1", "-"));
    EXPECT_EQ(loaded.GetSwTable()->GetCell(1, "DISP_COMPANY"), "Adobe");
    EXPECT_EQ(loaded.GetSwTable()->GetCell(2, "DISP_COMPANY"), "Small Co");
}

// Before ipt has been saved, AddProgram answers kNoOpenFile, even for an executable with all four
// version values. After the save, a file that starts with "MZ" but has no version resource gives
// kNoVersionInfo and adds no row.
TEST_F(ScanSessionTest, AddProgramNeedsAnOpenFileAndVersionInformation) {
    CIptFile ipt;
    const std::string exe = MakeExe("tool.exe", SVersionSpec::Simple("Acme", "Tool", "2.5.1", "tool.exe"));
    EXPECT_EQ(CScanSession::AddProgram(ipt, exe).result, CScanSession::kNoOpenFile);

    ASSERT_TRUE(ipt.Save("g_pc.ipt"));
    const std::string plain = m_home.Write("progs/plain.exe", "MZ not really a program");
    EXPECT_EQ(CScanSession::AddProgram(ipt, plain).result, CScanSession::kNoVersionInfo);
    EXPECT_EQ(CScanSession::Message(CScanSession::kNoVersionInfo), "파일 정보가 없습니다.");
    EXPECT_EQ(ipt.GetAddTable()->GetCount(), 0);
}

// The version " 2, 5, 1, 0" is stored as "2", its leading number. The folder column is the
// executable's folder without a trailing slash. listIndex identifies the table that holds the
// program: 2 for the AddList, whether the row was just added or already matched there, and 1 for a
// KeyList row.
TEST_F(ScanSessionTest, AddProgramCommitsTheRowAndRefusesTheSameProgramTwice) {
    CIptFile ipt;
    ipt.GetSwTable()->AddRowText("0\t-\t-\t-\t-\t-\tMicrosoft\tWindows XP\t0\tC:\\WINDOWS", "\t");
    ipt.GetKeyTable()->AddRowText("Other\tThing\t1\tthing.exe\tthing.exe\tC:\\T", "\t");
    ASSERT_TRUE(ipt.Save("g_pc.ipt"));

    const std::string exe = MakeExe("tool.exe", SVersionSpec::Simple("Acme", "Tool", " 2, 5, 1, 0", "tool.exe"));
    const CScanSession::SAddResult added = CScanSession::AddProgram(ipt, exe);
    EXPECT_EQ(added.result, CScanSession::kAdded);
    EXPECT_EQ(added.listIndex, 2);
    CIptFile loaded;
    ASSERT_TRUE(loaded.Load(ipt.GetPath()));
    ASSERT_EQ(loaded.GetAddTable()->GetCount(), 1);
    EXPECT_THAT(*loaded.GetAddTable()->GetRow(0),
                ElementsAre("Acme", "Tool", "2", "tool.exe", "tool.exe", m_home.Path() + "/progs"));

    // Another copy whose values differ only in letter case is the same program.
    const std::string copy = MakeExe("COPY.EXE", SVersionSpec::Simple("ACME", "tool", "2.9", "TOOL.EXE"));
    // The copy's version 2.9 still has the leading number 2, so its key equals the stored row's.
    // The match reports the existing AddList row and adds nothing.
    const CScanSession::SAddResult again = CScanSession::AddProgram(ipt, copy);
    EXPECT_EQ(again.result, CScanSession::kAlreadyListed);
    EXPECT_EQ(again.listIndex, 2);
    EXPECT_EQ(CScanSession::Message(again.result), "이미 등록되어 있습니다.");

    // A program the registry phase listed counts as listed too.
    const std::string thing = MakeExe("thing.exe", SVersionSpec::Simple("other", "THING", "1.0", "thing.exe"));
    // The match is found in the KeyList row written before the save, so listIndex is 1 and the
    // AddList still holds only the one row.
    EXPECT_EQ(CScanSession::AddProgram(ipt, thing).listIndex, 1);
    EXPECT_EQ(ipt.GetAddTable()->GetCount(), 1);
}

// When the commit refuses, the new row stays in the in-memory AddList even though the disk write
// failed. The file on disk keeps its replaced content "cut" instead of being overwritten.
TEST_F(ScanSessionTest, AddProgramKeepsTheRowWhenTheFileCannotBeWritten) {
    CIptFile ipt;
    ASSERT_TRUE(ipt.Save("g_pc.ipt"));
    m_home.Write("CheckOut/IPT/g_pc.ipt", "cut"); // shorter than what was saved: the commit must refuse
    const std::string exe = MakeExe("tool.exe", SVersionSpec::Simple("Acme", "Tool", "2", "tool.exe"));
    const CScanSession::SAddResult result = CScanSession::AddProgram(ipt, exe);
    EXPECT_EQ(result.result, CScanSession::kCommitFailed);
    EXPECT_EQ(CScanSession::Message(result.result), "목록추가(저장) 실패");
    EXPECT_EQ(ipt.GetAddTable()->GetCount(), 1);
    EXPECT_EQ(ReadFileBytes(ipt.GetPath()), "cut");
}

} // namespace
