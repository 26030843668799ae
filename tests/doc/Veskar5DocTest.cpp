// SPDX-License-Identifier: Apache-2.0
#include <filesystem>
#include <functional>

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "refdata/RefdataTestKit.h"

using refdata_test::CRefdataTest;

namespace {

// Tests that CVeskar5Doc loads each of the four reference files from the program folder only when
// asked, keeps the loaded object until its release call, and answers null while a file is missing
// or damaged. The reference kinds go through one table of get and release lambdas, so each test
// runs the same steps on every kind. The working files (IPT, TLS, RST) are checked to be made
// empty rather than read from disk. CheckList builds a small valid checklist whose header line
// holds the given version, so a reload can be told apart by GetVersion.
std::string CheckList(const std::string& version) {
    return "#HEADER_START\n" + version +
           "\n#HEADER_END\n#CHECKLIST_START\n"
           "1\tC\tP\t1\to.exe\te.exe\tC\tP\t10\n#CHECKLIST_END\n";
}

// One reference kind: its file name under Home(), the second log line expected while it is
// missing, and lambdas that fetch it from a document and drop it.
struct SReference {
    const char* fileName;
    std::string decryptFail;
    std::function<CReferenceFile*(CVeskar5Doc&)> get;
    std::function<void(CVeskar5Doc&)> release;
    std::string text;  // a sound file of the kind, version "1"
};

// Every text has version 1 in its header, which the reload test rewrites to 2; the package text
// ends with an empty SUB section.
std::vector<SReference> References() {
    return {
        {"checklist.dat", "CHECKLIST DECRYPT FAIL", [](CVeskar5Doc& d) { return d.GetCheckList(); },
         [](CVeskar5Doc& d) { d.ReleaseCheckList(); }, CheckList("1")},
        {"edition.dat", "EDITION DECRYPT FAIL", [](CVeskar5Doc& d) { return d.GetEdition(); },
         [](CVeskar5Doc& d) { d.ReleaseEdition(); },
         "#HEADER_START\n1\n#HEADER_END\n#EDITION_START\n1\tPro\t5\tp.dll\n#EDITION_END\n"},
        {"filter.dat", "FILTER DECRYPT FAIL", [](CVeskar5Doc& d) { return d.GetFilter(); },
         [](CVeskar5Doc& d) { d.ReleaseFilter(); },
         "#HEADER_START\n1\n#HEADER_END\n#SWLIST_START\nC\tP\t1\to.exe\n#SWLIST_END\n"},
        {"package.dat", "PACKAGE DECRYPT FAIL", [](CVeskar5Doc& d) { return d.GetPackage(); },
         [](CVeskar5Doc& d) { d.ReleasePackage(); },
         "#HEADER_START\n1\n#HEADER_END\n#PACKAGE_START\n9001\tS\tSuite\t1001;\n#PACKAGE_END\n#SUB_START\n#SUB_END\n"},
    };
}

class Veskar5DocTest : public CRefdataTest {};

TEST_F(Veskar5DocTest, MissingFileAnswersNoneEveryTimeAndIsPickedUpOncePlaced) {
    for (const SReference& ref : References()) {
        SCOPED_TRACE(ref.fileName);
        CVeskar5Doc doc;
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(ref.get(doc), nullptr);
            const std::vector<std::string> lines = LogLines();
            // Both lines are logged again on each attempt, which shows that a failed load is not
            // cached.
            ASSERT_EQ(lines.size(), 2u) << "nothing is remembered: every request tries the disk";
            // The first line carries the checklist open-failure prefix for every kind, not only
            // for the checklist.
            EXPECT_EQ(lines[0].rfind("CHECKLIST FILE OPEN FAIL : ", 0), 0u);
            EXPECT_EQ(lines[1], ref.decryptFail);
        }
        WriteReferenceFile(Home(ref.fileName), ref.text);
        CReferenceFile* file = ref.get(doc);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->IsLoaded());
        EXPECT_EQ(file->GetPath(), Home(ref.fileName));
        EXPECT_EQ(file->GetVersion(), "1");
        // A successful load adds nothing to the log.
        EXPECT_TRUE(LogLines().empty());
    }
}

TEST_F(Veskar5DocTest, LoadedFileIsKeptUntilReleasedThenReloadedFromDisk) {
    for (const SReference& ref : References()) {
        SCOPED_TRACE(ref.fileName);
        WriteReferenceFile(Home(ref.fileName), ref.text);
        CVeskar5Doc doc;
        CReferenceFile* first = ref.get(doc);
        ASSERT_NE(first, nullptr);
        // A newer file on disk is not seen while the loaded object lives...
        std::string newer = ref.text;
        // In every text the first "\n1\n" is the header's version line, so this turns version 1
        // into 2 and leaves the rows as they are.
        newer.replace(newer.find("\n1\n"), 3, "\n2\n");
        WriteReferenceFile(Home(ref.fileName), newer);
        EXPECT_EQ(ref.get(doc), first);
        EXPECT_EQ(ref.get(doc)->GetVersion(), "1");
        // ...and is read by the first request after the release.
        ref.release(doc);
        ref.release(doc);  // releasing an empty field is harmless
        ASSERT_NE(ref.get(doc), nullptr);
        EXPECT_EQ(ref.get(doc)->GetVersion(), "2");
    }
}

TEST_F(Veskar5DocTest, DamagedFileIsDroppedAndItsRepairIsPickedUp) {
    CVeskar5Doc doc;
    // The header markers are in reverse order, so the load logs only the damage line, with no open
    // or decrypt failure, and the document keeps nothing.
    WriteReferenceFile(Home("checklist.dat"), "#HEADER_END\n#HEADER_START\n");
    EXPECT_EQ(doc.GetCheckList(), nullptr);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"CHECKLIST DAMAGED"});
    WriteReferenceFile(Home("checklist.dat"), CheckList("3"));
    CCheckListFile* list = doc.GetCheckList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetVersion(), "3");
    // The single row's e.exe, asked for in capitals, is found at index 0.
    EXPECT_EQ(list->FindExeFile("E.EXE"), 0);
}

TEST_F(Veskar5DocTest, EachFileIsReadFromTheProgramFolderOfTheMoment) {
    WriteReferenceFile(Home("checklist.dat"), CheckList("home"));
    const std::string other = Home("other/");
    std::filesystem::create_directories(other);
    WriteReferenceFile(other + "checklist.dat", CheckList("other"));
    CVeskar5Doc doc;
    EXPECT_EQ(doc.GetCheckList()->GetVersion(), "home");
    // Changing the folder alone does not reload the checklist; the release below makes the next
    // get read the other folder's file.
    TheUtility().SetProgramFolder(other);
    doc.ReleaseCheckList();
    EXPECT_EQ(doc.GetCheckList()->GetVersion(), "other");
}

TEST_F(Veskar5DocTest, WorkingFilesAreMadeEmptyOnRequestAndFreshAfterRelease) {
    CVeskar5Doc doc;
    struct SWorking {
        const char* name;
        std::function<CDataFile*()> get;
        std::function<void()> release;
    };
    const std::vector<SWorking> kinds = {
        {"ipt", [&] { return doc.GetIpt(); }, [&] { doc.ReleaseIpt(); }},
        {"tls", [&] { return doc.GetTls(); }, [&] { doc.ReleaseTls(); }},
        {"rst", [&] { return doc.GetRst(); }, [&] { doc.ReleaseRst(); }},
    };
    for (const SWorking& kind : kinds) {
        SCOPED_TRACE(kind.name);
        CDataFile* file = kind.get();
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(file->IsLoaded()) << "nothing is loaded for a working file";
        EXPECT_EQ(kind.get(), file) << "the same object until it is released";
        // Mark the object so that a fresh one can be told apart even at the same address.
        file->SetSaved(true);
        // Released twice, as the reference kinds are, to show that a second release of an empty
        // field does nothing.
        kind.release();
        kind.release();
        CDataFile* fresh = kind.get();
        ASSERT_NE(fresh, nullptr);
        EXPECT_FALSE(fresh->IsSaved());
    }
    EXPECT_TRUE(LogLines().empty());
}

}  // namespace
