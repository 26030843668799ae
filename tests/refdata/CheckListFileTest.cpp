// SPDX-License-Identifier: Apache-2.0
#include <cstdio>
#include <thread>

#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "refdata/CCheckListFile.h"
#include "refdata/RefdataTestKit.h"

using refdata_test::CRefdataTest;

namespace {

const char* const kRowOffice =
    "101\tQorvo Soft Corp.\tQorvo Office Writer\t7\twriter.exe\tWRITER.EXE\tMicrosoft\t"
    "Office Writer 7\t250000";
const char* const kRowDraw =
    "102\tFelt Graphics Inc.\tFelt Draw\t3.2\tfdraw.exe\tfdraw.exe\tAdobe\tFelt Draw 3.2\t"
    "480000";
const char* const kRowHangul =
    "103\t한빛소프트 Ltd\t한빛 Viewer\t2\thview.exe\thview.exe\t한글과컴퓨터\t"
    "한빛 뷰어 2\t33000";

std::string CheckListText(const std::vector<std::string>& rows, const std::string& version = "2024.06.01") {
    std::string text = "#HEADER_START\n" + version + "\n#HEADER_END\n#CHECKLIST_START\n";
    for (const std::string& row : rows) text += row + "\n";
    return text + "#CHECKLIST_END\n";
}

class CheckListFileTest : public CRefdataTest {
protected:
    bool LoadText(const std::string& text) {
        WriteReferenceFile(Home("checklist.dat"), text);
        return m_file.Load(Home("checklist.dat"));
    }
    CCheckListFile m_file;
};

TEST_F(CheckListFileTest, LoadsBothSectionsAndFindsByKeyAndExeIgnoringAsciiCase) {
    ASSERT_TRUE(LoadText(CheckListText({kRowOffice, kRowDraw, kRowHangul})));
    EXPECT_TRUE(m_file.IsLoaded());
    EXPECT_EQ(m_file.GetPath(), Home("checklist.dat"));
    EXPECT_EQ(m_file.GetVersion(), "2024.06.01");
    EXPECT_EQ(m_file.GetList()->GetCount(), 3);
    EXPECT_EQ(m_file.FindTable("#HEADER"), m_file.GetHeader());
    EXPECT_EQ(m_file.FindTable("#CHECKLIST"), m_file.GetList());
    EXPECT_EQ(m_file.FindTable("#checklist"), nullptr);
    EXPECT_TRUE(LogLines().empty());

    EXPECT_EQ(m_file.FindProduct("Qorvo Soft Corp.\tQorvo Office Writer\t7\twriter.exe"), 0);
    EXPECT_EQ(m_file.FindProduct("QORVO SOFT CORP.\tqorvo office writer\t7\tWRITER.EXE"), 0);
    EXPECT_EQ(m_file.FindProduct("한빛소프트 LTD\t한빛 VIEWER\t2\tHVIEW.EXE"), 2);
    EXPECT_EQ(m_file.FindExeFile("writer.exe"), 0);
    EXPECT_EQ(m_file.FindExeFile("FDRAW.EXE"), 1);
    EXPECT_EQ(m_file.GetList()->GetCell(1, "PRICE"), "480000");
    EXPECT_EQ(m_file.GetList()->GetCell(2, "DISP_COMPANY"), "한글과컴퓨터");

    // The match is exact after lower-casing.
    for (const char* miss : {"Qorvo Soft Corp.\tQorvo Office Writer\t7\twriter.exe ",
                             " Qorvo Soft Corp.\tQorvo Office Writer\t7\twriter.exe",
                             "Qorvo Soft Corp.\tQorvo Office Writer\t7.0\twriter.exe",
                             "Qorvo Soft Corp. Qorvo Office Writer 7 writer.exe",
                             "Qorvo Soft Corp.\tQorvo Office Writer\t7", ""}) {
        EXPECT_EQ(m_file.FindProduct(miss), -1) << miss;
    }
    EXPECT_EQ(m_file.FindExeFile("writer"), -1);
    EXPECT_EQ(m_file.FindExeFile("Qorvo Office Writer"), -1);
}

TEST_F(CheckListFileTest, LaterRowWinsForSharedProductKeyAndExeNameInAnyCase) {
    ASSERT_TRUE(LoadText(CheckListText({
        kRowOffice,
        "201\tQorvo Soft Corp.\tQorvo Office Writer\t7\twriter.exe\tother.exe\tMicrosoft\tWriter again\t1",
        "202\tNoon\tNoon Player\t1\tnoon.exe\tWriter.Exe\tNoon\tNoon Player\t0",
    })));
    EXPECT_EQ(m_file.FindProduct("qorvo soft corp.\tqorvo office writer\t7\twriter.exe"), 1);
    EXPECT_EQ(m_file.FindExeFile("WRITER.EXE"), 2);
    EXPECT_EQ(m_file.FindExeFile("writer.exe"), 2);
    EXPECT_EQ(m_file.FindExeFile("other.exe"), 1);
}

TEST_F(CheckListFileTest, RejectsLinesOfWrongWidthLogsThemAndKeepsRowIndexesConsecutive) {
    const std::string eight = "301\tA\tB\t1\ta.exe\ta.exe\tA\tB\t";        // trailing tab: eight pieces
    const std::string ten = "302\tA\tB\t1\ta.exe\ta.exe\tA\tB\t1\textra";  // ten pieces
    const std::string withHole = "303\tHole Co\t\t5\thole.exe\thole.exe\tHole Co\tHole\t10";
    ASSERT_TRUE(LoadText(CheckListText({kRowOffice, eight, ten, "", withHole, kRowDraw})));
    const std::vector<std::string> expected = {
        "MULTI TABLE ADD FALSE : " + eight, "CHECKLIST INSERT FALE : " + eight,
        "MULTI TABLE ADD FALSE : " + ten,   "CHECKLIST INSERT FALE : " + ten,
        "MULTI TABLE ADD FALSE : -",        "CHECKLIST INSERT FALE : -",
    };
    EXPECT_EQ(LogLines(), expected);
    ASSERT_EQ(m_file.GetList()->GetCount(), 3);
    EXPECT_EQ(m_file.FindExeFile("hole.exe"), 1);
    EXPECT_EQ(m_file.GetList()->GetCell(1, "PRODUCT"), "-");
    EXPECT_EQ(m_file.FindProduct("Hole Co\t-\t5\thole.exe"), 1);
    EXPECT_EQ(m_file.FindExeFile("fdraw.exe"), 2);
    EXPECT_EQ(m_file.GetList()->GetCell(2, "DB_ID"), "102");
}

// Sections read in any order; a checklist without products is refused (every scan with it would find
// nothing), with its reason in the log.
TEST_F(CheckListFileTest, SectionOrderDoesNotMatterAndAnEmptyListIsRefused) {
    EXPECT_FALSE(
        LoadText("#CHECKLIST_START\n#CHECKLIST_END\njunk between sections\n#HEADER_START\n#HEADER_END\n"));
    EXPECT_EQ(m_file.GetList()->GetCount(), 0);
    EXPECT_EQ(m_file.FindProduct("a\tb\tc\td"), -1);
    EXPECT_EQ(m_file.FindExeFile("a.exe"), -1);
    EXPECT_EQ(m_file.GetHeader()->GetCell(0, "Version"), "ERROR : NULL");
    EXPECT_EQ(m_file.GetVersion(), "");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"#CHECKLIST HAS NO ROWS : " + Home("checklist.dat")});
    ASSERT_TRUE(LoadText(CheckListText({kRowOffice}) + "junk after\n"));
    EXPECT_EQ(m_file.GetList()->GetCount(), 1);
}

// A list cut off before its end marker is read as empty, and the file is then refused as one without
// products would be.
TEST_F(CheckListFileTest, LastHeaderLineSetsTheVersionAndMissingEndMarkerLeavesSectionEmpty) {
    EXPECT_FALSE(LoadText("#HEADER_START\n1.0\n2.0\n#HEADER_END\n#CHECKLIST_START\n" +
                          std::string(kRowOffice) + "\n"));
    EXPECT_EQ(m_file.GetVersion(), "2.0");
    EXPECT_EQ(m_file.GetList()->GetCount(), 0);
    EXPECT_EQ(m_file.FindExeFile("writer.exe"), -1);
}

// Lower-casing touches ASCII letters only. In code page 949 the second byte of a Hangul character can be
// an ASCII capital ("갂" is 0x81 0x41); lower-casing that byte would turn it into another character
// ("갵", 0x81 0x61), so the two must stay different keys.
TEST_F(CheckListFileTest, LowerCasingNeverAltersAKoreanCharacter) {
    ASSERT_EQ(Utf8ToCp949("갂"), "\x81\x41");
    ASSERT_EQ(Utf8ToCp949("갵"), "\x81\x61");
    ASSERT_TRUE(LoadText(CheckListText({"401\t갂 Soft\t갂\t1\tg.exe\t갂.EXE\t갂\t갂\t100"})));
    EXPECT_EQ(m_file.FindProduct("갂 SOFT\t갂\t1\tG.EXE"), 0);
    EXPECT_EQ(m_file.FindProduct("갂 soft\t갵\t1\tg.exe"), -1);
    EXPECT_EQ(m_file.FindExeFile("갂.exe"), 0);
    EXPECT_EQ(m_file.FindExeFile("갵.exe"), -1);
}

// The list's rows are read at their first use, from the file that was loaded: an update that puts
// another file in its place meanwhile changes nothing, a refused row is logged once (at the load), and
// threads that ask first at the same time see one list.
TEST_F(CheckListFileTest, RowsReadAtFirstUseComeFromTheLoadedFile) {
    const std::string eight = "301\tA\tB\t1\ta.exe\ta.exe\tA\tB\t";
    ASSERT_TRUE(LoadText(CheckListText({kRowOffice, eight, kRowHangul})));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : " + eight,
                                                    "CHECKLIST INSERT FALE : " + eight}));
    // As the update does it: the new file is renamed over the old one.
    WriteReferenceFile(Home("new.dat"), CheckListText({kRowDraw}, "2025.01.01"));
    ASSERT_EQ(std::rename(Home("new.dat").c_str(), Home("checklist.dat").c_str()), 0);

    std::vector<int> found(8, -2);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i) {
        threads.emplace_back(
            [&, i] { found[i] = i % 2 ? m_file.FindExeFile("hview.exe") : m_file.GetList()->GetCount(); });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], i % 2 ? 1 : 2) << i;
    EXPECT_EQ(m_file.GetVersion(), "2024.06.01");
    EXPECT_EQ(m_file.GetList()->JoinRow(0), kRowOffice);
    EXPECT_EQ(m_file.FindExeFile("fdraw.exe"), -1);
    EXPECT_TRUE(LogLines().empty());

    // Loading again reads the new file; rows emptied before their first use stay empty.
    CCheckListFile other;
    ASSERT_TRUE(other.Load(Home("checklist.dat")));
    other.GetList()->RemoveAllRows();
    EXPECT_EQ(other.GetList()->GetCount(), 0);
    EXPECT_EQ(other.FindExeFile("fdraw.exe"), -1);
    ASSERT_TRUE(other.Load(Home("checklist.dat")));
    EXPECT_EQ(other.FindExeFile("fdraw.exe"), 0);
    EXPECT_EQ(other.GetList()->GetCount(), 1);
}

}  // namespace
