// SPDX-License-Identifier: Apache-2.0
// How each of the four reference files fails: missing, empty, not scrambled, damaged markers. The
// failures are the same rule for every kind, told apart only by the kind's own log texts.
#include <functional>
#include <memory>

#include "core/CMultiTable.h"
#include "refdata/CCheckListFile.h"
#include "refdata/CEditionFile.h"
#include "refdata/CFilterFile.h"
#include "refdata/CPackageFile.h"
#include "refdata/RefdataTestKit.h"

using refdata_test::CRefdataTest;
using refdata_test::PlainBytes;

namespace {

// One reference-file kind as every test below loops over it: a factory for a new loader, its
// list-section markers without the "_START"/"_END" suffix, one row it accepts, and the exact log
// texts it writes when decryption fails and when the markers are damaged.
struct SKind {
    const char* name;
    // Each case calls this for a new loader, so a loader left half-filled by an earlier failing
    // case is never loaded a second time.
    std::function<std::unique_ptr<CReferenceFile>()> make;
    std::vector<std::string> sections;  // list sections after "#HEADER"
    std::string row;                    // a sound row for the first list section
    std::string decryptFail;
    std::string damaged;
};

// Four kinds. Only the package kind has two sections, so only for it does "the last section" in
// the damaged cases differ from the section that holds the row.
std::vector<SKind> Kinds() {
    return {
        {"checklist",
         [] { return std::make_unique<CCheckListFile>(); },
         {"#CHECKLIST"},
         "1\tC\tP\t1\to.exe\te.exe\tC\tP\t10",
         "CHECKLIST DECRYPT FAIL",
         "CHECKLIST DAMAGED"},
        {"edition",
         [] { return std::make_unique<CEditionFile>(); },
         {"#EDITION"},
         "1\tPro\t10\ta.dll",
         "EDITION DECRYPT FAIL",
         "EDITION DAMAGED"},
        {"filter",
         [] { return std::make_unique<CFilterFile>(); },
         {"#SWLIST"},
         "C\tP\t1\to.exe",
         "FILTER DECRYPT FAIL",
         "FILTER DAMAGED"},
        {"package",
         [] { return std::make_unique<CPackageFile>(); },
         {"#PACKAGE", "#SUB"},
         "9\tC\tSuite\t1;2;",
         "PACKAGE DECRYPT FAIL",
         "PACKAGE DAMAGED"},
    };
}

// Builds the smallest text each kind accepts: a header whose version is "1", then a START/END pair
// per section with the kind's row inside the first only. For the package kind this is
// "#HEADER_START\n1\n#HEADER_END\n#PACKAGE_START\n9\tC\tSuite\t1;2;\n#PACKAGE_END\n#SUB_START\n#SUB_END\n".
std::string SoundText(const SKind& kind) {
    std::string text = "#HEADER_START\n1\n#HEADER_END\n";
    for (const std::string& s : kind.sections) {
        text += s + "_START\n";
        // Compares addresses, not texts, so only the front element gets the row even if a later
        // section had the same name.
        if (&s == &kind.sections.front()) text += kind.row + "\n";
        text += s + "_END\n";
    }
    return text;
}

// Replaces the first occurrence only. When `from` is absent the test is marked failed, but the
// text comes back unchanged so the remaining cases still run.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ReferenceLoadFailureTest : public CRefdataTest {
protected:
    // Every case of a test writes to this one path and overwrites the file of the case before.
    std::string Path() const { return Home("ref.dat"); }
};

// A missing file logs two lines. The first starts with the same "CHECKLIST FILE OPEN FAIL : "
// prefix for all four kinds and must carry a reason after it. The second is the kind's own decrypt
// text.
TEST_F(ReferenceLoadFailureTest, MissingFileLogsOpenFailureThenTheKindsDecryptText) {
    for (const SKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        auto file = kind.make();
        EXPECT_FALSE(file->Load(Home("absent.dat")));
        EXPECT_FALSE(file->IsLoaded());
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 2u);
        // rfind with position 0 tests that the line starts with the prefix.
        EXPECT_EQ(lines[0].rfind("CHECKLIST FILE OPEN FAIL : ", 0), 0u) << lines[0];
        EXPECT_GT(lines[0].size(), std::string("CHECKLIST FILE OPEN FAIL : ").size())
            << "the reason is missing";
        EXPECT_EQ(lines[1], kind.decryptFail);
    }
}

// The version comes from the single header line, and the first section's table must hold exactly
// the one row.
TEST_F(ReferenceLoadFailureTest, SoundFileOfEveryKindLoads) {
    for (const SKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        WriteReferenceFile(Path(), SoundText(kind));
        auto file = kind.make();
        ASSERT_TRUE(file->Load(Path()));
        EXPECT_EQ(file->GetVersion(), "1");
        EXPECT_EQ(file->FindTable(kind.sections.front())->GetCount(), 1);
        EXPECT_TRUE(LogLines().empty());
    }
}

TEST_F(ReferenceLoadFailureTest, DamagedFilesFailWithTheKindsDamagedText) {
    for (const SKind& kind : Kinds()) {
        const std::string sound = SoundText(kind);
        const std::string last = kind.sections.back();
        // "header end before start": the first Replace shrinks the header to "#HEADER_END\n", and
        // the second puts "#HEADER_START\n" right after it, so the end marker comes first. The
        // last two cases show that markers must match exactly in spacing and case.
        const std::vector<std::pair<const char*, std::string>> cases = {
            {"empty file", ""},
            {"no header start", Replace(sound, "#HEADER_START\n", "")},
            {"header end before start",
             Replace(Replace(sound, "#HEADER_START\n1\n#HEADER_END\n", "#HEADER_END\n"), "#HEADER_END\n",
                     "#HEADER_END\n#HEADER_START\n")},
            {"no start of last section", Replace(sound, last + "_START\n", "")},
            {"marker with trailing space", Replace(sound, last + "_START\n", last + "_START \n")},
            {"marker in other case", Replace(sound, "#HEADER_START", "#header_START")},
        };
        for (const auto& [what, text] : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + what);
            WriteReferenceFile(Path(), text);
            auto file = kind.make();
            EXPECT_FALSE(file->Load(Path()));
            EXPECT_FALSE(file->IsLoaded());
            // Exactly one line: damage is logged without the decrypt text that follows an open
            // failure.
            EXPECT_EQ(LogLines(), std::vector<std::string>{kind.damaged});
        }
    }
}

// Bytes stored without ScrambleWithDefaultKey must count as damaged, not as a decrypt failure.
TEST_F(ReferenceLoadFailureTest, PlainTextThatWasNeverScrambledIsDamaged) {
    for (const SKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        WriteBytes(Path(), PlainBytes(SoundText(kind)));
        auto file = kind.make();
        EXPECT_FALSE(file->Load(Path()));
        EXPECT_EQ(LogLines(), std::vector<std::string>{kind.damaged});
    }
}

TEST_F(ReferenceLoadFailureTest, BinaryGarbageAndNulBytesNeverCrash) {
    std::string garbage;
    // A fixed, repeatable byte pattern longer than 64 KiB. Only a false return without a crash is
    // checked.
    for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    for (const SKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        WriteBytes(Path(), garbage);
        EXPECT_FALSE(kind.make()->Load(Path()));
        // A NUL byte ends the text: whatever follows it is not read, so the file below is damaged.
        WriteReferenceFile(Path(), "#HEADER_START\n1\n" + std::string(1, '\0') + SoundText(kind));
        EXPECT_FALSE(kind.make()->Load(Path()));
        // Clears the captured lines so one kind's texts do not reach the next kind. These lines
        // are not checked.
        LogLines();
    }
}

TEST_F(ReferenceLoadFailureTest, CarriageReturnsInsideLinesAreDroppedBeforeMarkersAndRowsAreRead) {
    for (const SKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // One CR inside the header marker and one at the end of the row. Both must be dropped for
        // the marker to match and for the row's last cell to come out clean.
        std::string text = Replace(SoundText(kind), "#HEADER_START", "#HEADER\r_START");
        text = Replace(text, kind.row, kind.row + "\r");
        WriteReferenceFile(Path(), text);
        auto file = kind.make();
        ASSERT_TRUE(file->Load(Path()));
        const CStringArray* row = file->FindTable(kind.sections.front())->GetRow(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->back().find('\r'), std::string::npos);
        EXPECT_TRUE(LogLines().empty());
    }
}

}  // namespace
