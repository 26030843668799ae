// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>

#include "core/CDataFile.h"
#include "core/CIniFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "support/CaptureLog.h"
#include "support/TempDir.h"

namespace {

// The log texts in order: the open-failure prefix, the create-failure prefix, the decrypt-failure
// line and the damage line. Tests compare logs against these.
const SFileTexts kTexts = {"XYZ FILE OPEN FAIL : ", "XYZ CREATE FAIL : ", "XYZ DECRYPT FAIL", "XYZ DAMAGED"};

// A file kind with a one-row header and two list sections, read and written like IPT, TLS and RST.
class CSampleFile : public CDataFile {
public:
    // The sections are added in this order, which is also their marker order in a saved file and
    // their index in GetTables.
    CSampleFile() {
        m_header = AddSingleSection("#HEADER", "Version\tDate");
        // The third argument is the prefix of the reader's own log line for a refused row of this
        // section.
        m_list = AddMultiSection("#SWLIST", "COMPANY\tPRODUCT\tVERSION", "XYZ SWLIST INSERT FALE : ");
        m_keys = AddMultiSection("#KEYLIST", "NAME\tPATH", "XYZ KEYLIST INSERT FALE : ");
    }
    bool Load(const std::string& path) override { return ReadSectionFile(path, kTexts); }
    bool Save(const std::string& path) override { return WriteSectionFile(path, kTexts); }

    // These pointers come from AddSingleSection and AddMultiSection. GetTables hands the tables
    // out as owning pointers, so the pointers stay valid while the file object lives.
    CSingleTable* m_header;
    CMultiTable* m_list;
    CMultiTable* m_keys;
};

// The same sections read as a scrambled reference file.
class CSampleReference : public CSampleFile {
public:
    // Only Load differs. Save still writes plain sections, so tests build scrambled input with
    // CDataFile::Scramble themselves.
    bool Load(const std::string& path) override { return ReadReferenceFile(path, kTexts); }
};

// Each UTF-8 line is encoded to CP949 and ended with eol. The default CR CR LF is what Save
// writes, so the results can be compared with saved bytes directly.
std::string Lines(const std::vector<std::string>& lines, const char* eol = "\r\r\n") {
    std::string bytes;
    for (const auto& line : lines) bytes += Utf8ToCp949(line) + eol;
    return bytes;
}

std::vector<CStringArray> Rows(const CDataTable* table) {
    std::vector<CStringArray> rows;
    for (int i = 0; i < table->GetCount(); ++i) rows.push_back(*table->GetRow(i));
    return rows;
}

class DataFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder and captures the log lines written during it.
    TempDir m_home{true};
    CaptureLog m_log;
};

} // namespace

TEST_F(DataFileTest, SaveWritesMarkersAndRowsInCp949WithCrCrLf) {
    CSampleFile file;
    file.m_header->AddRowText("1\t20240131", "\t");
    file.m_list->AddRowText("한글과컴퓨터\t한글\t6", "\t");
    file.m_list->AddRowText("Acme\t-\t2", "\t");
    const std::string path = m_home / "a.ipt";
    ASSERT_TRUE(file.Save(path));
    EXPECT_TRUE(file.IsLoaded());
    EXPECT_EQ(file.GetPath(), path);

    const std::string expected = Lines({"#HEADER_START", "1\t20240131", "#HEADER_END", "#SWLIST_START",
                                        "한글과컴퓨터\t한글\t6", "Acme\t-\t2", "#SWLIST_END", "#KEYLIST_START",
                                        "#KEYLIST_END"});
    EXPECT_EQ(ReadFileBytes(path), expected);
    // Positions are byte offsets just after the marker lines.
    EXPECT_EQ(file.m_header->GetStart(), 16u);
    // "#SWLIST_START" is also 13 bytes, so its rows begin 16 bytes after the marker.
    EXPECT_EQ(file.m_list->GetStart(), expected.find("#SWLIST_START") + 16);
    // An end position lies just after the end marker line, so the last section ends at the file's
    // size.
    EXPECT_EQ(file.m_keys->GetEnd(), expected.size());
    // Save writes into a temporary file before replacing the target. Only the target may be left
    // in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_home.Path()), {}), 1); // no temporary left
}

// The empty middle cell in the first list row and the backslashes in the key row must come back
// unchanged.
TEST_F(DataFileTest, SavedFileReadsBackWithTheSameRowsAndPositions) {
    CSampleFile saved;
    saved.m_header->AddRowText("1\t-", "\t");
    saved.m_list->AddRowText("똠방각하\t\t3", "\t");
    saved.m_list->AddRowText("a\tb\tc", "\t");
    saved.m_keys->AddRowText("x\tC:\\Program Files\\X", "\t");
    const std::string path = m_home / "b.tls";
    ASSERT_TRUE(saved.Save(path));

    CSampleFile loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_TRUE(loaded.IsLoaded());
    for (size_t i = 0; i < 3; ++i) {
        const CDataTable* a = saved.GetTables()[i].get();
        const CDataTable* b = loaded.GetTables()[i].get();
        EXPECT_EQ(Rows(a), Rows(b)) << a->GetName();
        EXPECT_EQ(a->GetStart(), b->GetStart()) << a->GetName();
        EXPECT_EQ(a->GetEnd(), b->GetEnd()) << a->GetName();
    }
    // A round trip of the saved file refuses nothing, so nothing is logged.
    EXPECT_TRUE(m_log.Lines().empty());
}

// A CR is dropped wherever it stands, even inside a marker or a cell. Lines before, between or
// after sections are skipped without a log line.
TEST_F(DataFileTest, ReaderDropsEveryCrAndIgnoresLinesOutsideSections) {
    const std::string bytes = "junk before\n#HEADER_START\r\n1\t2\r\n#HEADER_END\n between \r\r\n"
                              "#SW\rLIST_START\r\r\nA\tB\r\tC\n#SWLIST_END\r\n\r#KEYLIST_START\n#KEYLIST_END";
    CSampleFile file;
    ASSERT_TRUE(file.Load(m_home.Write("c.rst", bytes)));
    EXPECT_EQ(file.m_header->JoinRow(0), "1\t2");
    EXPECT_EQ(Rows(file.m_list), (std::vector<CStringArray>{{"A", "B", "C"}}));
    EXPECT_EQ(file.m_keys->GetCount(), 0);
    // The last line has no LF but still counts, so the key section ends at the file's size.
    EXPECT_EQ(file.m_keys->GetEnd(), bytes.size()); // a last line without LF still counts
}

// The marker pass looks through the lines the reader holds all at once, and takes the line its buffer cuts
// in two (at each MiB read) by itself: a marker is found wherever that cut falls, before, in or after it,
// and lines that start with "#" or hold one without being markers stay rows.
TEST_F(DataFileTest, MarkersAreFoundWhereverTheReadersBufferCutsTheFile) {
    // The reader's buffer cuts the file at each MiB. The marker is placed around the first cut.
    constexpr size_t kCut = size_t{1} << 20;
    struct {
        std::string eol, beforeMarker;
    } cases[] = {{"\r\r\n", ""}, {"\n", ""}, {"\r\r\n", "\r"}};
    for (const auto& c : cases) {
        // shift places the marker from 16 bytes before the cut to 8 bytes after it.
        for (int shift = -16; shift <= 8; ++shift) {
            SCOPED_TRACE(testing::Message() << "eol " << c.eol.size() << ", CR before " << c.beforeMarker.size()
                                            << ", marker at the cut " << shift);
            std::string bytes = Lines({"#HEADER_START", "1\t2", "#HEADER_END", "#SWLIST_START"}, c.eol.c_str());
            const size_t markerAt = kCut + shift;
            int rows = 0;
            // Filler rows are added until the marker position is within 100 bytes.
            while (markerAt - bytes.size() > 100) {
                // Every third row starts with "#" and the others hold "#" inside a cell. None of
                // them is a marker, so all must stay rows.
                bytes += (rows % 3 == 0 ? "#a\tb\tc" : "x\ty#\t#z") + c.eol;
                ++rows;
            }
            // The pad line is "p\tq\t" (4 bytes), r's and eol, sized so that the next byte written
            // lies exactly at markerAt.
            bytes += "p\tq\t" + std::string(markerAt - bytes.size() - 4 - c.eol.size(), 'r') + c.eol;
            ++rows;
            bytes += c.beforeMarker + "#SWLIST_END" + c.eol;
            // The list's end position is just after its end marker line, whatever byte falls at
            // the cut.
            const size_t listEnd = bytes.size();
            bytes += Lines({"#KEYLIST_START", "k\tp", "#KEYLIST_END"}, c.eol.c_str());

            CSampleFile file;
            ASSERT_TRUE(file.Load(m_home.Write("cut.ipt", bytes)));
            EXPECT_EQ(file.m_list->GetCount(), rows);
            EXPECT_EQ(file.m_list->GetEnd(), listEnd);
            EXPECT_EQ(file.m_list->JoinRow(0), "#a\tb\tc");
            EXPECT_EQ(file.m_list->JoinRow(1), "x\ty#\t#z");
            EXPECT_EQ(Rows(file.m_keys), (std::vector<CStringArray>{{"k", "p"}}));
            EXPECT_EQ(file.m_keys->GetEnd(), bytes.size());
            EXPECT_TRUE(m_log.Lines().empty());
        }
    }
}

// Each damaged file must log only the damage line: no refused row is logged, no row is added and
// the file is not marked loaded.
TEST_F(DataFileTest, DamagedFilesAreRefusedBeforeAnyRowIsAdded) {
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no header start", Lines({"#HEADER_END", "#SWLIST_START", "#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END"})},
        {"end before start", Lines({"#HEADER_END", "#HEADER_START", "#SWLIST_START", "a\tb\tc", "#SWLIST_END",
                                    "#KEYLIST_START", "#KEYLIST_END"})},
        {"marker with trailing space", Lines({"#HEADER_START ", "1", "#HEADER_END", "#SWLIST_START", "#SWLIST_END",
                                              "#KEYLIST_START", "#KEYLIST_END"})},
        {"marker in other case", Lines({"#header_start", "1", "#HEADER_END", "#SWLIST_START", "#SWLIST_END",
                                        "#KEYLIST_START", "#KEYLIST_END"})},
        {"binary", std::string("\x00\x01\xFF\xFE\n\x00\r\r\x80", 9)},
    };
    for (const auto& c : cases) {
        m_log.Clear();
        CSampleFile file;
        EXPECT_FALSE(file.Load(m_home.Write("d.ipt", c.bytes))) << c.name;
        // A marker with a trailing space or in lower case is not a marker, so these files have no
        // header start at all.
        EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"XYZ DAMAGED"}) << c.name;
        EXPECT_EQ(file.m_list->GetCount(), 0) << c.name;
        EXPECT_FALSE(file.IsLoaded()) << c.name;
    }
}

// The list has no end marker, so it takes every later line. The key section is still found from
// its own markers.
TEST_F(DataFileTest, MissingEndMarkerTakesTheRestOfTheFile) {
    const std::string path = m_home.Write(
        "e.ipt", Lines({"#HEADER_START", "1\t2", "#HEADER_END", "#SWLIST_START", "a\tb\tc", "#KEYLIST_START",
                        "k\tp", "#KEYLIST_END", "d\te\tf"}));
    CSampleFile file;
    ASSERT_TRUE(file.Load(path));
    EXPECT_EQ(Rows(file.m_list), (std::vector<CStringArray>{{"a", "b", "c"}, {"d", "e", "f"}}));
    EXPECT_EQ(Rows(file.m_keys), (std::vector<CStringArray>{{"k", "p"}}));
    // kNoPos marks a section whose end marker never came.
    EXPECT_EQ(file.m_list->GetEnd(), CDataTable::kNoPos);
    // Each rejected line is logged by the table, then by the reader.
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{
                                 "MULTI TABLE ADD FALSE : #KEYLIST_START", "XYZ SWLIST INSERT FALE : #KEYLIST_START",
                                 "MULTI TABLE ADD FALSE : k\tp", "XYZ SWLIST INSERT FALE : k\tp",
                                 "MULTI TABLE ADD FALSE : #KEYLIST_END", "XYZ SWLIST INSERT FALE : #KEYLIST_END"}));
}

// Refused rows are logged but do not fail the load. The header's three cells do not fail it
// either.
TEST_F(DataFileTest, RejectedRowsAreLoggedTwiceAndDoNotFailTheLoad) {
    const std::string path = m_home.Write(
        "f.ipt", Lines({"#HEADER_START", "1\t2\t3", "#HEADER_END", "#SWLIST_START", "a\tb", "", "a\tb\tc",
                        "한\t\t", "#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END"}));
    CSampleFile file;
    ASSERT_TRUE(file.Load(path));
    // The header has two columns, so the third cell of "1\t2\t3" is dropped and the row is kept.
    EXPECT_EQ(file.m_header->JoinRow(0), "1\t2"); // a one-row section keeps what fits
    EXPECT_EQ(Rows(file.m_list), (std::vector<CStringArray>{{"a", "b", "c"}}));
    // The two-cell line, the empty line and "한\t\t" are refused; only a\tb\tc stays.
    EXPECT_EQ(m_log.Lines(),
              (std::vector<std::string>{"MULTI TABLE ADD FALSE : a\tb", "XYZ SWLIST INSERT FALE : a\tb",
                                        "MULTI TABLE ADD FALSE : ", "XYZ SWLIST INSERT FALE : ",
                                        "MULTI TABLE ADD FALSE : 한\t\t", "XYZ SWLIST INSERT FALE : 한\t\t"}));
}

// A list kept as its lines saves the bytes the same list kept as cells saves, whatever its lines hold.
TEST_F(DataFileTest, AListKeptAsTextSavesWhatItsCellsWould) {
    // The same file kind with its list kept as the text of each line instead of as cells.
    struct CTextFile : CSampleFile {
        CTextFile() { m_list->KeepRowsAsText(); }
    };
    // The lines include a refused two-cell row, a CR inside a line, and raw 0x81 bytes placed
    // before a line end and between tabs. The list has no end marker line of its own apart from
    // the one in the last Lines call.
    const std::string path = m_home.Write(
        "t.tls", Lines({"#HEADER_START", "1\t2", "#HEADER_END", "#SWLIST_START", "Acme\tPaint\t3", "한빛\t워드\t2024",
                        "a\t\tc", "\tb\tc\t", "a\tb", "x\tC:\\Program Files\\X\t1"}) +
                     "A\tB\r\tC\r\r\n" + Utf8ToCp949("값\t\t") + "\x81\r\r\n" + Utf8ToCp949("끝") + "\x81\t\x81" +
                     Utf8ToCp949("가\t나") + "\r\r\n" + Lines({"#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END"}));
    CSampleFile cells;
    ASSERT_TRUE(cells.Load(path));
    // A line break set into a cell afterwards is flattened on saving.
    cells.m_list->SetText(1, 1, "워\r\n드");
    // Keeping the rows as text must refuse the same lines with the same log lines.
    const std::vector<std::string> logged = m_log.Lines();
    m_log.Clear();
    CTextFile text;
    ASSERT_TRUE(text.Load(path));
    EXPECT_EQ(m_log.Lines(), logged);
    text.m_list->SetText(1, 1, "워\r\n드");
    EXPECT_TRUE(text.m_list->HasRowsAsText());
    ASSERT_TRUE(cells.Save(m_home / "cells.tls"));
    ASSERT_TRUE(text.Save(m_home / "text.tls"));
    // Both saves must give the same bytes, and both lists the same cells.
    EXPECT_EQ(ReadFileBytes(m_home / "text.tls"), ReadFileBytes(m_home / "cells.tls"));
    EXPECT_EQ(Rows(text.m_list), Rows(cells.m_list));
    // Eight of the list's lines are taken as rows.
    EXPECT_EQ(cells.m_list->GetCount(), 8);
}

// A repeated start marker restarts the section, so only the row after the second one is read.
TEST_F(DataFileTest, LastOccurrenceOfAMarkerCounts) {
    const std::string path = m_home.Write(
        "g.ipt", Lines({"#HEADER_START", "old", "#HEADER_START", "new", "#HEADER_END", "#SWLIST_START",
                        "#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END"}));
    CSampleFile file;
    ASSERT_TRUE(file.Load(path));
    EXPECT_EQ(file.m_header->GetCell(0, "Version"), "new");
    // The header starts right after the second "#HEADER_START" line.
    EXPECT_EQ(file.m_header->GetStart(), Lines({"#HEADER_START", "old", "#HEADER_START"}).size());
}

TEST_F(DataFileTest, PositionsAreOffsetsInTheCp949Bytes) {
    const std::vector<std::string> lines = {"#HEADER_START", "한글", "#HEADER_END", "#SWLIST_START", "가\t나\t다",
                                            "#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END"};
    const std::string path = m_home.Write("h.ipt", Lines(lines, "\n"));
    CSampleFile file;
    ASSERT_TRUE(file.Load(path));
    // "한글\n" is 5 bytes in CP949 (7 in UTF-8).
    EXPECT_EQ(file.m_header->GetEnd(), 14u + 5u + 12u);
    // The list ends after the "#SWLIST_END\n" line, the sixth line.
    EXPECT_EQ(file.m_list->GetEnd(), Lines({lines.begin(), lines.begin() + 6}, "\n").size());
    // Cells are decoded back to UTF-8, so the third Korean cell is read under VERSION.
    EXPECT_EQ(file.m_list->GetCell(0, "VERSION"), "다");
}

TEST_F(DataFileTest, CellsWithLineBreaksAreFlattenedSoTheFileStaysReadable) {
    CSampleFile file;
    file.m_header->AddRowText("1\t2", "\t");
    // The CR LF and the tab inside a cell would each break the row's shape in the file if written
    // as they are.
    file.m_list->AddRow({"multi\r\nline", "tab\there", "x"});
    const std::string path = m_home / "i.rst";
    ASSERT_TRUE(file.Save(path));
    CSampleFile loaded;
    ASSERT_TRUE(loaded.Load(path));
    // The CR LF pair and the tab each become one space, and the row keeps its three cells.
    EXPECT_EQ(Rows(loaded.m_list), (std::vector<CStringArray>{{"multi line", "tab here", "x"}}));
}

// The writer takes plain ASCII cells as they are after a look at a block or a word at a time; a tab, CR,
// LF or Korean letter at any place of a cell up to 40 bytes long (two 16-byte blocks and a rest) must still
// be flattened or encoded.
TEST_F(DataFileTest, EveryByteThatNeedsWorkIsFoundWhereverItStands) {
    // The odd bytes are tab, CR, LF, a CR LF pair, one Korean letter and 0x7f. The CR LF pair
    // makes the cell one byte longer than size.
    const std::string odd[] = {"\t", "\r", "\n", "\r\n", "한", "\x7f"};
    CSampleFile file;
    std::string expected = Lines({"#HEADER_START", "#HEADER_END", "#SWLIST_START"});
    for (size_t size = 1; size <= 40; ++size) {
        for (size_t at = 0; at < size; ++at) {
            for (const std::string& o : odd) {
                std::string cell(size, 'a');
                cell.replace(at, 1, o);
                file.m_list->AddRow(CStringArray{cell, "b", "c"});
                // Each expected line is the flattened cell encoded to CP949, followed by the two
                // plain cells and CR CR LF.
                expected += Utf8ToCp949(CUtility::FlattenText(cell)) + "\tb\tc\r\r\n";
            }
        }
    }
    expected += Lines({"#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END"});
    const std::string path = m_home / "odd.ipt";
    ASSERT_TRUE(file.Save(path));
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(DataFileTest, OpenAndCreateFailuresAreLoggedWithTheReason) {
    CSampleFile file;
    EXPECT_FALSE(file.Load(m_home / "missing.ipt"));
    // The reason after the prefix is the system's error text for the failed open.
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"XYZ FILE OPEN FAIL : No such file or directory"});
    m_log.Clear();
    // A folder cannot be opened as a file either.
    EXPECT_FALSE(file.Load(m_home.Path()));
    EXPECT_TRUE(m_log.HasPrefix("XYZ FILE OPEN FAIL : "));
    m_log.Clear();
    EXPECT_FALSE(file.Save(m_home / "no/such/folder/x.ipt"));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"XYZ CREATE FAIL : No such file or directory"});
    // Both failed loads and the failed save leave the object not loaded.
    EXPECT_FALSE(file.IsLoaded());
}

TEST_F(DataFileTest, PipesAndDevicesAreRefusedWithoutWaiting) {
    // A named pipe with no writer would block an ordinary open for ever; a device could stream for ever.
    const std::string fifo = m_home / "pipe.ipt";
    // The fifo has no writer, so a plain open for reading would wait.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        CSampleFile file;
        EXPECT_FALSE(file.Load(path));
        // Both the fifo and the device are refused with the "Invalid argument" error text.
        EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"XYZ FILE OPEN FAIL : Invalid argument"});
        m_log.Clear();
        CSampleReference reference;
        EXPECT_FALSE(reference.Load(path));
        // The reference reader logs its own open failure, then the file kind's decrypt failure.
        EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{"CHECKLIST FILE OPEN FAIL : Invalid argument",
                                                           "XYZ DECRYPT FAIL"}));
        m_log.Clear();
    }
}

TEST_F(DataFileTest, FailedSaveLeavesThePreviousFileWhole) {
    const std::string path = m_home / "j.tls";
    CSampleFile first;
    first.m_header->AddRowText("1\tfirst", "\t");
    ASSERT_TRUE(first.Save(path));
    const std::string before = ReadFileBytes(path);

    // A write that fails half-way: the file-size limit stops the temporary file after 4 KiB.
    CSampleFile second;
    second.m_header->AddRowText("1\tsecond", "\t");
    // 5000 rows make the file far larger than the 4096-byte limit set below.
    for (int i = 0; i < 5000; ++i) second.m_list->AddRowText("company\tproduct\t" + std::to_string(i), "\t");
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the test
    // process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit is kept so the old limit can be set back.
    struct rlimit small = {4096, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    bool saved = second.Save(path);
    // The limit and handler are restored before any expectation is checked.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_TRUE(m_log.HasPrefix("XYZ CREATE FAIL : "));
    // The old file keeps its bytes, and the temporary file is gone.
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_home.Path()), {}), 1); // temporary removed
}

TEST_F(DataFileTest, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile) {
    // The check relies on permissions that a root user bypasses.
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    const std::string path = m_home / "ro/k.rst";
    CUtility::MakeFolder(m_home / "ro");
    CSampleFile file;
    file.m_header->AddRowText("1\t2", "\t");
    ASSERT_TRUE(file.Save(path));
    const std::string before = ReadFileBytes(path);
    // With the folder made read-only, the next Save cannot create its file there.
    chmod((m_home / "ro").c_str(), 0555);
    file.m_header->AddRowText("3\t4", "\t");
    EXPECT_FALSE(file.Save(path));
    // Write permission is restored before the file is compared.
    chmod((m_home / "ro").c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(DataFileTest, NulBytesAndHugeLinesNeverBreakTheReader) {
    // A 3 MiB line is longer than the reader's 1 MiB buffer.
    std::string huge(3 << 20, 'x');
    // The row "a\0b\tc\td" plus CR CR LF is 10 bytes, with a zero byte inside its first cell.
    std::string bytes = Lines({"#HEADER_START", "1", "#HEADER_END", "#SWLIST_START"}) + std::string("a\0b\tc\td\r\r\n", 10) +
                        huge + "\r\r\n" + Lines({"#SWLIST_END", "#KEYLIST_START", "#KEYLIST_END"});
    CSampleFile file;
    ASSERT_TRUE(file.Load(m_home.Write("l.ipt", bytes)));
    ASSERT_EQ(file.m_list->GetCount(), 1);
    // The zero byte stays inside the cell instead of ending it.
    EXPECT_EQ(file.m_list->GetCell(0, "COMPANY"), std::string("a\0b", 3));
    // The huge line is a single cell, so the list refuses it and logs it whole.
    EXPECT_TRUE(m_log.Has("MULTI TABLE ADD FALSE : " + huge));

    // A file without a single line break.
    std::mt19937 random(7);
    std::string noise(2 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random() % 256 == 10 ? 11 : random() % 256);
    CSampleFile other;
    // Random bytes hold no section markers, so the load is refused.
    EXPECT_FALSE(other.Load(m_home.Write("m.ipt", noise)));
}

TEST_F(DataFileTest, ScramblingRoundTripsForAnyLength) {
    std::mt19937 random(16);
    // The lengths straddle 16 and 32, and 1001 adds a long uneven tail.
    for (size_t n : {0, 1, 2, 15, 16, 17, 31, 33, 1001}) {
        std::string plain(n, '\0');
        for (char& c : plain) c = static_cast<char>(random() % 256);
        EXPECT_EQ(CDataFile::Unscramble(CDataFile::Scramble(plain)), plain) << n;
    }
    // XOR with the key first, then the whole text reversed.
    const std::string expected = {static_cast<char>('B' ^ 'a'), static_cast<char>('A' ^ 'M')};
    // 'A' is XORed with key byte 0 and 'B' with key byte 1. Reversing then puts B's byte first.
    EXPECT_EQ(CDataFile::Scramble("AB"), expected);
}

TEST_F(DataFileTest, ScramblingMatchesTheByteRuleForEveryKeyLength) {
    // Keys whose length divides 64 take the word-wise path, others the byte-wise one; both must give
    // what the byte rule gives, across block boundaries and tails.
    std::mt19937 random(64);
    // Lengths 10, 32 and 16 are tried, and the empty key falls back to kDefaultScrambleKey. Of
    // these, 32 and 16 divide 64 and 10 does not.
    for (const std::string key : {"", "0123456789", "0123456789abcdefghijklmnopqrstuv", "Marquette7_Zolb!"}) {
        // The key is written to the settings file, where Scramble picks it up on its next call.
        CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "ScrambleKey", key);
        const std::string used = key.empty() ? CDataFile::kDefaultScrambleKey : key;
        for (size_t n : {63, 64, 65, 129, 1001}) {
            std::string plain(n, '\0');
            for (char& c : plain) c = static_cast<char>(random() % 256);
            std::string expected(plain);
            // The byte rule: XOR byte i with key byte i modulo the key length, then reverse the
            // whole text.
            for (size_t i = 0; i < n; ++i) expected[i] = static_cast<char>(plain[i] ^ used[i % used.size()]);
            std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(CDataFile::Scramble(plain), expected) << key << " " << n;
            // Unscrambling the byte-rule result must give the plain text back.
            EXPECT_EQ(CDataFile::Unscramble(expected), plain) << key << " " << n;
        }
    }
}

TEST_F(DataFileTest, ScrambleKeyIsASetting) {
    const std::string plain = "#HEADER_START\r\n";
    const std::string withDefault = CDataFile::Scramble(plain);
    CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "ScrambleKey", "0123456789abcdef");
    EXPECT_EQ(CDataFile::ScrambleKey(), "0123456789abcdef");
    // Changing the key changes the scrambled bytes, and the round trip still holds.
    EXPECT_NE(CDataFile::Scramble(plain), withDefault);
    EXPECT_EQ(CDataFile::Unscramble(CDataFile::Scramble(plain)), plain);
    // An empty setting brings back the default key.
    CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "ScrambleKey", "");
    EXPECT_EQ(CDataFile::ScrambleKey(), CDataFile::kDefaultScrambleKey);
}

TEST_F(DataFileTest, ReadScrambledLinesCutsAtCrLfWithTheDashRule) {
    const std::string plain = Utf8ToCp949("#HEADER_START\r\n한글\r\n\r\nlast\r\n");
    const std::string path = m_home.Write("checklist.dat", CDataFile::Scramble(plain));
    std::vector<std::string> lines;
    ASSERT_TRUE(CDataFile::ReadScrambledLines(path, lines));
    // Lines are cut at CR LF and decoded from CP949. The empty line reads as "-".
    EXPECT_EQ(lines, (std::vector<std::string>{"#HEADER_START", "한글", "-", "last"}));

    // The text ends at the first zero byte.
    const std::string path2 = m_home.Write("z.dat", CDataFile::Scramble(std::string("a\r\nb\0c\r\nd\r\n", 11)));
    ASSERT_TRUE(CDataFile::ReadScrambledLines(path2, lines));
    // The zero byte after "b" ends the text, so "c" and "d" are never read.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));

    EXPECT_FALSE(CDataFile::ReadScrambledLines(m_home / "none.dat", lines));
    // A missing scrambled file is logged with the CHECKLIST prefix and the system's reason.
    EXPECT_TRUE(m_log.Has("CHECKLIST FILE OPEN FAIL : No such file or directory"));
}

TEST_F(DataFileTest, ReferenceFileUsesLineIndexesAndAMissingEndLeavesTheSectionEmpty) {
    const std::string plain = Lines({"#HEADER_START", "", "#HEADER_END", "#SWLIST_START", "a\tb\tc", "", "d\te\tf",
                                     "#SWLIST_END", "#KEYLIST_START", "k\tp"},
                                    "\r\n");
    CSampleReference file;
    ASSERT_TRUE(file.Load(m_home.Write("ref.dat", CDataFile::Scramble(plain))));
    // The empty header line reads as "-", and the header row shows "-" in both columns.
    EXPECT_EQ(file.m_header->JoinRow(0), "-\t-");
    EXPECT_EQ(file.m_list->GetStart(), 3u);
    EXPECT_EQ(file.m_list->GetEnd(), 7u);
    EXPECT_EQ(Rows(file.m_list), (std::vector<CStringArray>{{"a", "b", "c"}, {"d", "e", "f"}}));
    // The key section has no end marker, so here it stays empty instead of taking the rest of the
    // file.
    EXPECT_EQ(file.m_keys->GetCount(), 0);
    // The empty list line becomes "-", a one-cell row, which the list refuses and logs twice.
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{"MULTI TABLE ADD FALSE : -", "XYZ SWLIST INSERT FALE : -"}));
}

TEST_F(DataFileTest, ReferenceFileFailures) {
    CSampleReference missing;
    EXPECT_FALSE(missing.Load(m_home / "nothing.dat"));
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{"CHECKLIST FILE OPEN FAIL : No such file or directory",
                                                       "XYZ DECRYPT FAIL"}));
    m_log.Clear();
    CSampleReference empty;
    // An empty reference file opens, so only the damage line is logged.
    EXPECT_FALSE(empty.Load(m_home.Write("empty.dat", "")));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"XYZ DAMAGED"});
    m_log.Clear();
    // Not scrambled at all: the markers are not found.
    CSampleReference plain;
    // Unscrambling plain text garbles it, so no marker is found.
    EXPECT_FALSE(plain.Load(m_home.Write("plain.dat", Lines({"#HEADER_START", "1", "#HEADER_END"}, "\r\n"))));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"XYZ DAMAGED"});
}

TEST_F(DataFileTest, FindTableMatchesNamesExactly) {
    CSampleFile file;
    EXPECT_EQ(file.FindTable("#SWLIST"), file.m_list);
    EXPECT_EQ(file.FindTable("#swlist"), nullptr);
    // Markers are the section name followed by "_START" or "_END".
    EXPECT_EQ(CDataFile::StartMarker("#A"), "#A_START");
    EXPECT_EQ(CDataFile::EndMarker("#A"), "#A_END");
}

// A reference file is read in pieces of 64 KB from its end backwards. Whatever falls on a piece's edge
// (a CR LF, a Korean character, a CR inside a line) and whatever the key's length, the markers and rows
// are those of the whole text cut at once; a zero byte in a later piece still ends the text.
TEST_F(DataFileTest, ReferenceRowsDoNotDependOnWhereThePiecesOfTheFileEnd) {
    constexpr size_t kPiece = 64 * 1024;
    // A key whose length does not divide a piece, so that each piece starts at another place in it.
    CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "ScrambleKey", "0123456789");
    const std::string korean = Utf8ToCp949("한글");
    struct SCase {
        const char* what;
        std::string edge; // bytes placed so that edge[split] is the first byte of the second piece
        size_t split;
    } cases[] = {
        {"CR LF across the edge", "y\tq\tr\r\n", 6},
        {"CR LF just before the edge", "y\tq\tr\r\n", 7},
        {"Korean character across the edge", korean + "\tb\tc\r\n", 1},
        {"CRs inside a line across the edge", "a\r\r\r\tb\tc\r\n", 2},
        {"empty line across the edge", "\r\n\r\n", 3},
    };
    // A file of a few pieces is read piece by piece; a larger one is looked at where it lies.
    for (size_t round = 0; round < 2 * std::size(cases); ++round) {
        const SCase& c = cases[round % std::size(cases)];
        const size_t pieces = round < std::size(cases) ? 3 : 20;
        std::string plain = Lines({"#HEADER_START", "1\t2", "#HEADER_END", "#SWLIST_START"}, "\r\n");
        // Placing the edge bytes at kPiece - split puts edge[split] at the first byte of the
        // second piece.
        const size_t edgeAt = kPiece - c.split;
        // Filler rows are added until 40 bytes or fewer remain before the edge.
        for (int i = 0; plain.size() + 40 < edgeAt; ++i) plain += "a" + std::to_string(i) + "\tb\tc\r\n";
        // The pad line ends in "\tq\tr\r\n" (6 bytes) and fills the gap exactly, so the edge bytes
        // start at edgeAt.
        plain += std::string(edgeAt - plain.size() - 6, 'p') + "\tq\tr\r\n";
        ASSERT_EQ(plain.size(), edgeAt);
        plain += c.edge;
        for (int i = 0; plain.size() < pieces * kPiece; ++i) {
            // Split turns these rows into two cells, so they are expected to be refused; this is
            // the source of the many refusals counted below.
            plain += "z" + std::to_string(i) + "\t" + korean + "\t\r\n";
        }
        plain += Lines({"last\tb\tc", "#SWLIST_END", "#KEYLIST_START", "k\tp", "#KEYLIST_END"}, "\r\n");
        // What follows a zero byte is no text; the larger file ends with its last line, so that its last
        // piece, of no whole number of words, holds text.
        if (pieces == 3) {
            // After the zero byte a second list section follows, which the reader must ignore.
            plain += std::string("\0", 1) + Lines({"#SWLIST_START", "x\ty\tz", "#SWLIST_END"}, "\r\n");
        } else {
            // "odd" adds 3 bytes, so the file size is not a whole number of words.
            plain += "odd";
        }

        // The expected rows: the text up to the zero byte cut at every CR LF, decoded, CRs dropped.
        std::vector<std::string> lines;
        // The expected rows come from the text before the first zero byte.
        const std::string text = plain.substr(0, plain.find('\0'));
        for (size_t pos = 0, i; (i = text.find("\r\n", pos)) != std::string::npos; pos = i + 2) {
            // An empty line becomes "-", and CRs inside a line are dropped after decoding.
            std::string line = i == pos ? "-" : Cp949ToUtf8(text.substr(pos, i - pos));
            std::erase(line, '\r');
            lines.push_back(line);
        }
        auto indexOf = [&](const char* line) {
            return static_cast<uint32_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
        };
        // start and end are line indexes, matching how reference positions are counted.
        const uint32_t start = indexOf("#SWLIST_START"), end = indexOf("#SWLIST_END");
        std::vector<CStringArray> expected;
        size_t refused = 0;
        for (size_t i = start + 1; i < end; ++i) {
            const CStringArray row = CUtility::Split(lines[i], "\t");
            if (row.size() == 3) {
                expected.push_back(row);
            } else {
                ++refused;
            }
        }
        ASSERT_GT(refused, 1000u) << c.what; // the two-cell rows after the edge

        m_log.Clear();
        CSampleReference file;
        ASSERT_TRUE(file.Load(m_home.Write("pieces.dat", CDataFile::Scramble(plain)))) << c.what;
        EXPECT_EQ(file.m_header->JoinRow(0), "1\t2") << c.what;
        EXPECT_EQ(file.m_list->GetStart(), start) << c.what;
        EXPECT_EQ(file.m_list->GetEnd(), end) << c.what;
        EXPECT_EQ(Rows(file.m_list), expected) << c.what;
        EXPECT_EQ(Rows(file.m_keys), (std::vector<CStringArray>{{"k", "p"}})) << c.what;
        // Each refused row is logged twice: once by the table and once by the reader.
        EXPECT_EQ(m_log.Lines().size(), 2 * refused) << c.what;
    }
}
