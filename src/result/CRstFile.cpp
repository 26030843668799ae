// SPDX-License-Identifier: Apache-2.0
#include "result/CRstFile.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "collect/CTlsHistoryLines.h"
#include "core/CBreakCursor.h"
#include "core/CExportSheet.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "core/CFileLineReader.h"
#include "core/CSafeFile.h"
#include "result/CQuantityRules.h"

namespace {

constexpr int kSections = 5;
constexpr uint64_t kNotFound = UINT64_MAX;
constexpr std::string_view kLineEnd = "\r\r\n"; // CR LF through a text-mode stream, as the other clients

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// A cell must not hold a tab or a line break, or its row would not read back as one row.
void AppendCell(std::string& line, std::string_view cell) {
    if (HoldsBreak(cell)) {
        line += CUtility::FlattenText(std::string(cell));
    } else {
        line += cell;
    }
}

// Writes one line of UTF-8 text as CP949; ASCII (most lines) is the same in both encodings.
void WriteLine(CSafeFile& out, const std::string& text, std::string_view lineEnd) {
    if (IsAsciiText(text)) {
        out.Write(text);
    } else {
        out.Write(Utf8ToCp949(text));
    }
    out.Write(lineEnd);
}

// Cuts a row text at tabs with the tokenizer's dash rule: an empty piece becomes "-". When the text is
// the whole row, a trailing tab (or an empty text) gives no final piece, as the tokenizer does; when
// more text follows (the in-memory columns Load appends), every piece counts.
void SplitTabs(std::string_view text, bool moreFollows, CStringArray& out) {
    out.clear();
    size_t pos = 0;
    for (;;) {
        size_t tab = text.find('\t', pos);
        if (tab == std::string_view::npos) break;
        out.emplace_back(tab == pos ? std::string_view("-") : text.substr(pos, tab - pos));
        pos = tab + 1;
    }
    if (pos < text.size()) {
        out.emplace_back(text.substr(pos));
    } else if (moreFollows) {
        out.emplace_back("-");
    }
}

// The program index a history SW_ID names when it is the exact decimal text of an index below count
// (what the writer compares with), else -1.
int ExactIndex(std::string_view text, int count) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value < count ? static_cast<int>(value) : -1;
}

uint32_t ToTablePos(uint64_t pos) { return pos >= CDataTable::kNoPos ? CDataTable::kNoPos : static_cast<uint32_t>(pos); }

} // namespace

// The history of a file loaded by LoadLeavingHistory: the file, kept open (a save over it renames a new
// file into its place, which leaves this one readable), and where the rows of each program lie in it.
struct CRstFile::SHistoryInFile {
    int fd = -1;
    // The rows of program p are the bytes from runs[p] up to runs[p + 1], rows firstRows[p] up to
    // firstRows[p + 1] of the section.
    std::vector<uint64_t> runs;
    std::vector<int> firstRows;
    int rows = 0;
    SHistoryInFile() = default;
    SHistoryInFile(const SHistoryInFile&) = delete;
    SHistoryInFile& operator=(const SHistoryInFile&) = delete;
    ~SHistoryInFile() {
        if (fd >= 0) close(fd);
    }
};

namespace {

// Whether the marker pass went by every line of the history section, so that a load that needs only a
// little of each history row takes it on the way and reads the file once. The last start marker counts,
// so a later one starts afresh; the section was seen whole when the one watched, from its start marker
// to its end marker with no other marker between, is the section as finally cut.
class CHistoryWatch {
public:
    bool IsOpen() const { return m_open && m_ok; }
    void Start(uint64_t offset) {
        m_open = m_ok = true;
        m_start = offset;
        m_end = kNotFound;
    }
    // A line that the load cannot take on the way: the section is read again.
    void Fail() { m_ok = false; }
    // Any other marker ends the lines watched; end is the offset after it.
    void Close(bool historyEnd, uint64_t end) {
        m_open = false;
        if (historyEnd) m_end = end;
    }
    // Only the history's own end marker closes the whole section: without one, the section runs past
    // any other marker to the end of the file.
    bool SawWhole(uint64_t start, uint64_t end) const {
        return m_ok && !m_open && m_end != kNotFound && m_start == start && m_end == end;
    }

private:
    bool m_open = false;
    bool m_ok = false;
    uint64_t m_start = kNotFound, m_end = kNotFound;
};

// For LoadLeavingHistory: while each history line is a row a save writes back unchanged and they come
// grouped by program in program order, notes where each program's rows begin.
class CKeptHistoryScan {
public:
    // The section's rows begin at offset.
    void Start(uint64_t offset) {
        m_lineStart = offset;
        m_runs.assign(1, offset);
        m_firstRows.assign(1, 0);
        m_rows = 0;
    }
    // Takes the whole lines at the front of bytes while each is a row that Save writes back byte for byte
    // when its program keeps its index, and the rows come grouped by program in program order; answers
    // the bytes they fill. Such a row is four cells, none empty (an empty one reads as "-"), a SW_ID that
    // is the exact decimal index of a program, and no CR but the two before its LF (a CR inside is
    // dropped on reading, and one before the last byte of a line without them is no line end). CP949 text
    // needs no look: it reads and writes back unchanged. linesRead, the lines read before, counts the
    // rows taken; no SW_ID of a program can reach it, which keeps a wild one from asking for room.
    size_t TakeRows(std::string_view bytes, uint64_t& linesRead) {
        const size_t start = TakeBlocks(bytes, linesRead);
        return start + TakeRowByRow(bytes.substr(start), linesRead);
    }
    // The same for one line as read (its LF gone); FALSE when it does not do. A last line without LF
    // can never be kept: no end marker follows it.
    bool Take(std::string_view line, uint64_t linesRead) {
        std::string whole(line);
        whole += '\n';
        --linesRead;
        return TakeRows(whole, linesRead) == whole.size();
    }
    // The rows of the whole section for these programs; FALSE when a row names a program beyond them.
    bool Finish(int programs, CRstFile::SHistoryInFile& kept) {
        if (static_cast<int>(m_runs.size()) > programs) return false;
        m_runs.resize(static_cast<size_t>(programs) + 1, m_lineStart);
        m_firstRows.resize(static_cast<size_t>(programs) + 1, m_rows);
        kept.runs = std::move(m_runs);
        kept.firstRows = std::move(m_firstRows);
        kept.rows = m_rows;
        return true;
    }

private:
    // Takes such rows as TakeRowByRow does, looking at the bytes 64 at a time: what makes a row one is
    // told for the whole block at once by its tabs, CRs and LFs, and a row whose SW_ID is the one of the
    // row before needs no more than the count of its tabs. Stops at the first row of a block where
    // anything else lies, and before the last two blocks: TakeRowByRow goes on from there.
    VESKAR_COUNTS_BITS size_t TakeBlocks(std::string_view bytes, uint64_t& linesRead) {
        const char* const p = bytes.data();
        const size_t n = bytes.size();
        if (n < 128) return 0;
        size_t start = 0;
        // The tabs and LFs, and the CRs, of the block before (its last two bytes count): the first as if
        // a LF came before the bytes.
        uint64_t tabsOrLfsBefore = uint64_t{1} << 63, crsBefore = 0;
        int rowTabs = 0; // the row's tabs in the blocks before, less those before its start in its block
        // The SW_ID of the last row taken here and the tab after it, for a look at two words of the next
        // row: the first row is read in full.
        uint64_t swId[2] = {0, 0}, swIdMask[2] = {0, 0};
        bool knownSwId = false;
        SBreakMasks block = BreakMasks(p);
        for (size_t at = 0; at + 128 <= n; at += 64) {
            // Pages mapped from a file: see CBreakCursor::Next.
            __builtin_prefetch(p + at + 1024);
            const SBreakMasks next = BreakMasks(p + at + 64);
            const uint64_t tabs = block.tabs, crs = block.crs, lfs = block.lfs;
            const uint64_t afterTabOrLf = (tabs | lfs) << 1 | tabsOrLfsBefore >> 63;
            // An empty cell: a tab at a row's start or after a tab, a row's CRs right after a tab or at
            // its start.
            uint64_t odd = (tabs | crs) & afterTabOrLf;
            // A LF without two CRs before it, and a CR that is not one of the two before a LF.
            odd |= lfs & ~((crs << 1 | crsBefore >> 63) & (crs << 2 | crsBefore >> 62));
            odd |= crs & ~(lfs >> 1 | lfs >> 2 | next.lfs << 63 | next.lfs << 62);
            if (odd != 0) break;
            for (uint64_t l = lfs; l != 0; l &= l - 1) {
                const int tabsBefore = CountBits(tabs & ((l & -l) - 1));
                const size_t lf = at + static_cast<size_t>(std::countr_zero(l));
                if (rowTabs + tabsBefore != 3 || lf - start > CFileLineReader::kMaxLineBytes) return start;
                rowTabs = -tabsBefore;
                uint64_t low, high;
                std::memcpy(&low, p + start, 8);
                std::memcpy(&high, p + start + 8, 8);
                if (!knownSwId || (((low ^ swId[0]) & swIdMask[0]) | ((high ^ swId[1]) & swIdMask[1])) != 0) {
                    const size_t tab = std::string_view(p + start, lf - start).find('\t');
                    const int program = ExactIndex(std::string_view(p + start, tab),
                                                   static_cast<int>(std::min<uint64_t>(linesRead + 1, INT32_MAX)));
                    if (program + 1 < static_cast<int>(m_runs.size())) return start;
                    while (static_cast<int>(m_runs.size()) <= program) {
                        m_runs.push_back(m_lineStart);
                        m_firstRows.push_back(m_rows);
                    }
                    // At most ten digits and the tab: two words.
                    swId[0] = low, swId[1] = high;
                    swIdMask[0] = tab + 1 >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * (tab + 1))) - 1;
                    swIdMask[1] = tab + 1 <= 8 ? 0 : (uint64_t{1} << (8 * (tab + 1 - 8))) - 1;
                    knownSwId = true;
                }
                ++m_rows;
                ++linesRead;
                m_lineStart += lf + 1 - start;
                start = lf + 1;
            }
            rowTabs += CountBits(tabs);
            tabsOrLfsBefore = tabs | lfs;
            crsBefore = crs;
            block = next;
        }
        return start;
    }
    size_t TakeRowByRow(std::string_view bytes, uint64_t& linesRead) {
        CBreakCursor breaks(bytes);
        size_t start = 0;
        for (;;) {
            const size_t tab1 = breaks.Next();
            if (tab1 == CBreakCursor::kNone || bytes[tab1] != '\t' || tab1 == start) break;
            const size_t tab2 = breaks.Next();
            if (tab2 == CBreakCursor::kNone || bytes[tab2] != '\t' || tab2 == tab1 + 1) break;
            const size_t tab3 = breaks.Next();
            if (tab3 == CBreakCursor::kNone || bytes[tab3] != '\t' || tab3 == tab2 + 1) break;
            const size_t cr = breaks.Next();
            if (cr == CBreakCursor::kNone || bytes[cr] != '\r' || cr == tab3 + 1) break;
            if (!breaks.NextIs(cr + 1, '\r') || !breaks.NextIs(cr + 2, '\n')) break;
            const size_t end = cr + 3;
            // As long a line as the reader refuses is refused here too.
            if (end - 1 - start > CFileLineReader::kMaxLineBytes) break;
            const int program = ExactIndex(bytes.substr(start, tab1 - start),
                                           static_cast<int>(std::min<uint64_t>(linesRead + 1, INT32_MAX)));
            if (program + 1 < static_cast<int>(m_runs.size())) break;
            while (static_cast<int>(m_runs.size()) <= program) {
                m_runs.push_back(m_lineStart);
                m_firstRows.push_back(m_rows);
            }
            ++m_rows;
            ++linesRead;
            m_lineStart += end - start;
            start = end;
        }
        return start;
    }

    uint64_t m_lineStart = 0;
    // m_runs[p]: where the rows of program p begin; a program gets its entry with its first row.
    std::vector<uint64_t> m_runs;
    std::vector<int> m_firstRows;
    int m_rows = 0;
};

// A history row's SW_ID or USERINFO_ID as the report pages read it: CUtility::ToInt of the cell, an
// empty cell reading as "-" (no number, -1), as it loads.
int HistoryNumber(std::string_view cell, size_t readable) {
    if (cell.empty()) return -1;
    if (cell.size() <= 8 && readable >= 8) return DecimalWord(cell.data(), cell.size());
    // Wraps like CUtility::ToInt for values beyond int.
    uint32_t value = 0;
    for (char c : cell) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return static_cast<int>(value);
}

// For LoadForReports: takes the whole lines at the front of bytes while each is a history row that loads
// with four cells, keeping its two numbers in ids; answers the bytes they fill. A line with three tabs
// before its first CR or LF is one: a CR after them is dropped on reading and leaves the cells and the
// numbers as they are, and no marker holds a tab. CP949 text needs no look either: its bytes after a lead
// byte are never a tab, CR or LF, and neither number reads differently for a decoding. Any other line,
// and a row the end of bytes cuts, is left to the caller's line by line path, which holds the rules for
// them. linesRead counts the rows taken.
size_t TakeHistoryIds(std::string_view bytes, uint64_t& linesRead, CRstFile::CHistoryIds& ids) {
    CBreakCursor breaks(bytes);
    size_t start = 0;
    for (;;) {
        const size_t tab1 = breaks.Next();
        if (tab1 == CBreakCursor::kNone || bytes[tab1] != '\t') break;
        const size_t tab2 = breaks.Next();
        if (tab2 == CBreakCursor::kNone || bytes[tab2] != '\t') break;
        const size_t tab3 = breaks.Next();
        if (tab3 == CBreakCursor::kNone || bytes[tab3] != '\t') break;
        size_t end;
        do {
            end = breaks.Next();
        } while (end != CBreakCursor::kNone && bytes[end] == '\r');
        if (end == CBreakCursor::kNone || bytes[end] != '\n') break;
        // As long a line as the reader refuses is refused here too.
        if (end - start > CFileLineReader::kMaxLineBytes) break;
        // The row goes on after each number: a word of 8 bytes from its start may be read.
        ids.Add(HistoryNumber(std::string_view(bytes.data() + start, tab1 - start), bytes.size() - start),
                HistoryNumber(std::string_view(bytes.data() + tab1 + 1, tab2 - tab1 - 1), bytes.size() - tab1 - 1));
        ++linesRead;
        start = end + 1;
    }
    return start;
}

} // namespace

CRstFile::CRstFile() {
    m_pHeader = AddSingleSection(kHeader, kHeaderColumns);
    m_pBaseInfo = AddSingleSection(kBaseInfo, kBaseInfoColumns);
    m_pSwList = AddMultiSection(kSwList, kSwColumns, "RST SWLIST INSERT FALE : ");
    m_pUser = AddMultiSection(kUserInfo, kUserColumns, "RST USERINFO INSERT FALE : ");
    m_pHistory = AddMultiSection(kHistory, kHistoryColumns, "RST PCHISTORY INSERT FALE : ");
    // The history, a million rows in a large organisation, is mostly read: it is kept as its lines.
    m_pHistory->KeepRowsAsText();
}

CRstFile::~CRstFile() = default;

void CRstFile::SetError(const std::string& logPrefix, const std::string& description) {
    m_errorText = description.substr(0, 1023);
    LogWrite(logPrefix + m_errorText);
}

bool CRstFile::Commit() {
    m_bLoaded = true;
    m_bSaved = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Load

bool CRstFile::Load(const std::string& path) { return ReadFile(path, EHistoryRead::kRows); }

bool CRstFile::LoadHead(const std::string& path) { return ReadFile(path, EHistoryRead::kNone); }

bool CRstFile::LoadForReports(const std::string& path) { return ReadFile(path, EHistoryRead::kIds); }

bool CRstFile::LoadLeavingHistory(const std::string& path) { return ReadFile(path, EHistoryRead::kLeftInFile); }


// Two passes as for every section file: first the marker positions (the last occurrence of a marker
// counts), then each section from its start up to the line that reaches its end. Program rows get
// MAX_CNT (the found count) and DELETE "N", history rows DELETE "N". A load that keeps only a little
// of the history takes it in the first pass and reads the history section again only when the first
// pass could not (see CHistoryWatch).
bool CRstFile::ReadFile(const std::string& path, EHistoryRead history) {
    m_historyInFile.reset();
    m_historyLines.reset();
    m_historyLineRows.clear();
    m_historyIds.Clear();
    m_historyIdsKept = history == EHistoryRead::kIds;
    CFileLineReader reader;
    if (!reader.Open(path)) {
        SetError("RST FILE OPEN FAIL : ", reader.Error());
        return false;
    }
    CDataTable* tables[kSections] = {m_pHeader, m_pBaseInfo, m_pSwList, m_pUser, m_pHistory};
    std::string startMarkers[kSections], endMarkers[kSections];
    for (int t = 0; t < kSections; ++t) {
        startMarkers[t] = StartMarker(tables[t]->GetName());
        endMarkers[t] = EndMarker(tables[t]->GetName());
    }

    uint64_t starts[kSections], ends[kSections];
    std::fill(std::begin(starts), std::end(starts), kNotFound);
    std::fill(std::begin(ends), std::end(ends), kNotFound);
    // Line numbers of the markers as well, so that each list can make room for its rows at once.
    uint64_t startLines[kSections] = {}, endLines[kSections] = {};
    uint64_t lineNumber = 0;
    std::string line;
    std::string_view view;
    // The history rows are looked at on the way when only a little of each is kept, so that they are
    // read only once.
    CHistoryWatch watch;
    CKeptHistoryScan scan;
    const bool keep = history == EHistoryRead::kLeftInFile, ids = history == EHistoryRead::kIds;
    auto takeHistoryLine = [&](std::string_view text) {
        if (keep) {
            if (!scan.Take(text, lineNumber)) watch.Fail();
            return;
        }
        // As the section pass below takes the line; one with a CR inside, or one refused (and logged
        // there, in its turn), sends the section to that pass.
        while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.find('\r') != std::string_view::npos || !KeepHistoryIds(text)) watch.Fail();
    };
    for (;;) {
        // History rows that can stay in the file, or whose numbers are all that is kept, are taken by the
        // block from what the reader holds; the line they stop at (and a row the buffer cuts in two) comes
        // below, as any other.
        if (keep && watch.IsOpen()) reader.Skip(scan.TakeRows(reader.Buffered(), lineNumber));
        if (ids && watch.IsOpen()) reader.Skip(TakeHistoryIds(reader.Buffered(), lineNumber, m_historyIds));
        if (!reader.NextView(view)) break;
        ++lineNumber;
        const bool watching = (keep || ids) && watch.IsOpen();
        if (reader.LineTooLong()) {
            if (watching) watch.Fail();
            continue;
        }
        // Only a line that starts with "#" once its CRs are gone can be a marker; others are not copied.
        size_t first = view.find_first_not_of('\r');
        if (first == std::string_view::npos || view[first] != '#') {
            if (watching) takeHistoryLine(view);
            continue;
        }
        line.assign(view);
        std::erase(line, '\r');
        bool marker = false;
        for (int t = 0; t < kSections; ++t) {
            if (line == startMarkers[t]) starts[t] = reader.Offset(), startLines[t] = lineNumber, marker = true;
            if (line == endMarkers[t]) ends[t] = reader.Offset(), endLines[t] = lineNumber, marker = true;
        }
        if ((keep || ids) && line == startMarkers[4]) {
            watch.Start(reader.Offset());
            scan.Start(reader.Offset());
            m_historyIds.Clear();
            // Room for rows of 40 bytes on the average (a result's are nearer 70): the list rarely
            // grows, and what it does not fill is never given memory.
            if (ids) m_historyIds.Reserve((reader.Size() - std::min(reader.Size(), reader.Offset())) / 40 + 1);
        } else if (watching && marker) {
            watch.Close(line == endMarkers[4], reader.Offset());
        } else if (watching) {
            takeHistoryLine(view);
        }
        // A file just saved holds each marker once, and the history last.
        if (history == EHistoryRead::kNone && starts[4] != kNotFound) break;
    }
    if (!reader.Error().empty()) {
        SetError("RST FILE OPEN FAIL : ", reader.Error());
        return false;
    }
    const int sections = history == EHistoryRead::kNone ? kSections - 1 : kSections;
    for (int t = 0; t < sections; ++t) {
        if (!(starts[t] < ends[t])) {
            LogWrite("RST DAMAGED");
            return false;
        }
    }

    // The rows between a section's markers; none are known when its end marker is missing (the section
    // then runs to the end of the file).
    auto rowsOf = [&](int t) -> size_t {
        return ends[t] != kNotFound && endLines[t] > startLines[t] ? endLines[t] - startLines[t] - 1 : 0;
    };
    CMultiTable* lists[kSections] = {nullptr, nullptr, m_pSwList, m_pUser, m_pHistory};
    if (history != EHistoryRead::kRows) lists[4] = nullptr;
    for (int t = 0; t < kSections; ++t) {
        if (lists[t] != nullptr) lists[t]->Reserve(rowsOf(t));
    }
    CStringArray cells;
    const CCellBulkScope bulk;
    for (int t = 0; t < sections; ++t) {
        tables[t]->SetStart(ToTablePos(starts[t]));
        tables[t]->SetEnd(ToTablePos(ends[t]));
        if (t == 4 && keep && watch.SawWhole(starts[t], ends[t])) {
            auto kept = std::make_unique<SHistoryInFile>();
            if (scan.Finish(m_pSwList->GetCount(), *kept) && (kept->fd = dup(reader.Fd())) >= 0) {
                m_historyInFile = std::move(kept);
                continue;
            }
        }
        if (t == 4 && ids && watch.SawWhole(starts[t], ends[t])) continue;
        if (t == 4 && keep) m_pHistory->Reserve(rowsOf(t));
        if (t == 4 && ids) {
            m_historyIds.Clear();
            m_historyIds.Reserve(rowsOf(t));
        }
        reader.Seek(starts[t]);
        while (reader.NextView(view) && reader.Offset() < ends[t]) {
            if (reader.LineTooLong()) {
                LogWrite(std::string(RejectText(t)) + TooLongText(view));
                continue;
            }
            // Most lines are ASCII and hold no CR but the ones at their end: they are cut into cells
            // straight from the reader's buffer.
            while (!view.empty() && view.back() == '\r') view.remove_suffix(1);
            if (t == 4 && ids) {
                if (view.find('\r') != std::string_view::npos) {
                    line.assign(view);
                    std::erase(line, '\r');
                    view = line;
                }
                if (KeepHistoryIds(view)) continue;
            }
            if (IsAsciiWithoutCr(view)) {
                AddFileRow(t, view, cells);
                continue;
            }
            if (view.find('\r') != std::string_view::npos) {
                line.assign(view);
                std::erase(line, '\r');
                view = line;
            }
            if (IsAsciiText(view)) {
                AddFileRow(t, view, cells);
            } else {
                const std::string text = Cp949ToUtf8(view);
                AddFileRow(t, text, cells);
            }
        }
        if (!reader.Error().empty()) {
            SetError("RST FILE OPEN FAIL : ", reader.Error());
            return false;
        }
    }
    m_bLoaded = true;
    m_bSaved = true;
    m_path = AbsolutePath(path);
    return true;
}

void CRstFile::ClampCount(CCell& cell) {
    const std::string_view text = cell;
    if (CUtility::ToCount(text) < 0 || CUtility::CountFits(text)) return;
    const std::string clamped = std::to_string(CUtility::kMaxCount);
    LogWrite("RST COUNT TOO LARGE : " + std::string(text) + " -> " + clamped);
    cell = clamped;
}

bool CRstFile::KeepHistoryIds(std::string_view text) {
    // The row loads when it has the file's four cells; the others go to AddFileRow, which logs them.
    // Decoding CP949 (whose bytes after a lead byte are never a tab) changes neither the cells nor the
    // numbers; an empty cell reads as "-", as a loaded one would.
    size_t tabs[kHistFileColumns - 1];
    size_t from = 0;
    for (size_t& tab : tabs) {
        tab = text.find('\t', from);
        if (tab == std::string_view::npos) return false;
        from = tab + 1;
    }
    if (text.find('\t', from) != std::string_view::npos) return false;
    m_historyIds.Add(HistoryNumber(text.substr(0, tabs[0]), text.size()),
                     HistoryNumber(text.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1), text.size() - tabs[0] - 1));
    return true;
}

const char* CRstFile::RejectText(int section) {
    static const char* const texts[kSections] = {"RST HEADER INSERT FALE : ", "RST BASEINFO INSERT FALE : ",
                                                 "RST SWLIST INSERT FALE : ", "RST USERINFO INSERT FALE : ",
                                                 "RST PCHISTORY INSERT FALE : "};
    return texts[section];
}

void CRstFile::AddFileRow(int section, std::string_view text, CStringArray& cells) {
    CMultiTable* table = nullptr;
    const char* suffix = "";
    const char* reject = RejectText(section);
    switch (section) {
    case 0: m_pHeader->AddRowText(text, "\t"); return;
    case 1: m_pBaseInfo->AddRowText(text, "\t"); return;
    case 2: table = m_pSwList, suffix = "\t0\tN"; break;
    case 3: table = m_pUser; break;
    default: table = m_pHistory, suffix = "\tN"; break;
    }
    bool appended = *suffix != '\0';
    if (table == m_pHistory) {
        // The line and the cell Load adds, which the table cuts as SplitTabs would (every piece of the
        // line counts, as more follows) and keeps as text.
        m_line.assign(text).append(suffix);
        if (m_pHistory->AddRowText(m_line, "\t") < 0) LogWrite(reject + m_line);
        return;
    }
    // A row of the right width is built in a vector of exactly that size, which the table then keeps.
    cells.reserve(table->GetColumns().size());
    SplitTabs(text, appended, cells);
    if (table == m_pSwList) {
        cells.emplace_back("0");
        cells.emplace_back("N");
    }
    if (cells.size() == table->GetColumns().size()) {
        if (table == m_pSwList) {
            ClampCount(cells[kSwInstallCnt]);
            ClampCount(cells[kSwRightCnt]);
            // MAX_CNT starts as the count the program was found with.
            cells[kSwMaxCnt] = cells[kSwInstallCnt];
        }
        table->AddRow(std::move(cells));
        cells = CStringArray();
        return;
    }
    // The table logs the rejected text itself; the reader adds its own line, both with the row as added.
    const std::string added = std::string(text) + suffix;
    table->AddRowText(added, "\t");
    LogWrite(reject + added);
}

// ---------------------------------------------------------------------------------------------------
// Save

void CRstFile::GroupLiveHistory(std::vector<size_t>& starts, std::vector<int>& rows) const {
    int programs = m_pSwList->GetCount();
    int history = m_pHistory->GetCount();
    std::vector<int> owner(static_cast<size_t>(history), -1);
    starts.assign(static_cast<size_t>(programs) + 1, 0);
    for (int h = 0; h < history; ++h) {
        if (m_pHistory->GetText(h, kHistDelete) != "N") continue;
        int program = ExactIndex(m_pHistory->GetText(h, kHistSwId), programs);
        if (program < 0 || (*m_pSwList->GetRow(program))[kSwDelete] != "N") continue;
        owner[static_cast<size_t>(h)] = program;
        ++starts[static_cast<size_t>(program) + 1];
    }
    for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    rows.assign(starts.back(), 0);
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (int h = 0; h < history; ++h) {
        int program = owner[static_cast<size_t>(h)];
        if (program >= 0) rows[next[static_cast<size_t>(program)]++] = h;
    }
}

bool CRstFile::Save(const std::string& path) {
    m_bLoaded = false;
    if (!WriteFile(path)) return false;
    m_bLoaded = true;
    m_bSaved = true;
    m_path = AbsolutePath(path);
    return true;
}

namespace {

void WriteMarker(CSafeFile& out, const std::string& marker) {
    out.Write(marker);
    out.Write(kLineEnd);
}

void AppendCells(std::string& line, const CStringArray& row, size_t count) {
    for (size_t c = 0; c < count && c < row.size(); ++c) {
        if (c > 0) line += '\t';
        AppendCell(line, row[c]);
    }
}

// A history read in program order jumps about in memory when its rows are scattered over the table (the
// quantity list and deletions leave them so), and every row then waits for the memory. Asking for the
// rows a few lines ahead, first the row and then its cells, lets them arrive meanwhile. Only a hint: the
// lines written are the same.
enum class EPrefetch { kRow, kCells, kText };

void PrefetchHistoryRow(CMultiTable& history, const std::vector<int>& rows, size_t k, EPrefetch what) {
    if (k >= rows.size()) return;
    std::string_view text;
    if (history.GetRowText(rows[k], '\t', text)) {
        // A row kept as text is one piece of memory, asked for when the cells would be.
        if (what == EPrefetch::kCells) __builtin_prefetch(text.data());
        return;
    }
    const CStringArray* row = history.GetRow(rows[k]);
    if (what == EPrefetch::kRow) {
        __builtin_prefetch(row);
    } else if (what == EPrefetch::kCells) {
        const char* bytes = reinterpret_cast<const char*>(row->data());
        for (size_t b = 0; b < row->size() * sizeof(CCell); b += 64) __builtin_prefetch(bytes + b);
    } else {
        // The folder is the one cell long enough to live outside its string.
        __builtin_prefetch((*row)[CRstFile::kHistPath].data());
    }
}

void WriteWholeSection(CSafeFile& out, CDataTable& table) {
    WriteMarker(out, CDataFile::StartMarker(table.GetName()));
    table.SetStart(ToTablePos(out.Offset()));
    std::string line;
    for (int r = 0; r < table.GetCount(); ++r) {
        line.clear();
        const CStringArray& row = *table.GetRow(r);
        AppendCells(line, row, row.size());
        WriteLine(out, line, kLineEnd);
    }
    WriteMarker(out, CDataFile::EndMarker(table.GetName()));
    table.SetEnd(ToTablePos(out.Offset()));
}

} // namespace

bool CRstFile::WriteFile(const std::string& path) {
    CSafeFile out;
    if (!OpenSave(out, path)) {
        SetError("RST CREATE FAIL : ", out.Error());
        return false;
    }
    WriteWholeSection(out, *m_pHeader);
    WriteWholeSection(out, *m_pBaseInfo);

    std::vector<size_t> starts;
    std::vector<int> rows;
    GroupLiveHistory(starts, rows);
    std::string line;
    WriteMarker(out, StartMarker(kSwList));
    m_pSwList->SetStart(ToTablePos(out.Offset()));
    for (int i = 0; i < m_pSwList->GetCount(); ++i) {
        const CStringArray& row = *m_pSwList->GetRow(i);
        if (row[kSwDelete] != "N") continue;
        line.clear();
        AppendCells(line, row, kSwFileColumns);
        WriteLine(out, line, kLineEnd);
    }
    WriteMarker(out, EndMarker(kSwList));
    m_pSwList->SetEnd(ToTablePos(out.Offset()));

    WriteWholeSection(out, *m_pUser);

    // History grouped by program in program order; SW_ID becomes the program's index in the file.
    WriteMarker(out, StartMarker(kHistory));
    m_pHistory->SetStart(ToTablePos(out.Offset()));
    const int historyRows = m_historyInFile != nullptr ? WriteHistoryFromFile(out)
                            : m_historyLines != nullptr ? WriteHistoryLines(out)
                                                        : static_cast<int>(rows.size());
    int fileIndex = 0;
    for (int i = 0; i < m_pSwList->GetCount(); ++i) {
        if ((*m_pSwList->GetRow(i))[kSwDelete] != "N") continue;
        std::string id = std::to_string(fileIndex++);
        for (size_t k = starts[static_cast<size_t>(i)]; k < starts[static_cast<size_t>(i) + 1]; ++k) {
            PrefetchHistoryRow(*m_pHistory, rows, k + 24, EPrefetch::kRow);
            PrefetchHistoryRow(*m_pHistory, rows, k + 16, EPrefetch::kCells);
            PrefetchHistoryRow(*m_pHistory, rows, k + 8, EPrefetch::kText);
            line = id;
            for (int c = kHistUserId; c < kHistFileColumns; ++c) {
                line += '\t';
                AppendCell(line, m_pHistory->GetText(rows[k], c));
            }
            WriteLine(out, line, kLineEnd);
        }
    }
    WriteMarker(out, EndMarker(kHistory));
    m_pHistory->SetEnd(ToTablePos(out.Offset()));

    if (!CommitSave(out)) {
        SetError("RST CREATE FAIL : ", out.Error());
        return false;
    }
    m_savedHistoryRows = historyRows;
    return true;
}

int CRstFile::WriteHistoryFromFile(CSafeFile& out) const {
    const SHistoryInFile& kept = *m_historyInFile;
    // The rows of programs that keep their index are copied as they are, as few runs as possible. After
    // a deleted program each row needs its new SW_ID: the rows are read a quarter of a megabyte or more at
    // a time (a larger buffer costs more in new pages than it saves in reads), and as a new SW_ID is never
    // longer than the old one, it is written over the old one in place, the rows built afresh only when
    // it is shorter.
    constexpr uint64_t kReadAhead = uint64_t{1} << 18;
    uint64_t copyFrom = 0, copyTo = 0;
    auto copy = [&] {
        if (copyTo > copyFrom) out.CopyFrom(kept.fd, copyFrom, copyTo - copyFrom);
        copyFrom = copyTo = 0;
    };
    std::string block; // the bytes of the file from blockFrom on
    uint64_t blockFrom = 0;
    // Renumbered rows of the block not written yet, of programs one after another.
    std::string_view pending;
    auto writePending = [&] {
        if (!pending.empty()) out.Write(pending);
        pending = {};
    };
    std::string shorter;
    int fileIndex = 0, written = 0;
    for (int i = 0; i < m_pSwList->GetCount(); ++i) {
        if ((*m_pSwList->GetRow(i))[kSwDelete] != "N") continue;
        const uint64_t from = kept.runs[static_cast<size_t>(i)], to = kept.runs[static_cast<size_t>(i) + 1];
        written += kept.firstRows[static_cast<size_t>(i) + 1] - kept.firstRows[static_cast<size_t>(i)];
        if (fileIndex++ == i) {
            if (copyTo != from) copy(), copyFrom = from;
            copyTo = to;
            continue;
        }
        copy();
        if (from == to) continue;
        if (from < blockFrom || to > blockFrom + block.size()) {
            writePending();
            blockFrom = from;
            block.resize(static_cast<size_t>(std::max(to, std::min(kept.runs.back(), from + kReadAhead)) - from));
            for (size_t got = 0; got < block.size();) {
                const ssize_t n = pread(kept.fd, block.data() + got, block.size() - got, static_cast<off_t>(from + got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    out.Fail(n < 0 ? errno : EIO);
                    return written;
                }
                got += static_cast<size_t>(n);
            }
        }
        char* const rows = block.data() + (from - blockFrom);
        const size_t size = static_cast<size_t>(to - from);
        // Every row of the run begins with the program's index and a tab, and ends in a LF (the last one
        // the run's last byte); the LFs are found 64 bytes at a time.
        const std::string id = std::to_string(fileIndex - 1);
        const size_t oldIdSize = std::to_string(i).size();
        const bool inPlace = id.size() == oldIdSize;
        shorter.clear();
        size_t pos = 0;
        for (size_t at = 0; at < size; at += 64) {
            for (uint64_t lfs = ByteBits<'\n'>(rows + at, size - at); lfs != 0; lfs &= lfs - 1) {
                const size_t next = at + static_cast<size_t>(std::countr_zero(lfs)) + 1;
                if (inPlace) {
                    memcpy(rows + pos, id.data(), id.size());
                } else {
                    shorter += id;
                    shorter.append(rows + pos + oldIdSize, next - pos - oldIdSize);
                }
                pos = next;
            }
        }
        // Only a file changed since it was read can end otherwise.
        if (pos != size) {
            out.Fail(EIO);
            return written;
        }
        if (inPlace && pending.data() + pending.size() == rows) {
            pending = std::string_view(pending.data(), pending.size() + size);
        } else {
            writePending();
            if (inPlace) {
                pending = std::string_view(rows, size);
            } else {
                out.Write(shorter);
            }
        }
    }
    writePending();
    copy();
    return written;
}

void CRstFile::TakeHistoryLines(std::shared_ptr<const CTlsHistoryLines> lines, std::vector<int> listRows) {
    m_historyLines = std::move(lines);
    m_historyLineRows = std::move(listRows);
}

int CRstFile::WriteHistoryLines(CSafeFile& out) const {
    static_assert(kLineEnd == CTlsHistoryLines::kPlainEnd);
    const CTlsHistoryLines& lines = *m_historyLines;
    // The rows of the live programs, in the order they are written (a program's index in the file is its
    // place here).
    std::vector<std::span<const CTlsHistoryLines::SLine>> runs;
    for (int i = 0; i < m_pSwList->GetCount(); ++i) {
        if ((*m_pSwList->GetRow(i))[kSwDelete] != "N") continue;
        const int listRow = static_cast<size_t>(i) < m_historyLineRows.size() ? m_historyLineRows[static_cast<size_t>(i)] : -1;
        runs.push_back(lines.RowsOf(listRow));
    }
    // The rows lie in PC order in the lines and are written in program order: asking for the line a few
    // rows ahead, across programs, lets it arrive meanwhile.
    size_t aheadRun = 0, aheadRow = 0;
    auto askAhead = [&] {
        while (aheadRun < runs.size() && aheadRow >= runs[aheadRun].size()) ++aheadRun, aheadRow = 0;
        if (aheadRun == runs.size()) return;
        const std::string_view ahead = lines.Bytes(runs[aheadRun][aheadRow++]);
        __builtin_prefetch(ahead.data());
        __builtin_prefetch(ahead.data() + ahead.size() - 1);
    };
    for (int n = 0; n < 16; ++n) askAhead();
    int written = 0;
    char pc[16];
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::string id = std::to_string(r) + '\t';
        for (const CTlsHistoryLines::SLine& line : runs[r]) {
            askAhead();
            out.Write(id);
            if (line.plain) {
                out.Write(lines.Bytes(line));
            } else {
                const CTlsHistoryLines::SRow row = lines.Row(line);
                const char* pcEnd = std::to_chars(pc, pc + sizeof pc, row.pc).ptr;
                out.Write(std::string_view(pc, static_cast<size_t>(pcEnd - pc)));
                out.Write("\t");
                out.Write(row.tail);
                out.Write(kLineEnd);
            }
        }
        written += static_cast<int>(runs[r].size());
    }
    // Lines the collection file lost while they were looked at read as zeros: such a result is not kept.
    if (lines.Damaged()) out.Fail(EIO);
    return written;
}

// ---------------------------------------------------------------------------------------------------
// Deletion marks

bool CRstFile::DeleteProgram(int index) { return DeletePrograms({index}) == 1; }

int CRstFile::DeletePrograms(const std::vector<int>& indexes) {
    int programs = m_pSwList->GetCount();
    std::vector<bool> marked(static_cast<size_t>(programs), false);
    int found = 0;
    for (int index : indexes) {
        if (index < 0 || index >= programs) continue;
        (*m_pSwList->GetRow(index))[kSwDelete] = "Y";
        if (!marked[static_cast<size_t>(index)]) ++found;
        marked[static_cast<size_t>(index)] = true;
    }
    if (found == 0) return 0;
    for (int h = 0; h < m_pHistory->GetCount(); ++h) {
        int program = CUtility::ToInt(m_pHistory->GetText(h, kHistSwId));
        if (program >= 0 && program < programs && marked[static_cast<size_t>(program)]) {
            m_pHistory->SetText(h, kHistDelete, "Y");
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------------------
// Export

bool CRstFile::Export(const std::string& path) {
    CExportSheet sheet;
    MakeExportSheet(sheet);
    std::string error;
    if (sheet.WriteText(path, error)) return true;
    m_errorText = error.substr(0, 1023);
    return false;
}

bool CRstFile::MakeExportSheet(CExportSheet& sheet) {
    sheet = CExportSheet("RST EXCEL CREATE FAIL : ");
    sheet.AddHeader({"저작권사", "프로그램명", "버전", "원본파일명", "설치수량", "정품수량", "복제수량",
                     "불법복제율(%)", "구분", "비고"});
    for (int i = 0; i < m_pSwList->GetCount(); ++i) {
        const CStringArray& row = *m_pSwList->GetRow(i);
        if (row[kSwDelete] != "N") continue;
        const long long installed = CUtility::ToCount(row[kSwInstallCnt]);
        const long long genuine = CUtility::ToCount(row[kSwRightCnt]);
        CExportSheet::Row cells;
        for (int c : {kSwCompany, kSwProduct, kSwVersion, kSwOriginalFile, kSwInstallCnt, kSwRightCnt}) {
            cells.push_back(row[static_cast<size_t>(c)]);
        }
        cells.push_back(std::to_string(CQuantityRules::Copies(installed, genuine)));
        cells.push_back(std::to_string(CQuantityRules::Rate(installed, genuine)));
        cells.push_back(row[kSwStatus]);
        cells.push_back(row[kSwGubun] == "2" ? "MAC" : "");
        sheet.AddRow(std::move(cells));
    }
    return true;
}
