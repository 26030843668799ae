// SPDX-License-Identifier: Apache-2.0
#include "core/CDataFile.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/CBreakCursor.h"
#include "core/CIniFile.h"
#include "core/CFileLineReader.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSafeFile.h"
#include "core/CScrambledLines.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"

namespace {

constexpr uint64_t kNotFound = UINT64_MAX;
constexpr const char* kLineEnd = "\r\r\n";

void RemoveCr(std::string& line) {
    if (line.find('\r') == std::string::npos) return;
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
}

// Positions beyond what the table's 32-bit fields hold are kept just below "not found".
uint32_t ToPos(uint64_t pos) { return pos >= CDataTable::kNoPos ? CDataTable::kNoPos - 1 : static_cast<uint32_t>(pos); }

// A cell must not hold a line break or a tab, or the row would not read back; such a cell is flattened.
bool NeedsFlattening(std::string_view cell) { return HoldsBreak(cell); }

// ASCII without a tab (unless tabs are allowed), CR or LF: written as it is. Eight bytes at a time: a byte
// equal to one of the three leaves a zero byte after XOR with it, which the carry trick finds.
bool IsPlainText(std::string_view text, bool tabs) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    auto hasZero = [](uint64_t x) { return (x - kOnes) & ~x; };
    // With tabs allowed, the tab test becomes a second CR test and finds nothing more.
    const char tab = tabs ? '\r' : '\t';
    size_t i = 0;
#if defined(__SSE2__)
    // Every row saved is asked this: first sixteen bytes at a time.
    const __m128i t = _mm_set1_epi8(tab), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i found = _mm_or_si128(_mm_or_si128(v, _mm_cmpeq_epi8(v, t)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (_mm_movemask_epi8(found) != 0) return false;
    }
#endif
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        const uint64_t found = w | hasZero(w ^ (kOnes * tab)) | hasZero(w ^ (kOnes * '\r')) | hasZero(w ^ (kOnes * '\n'));
        if (found & kHigh) return false;
    }
    for (char c : text.substr(i)) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || b == tab || b == '\r' || b == '\n') return false;
    }
    return true;
}

bool IsPlainCell(std::string_view cell) { return IsPlainText(cell, false); }

// Calls found(line, end) for each whole line at the front of block that begins with head (after any CRs),
// where end is the offset in block just past the line's LF; answers the bytes those whole lines take.
// Only the places where head stands are looked at, so lines of rows cost one search for the lot.
template <typename Found>
size_t ForEachLineStartingWith(std::string_view block, char head, Found&& found) {
    const size_t whole = block.rfind('\n') + 1; // 0 when no LF
    const char* data = block.data();
    size_t from = 0;
    while (from < whole) {
        const auto* hit = static_cast<const char*>(std::memchr(data + from, head, whole - from));
        if (hit == nullptr) break;
        const size_t at = static_cast<size_t>(hit - data);
        size_t start = at;
        while (start > from && data[start - 1] == '\r') --start;
        const size_t lf = static_cast<size_t>(static_cast<const char*>(std::memchr(hit, '\n', whole - at)) - data);
        const bool lineStart = start == from || data[start - 1] == '\n';
        from = lf + 1;
        // found answers FALSE to stop after this line.
        if (lineStart && !found(block.substr(start, lf - start), lf + 1)) return from;
    }
    return whole;
}

} // namespace

std::string CDataFile::TooLongText(std::string_view head) { return Cp949ToUtf8(head) + "..."; }

CDataFile::~CDataFile() = default;

CDataTable* CDataFile::FindTable(const std::string& name) {
    for (auto& table : m_tables) {
        if (table->GetName() == name) return table.get();
    }
    return nullptr;
}

void CDataFile::RemoveAllRows() {
    for (auto& table : m_tables) table->RemoveAllRows();
}

CSingleTable* CDataFile::AddSingleSection(const std::string& name, const std::string& columns) {
    auto table = std::make_unique<CSingleTable>();
    table->SetName(name);
    table->SetColumns(columns, "\t");
    CSingleTable* raw = table.get();
    m_tables.push_back(std::move(table));
    m_rejectTexts.emplace_back();
    return raw;
}

CMultiTable* CDataFile::AddMultiSection(const std::string& name, const std::string& columns,
                                        const std::string& rejectText) {
    auto table = std::make_unique<CMultiTable>();
    table->SetName(name);
    table->SetColumns(columns, "\t");
    CMultiTable* raw = table.get();
    m_tables.push_back(std::move(table));
    m_rejectTexts.push_back(rejectText);
    return raw;
}

bool CDataFile::ReadSectionFile(const std::string& path, const SFileTexts& texts) {
    CFileLineReader reader;
    if (!reader.Open(path)) {
        LogWrite(texts.cannotOpen + reader.Error());
        return false;
    }
    // Markers are compared with the bytes on disk, so no line needs decoding in the first pass.
    const size_t count = m_tables.size();
    std::vector<std::string> starts, ends;
    size_t longest = 0;
    std::string heads; // the first bytes of the markers ("#")
    for (const auto& table : m_tables) {
        starts.push_back(Utf8ToCp949(StartMarker(table->GetName())));
        ends.push_back(Utf8ToCp949(EndMarker(table->GetName())));
        longest = std::max({longest, starts.back().size(), ends.back().size()});
        if (heads.find(starts.back()[0]) == std::string::npos) heads += starts.back()[0];
    }
    std::vector<uint64_t> startPos(count, kNotFound), endPos(count, kNotFound);
    std::string line;
    // A line that may be a marker; offset is where it ends in the file (past its LF). FALSE when the
    // pass is to go on past the rows of a section the file object looked at (goOnAt).
    uint64_t goOnAt = 0;
    auto lookAt = [&](std::string_view view, uint64_t offset) {
        // A line that cannot begin like a marker once its CRs are gone is passed over uncopied.
        const size_t first = view.find_first_not_of('\r');
        if (first == std::string_view::npos || heads.find(view[first]) == std::string::npos) return true;
        if (view.size() > longest && view.find('\r') == std::string_view::npos) return true;
        line.assign(view);
        RemoveCr(line);
        for (size_t i = 0; i < count; ++i) {
            if (line != starts[i]) continue;
            startPos[i] = offset;
            const uint64_t looked = LookAtSectionLines(i, reader.Fd(), offset, reader.Size());
            goOnAt = offset + looked;
            return looked == 0;
        }
        for (size_t i = 0; i < count; ++i) {
            if (line != ends[i]) continue;
            endPos[i] = offset;
            break;
        }
        return true;
    };
    std::string_view view;
    for (;;) {
        // The whole lines the reader holds are searched for the markers' first byte at once; the line
        // its buffer cuts in two comes whole from NextView.
        if (heads.size() == 1) {
            const uint64_t at = reader.Offset();
            bool goOn = false;
            auto found = [&](std::string_view text, size_t end) {
                goOn = !lookAt(text, at + end);
                return !goOn;
            };
            reader.Skip(ForEachLineStartingWith(reader.Buffered(), heads[0], found));
            if (goOn) {
                if (!reader.Seek(goOnAt)) break;
                continue;
            }
        }
        if (!reader.NextView(view)) break;
        if (!reader.LineTooLong() && !lookAt(view, reader.Offset()) && !reader.Seek(goOnAt)) break;
    }
    if (!reader.Error().empty()) {
        LogWrite(texts.cannotOpen + reader.Error());
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        m_tables[i]->SetStart(startPos[i] == kNotFound ? CDataTable::kNoPos : ToPos(startPos[i]));
        m_tables[i]->SetEnd(endPos[i] == kNotFound ? CDataTable::kNoPos : ToPos(endPos[i]));
    }
    for (size_t i = 0; i < count; ++i) {
        if (startPos[i] < endPos[i]) continue;
        LogWrite(texts.damaged);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (TakeSectionLines(i, reader.Fd(), startPos[i], endPos[i])) continue;
        if (!ReadSectionRows(reader, i, startPos[i], endPos[i])) {
            LogWrite(texts.cannotOpen + reader.Error());
            return false;
        }
    }
    m_path = path;
    m_bLoaded = true;
    return true;
}

bool CDataFile::ReadSectionRows(CFileLineReader& reader, size_t index, uint64_t start, uint64_t end) {
    if (!reader.Seek(start)) return false;
    CDataTable& table = *m_tables[index];
    const CCellBulkScope bulk;
    std::string_view view;
    std::string line;
    while (reader.NextView(view)) {
        if (reader.Offset() >= end) break;
        if (reader.LineTooLong()) {
            LogWrite((m_rejectTexts[index].empty() ? std::string("LINE TOO LONG : ") : m_rejectTexts[index]) +
                     TooLongText(view));
            continue;
        }
        // Lines end in CR CR LF: drop the trailing CRs first, so that most lines need no further scan.
        while (!view.empty() && view.back() == '\r') view.remove_suffix(1);
        // The usual line (no CR inside, ASCII) goes to the table straight from the reader's buffer.
        if (IsAsciiWithoutCr(view)) {
            if (table.AddRowText(view, "\t") < 0) LogWrite(m_rejectTexts[index] + std::string(view));
            continue;
        }
        std::string_view text = view;
        if (view.find('\r') != std::string_view::npos) {
            line.assign(view);
            RemoveCr(line);
            text = line;
        }
        int added = IsAsciiText(text) ? table.AddRowText(text, "\t") : table.AddRowText(Cp949ToUtf8(text), "\t");
        if (added < 0) LogWrite(m_rejectTexts[index] + Cp949ToUtf8(text));
    }
    return reader.Error().empty();
}

bool CDataFile::WriteSectionFile(const std::string& path, const SFileTexts& texts) {
    m_bLoaded = false;
    CSafeFile file;
    if (!OpenSave(file, path)) {
        LogWrite(texts.cannotCreate + file.Error());
        return false;
    }
    for (const auto& table : m_tables) {
        file.Write(Utf8ToCp949(StartMarker(table->GetName())));
        file.Write(kLineEnd);
        table->SetStart(ToPos(file.Offset()));
        std::string_view text;
        for (int row = 0; row < table->GetCount(); ++row) {
            if (table->GetRowText(row, '\t', text)) {
                WriteRowText(file, text);
            } else {
                WriteRow(file, *table->GetRow(row));
            }
        }
        file.Write(Utf8ToCp949(EndMarker(table->GetName())));
        file.Write(kLineEnd);
        table->SetEnd(ToPos(file.Offset()));
    }
    if (!CommitSave(file)) {
        LogWrite(texts.cannotCreate + file.Error());
        return false;
    }
    m_path = path;
    m_bLoaded = true;
    return true;
}

bool CDataFile::OpenSave(CSafeFile& file, const std::string& path) {
    m_bTargetExisted = false;
    if (!file.Open(path)) return false;
    file.SetNoReplace(m_bCreateOnly);
    return true;
}

bool CDataFile::CommitSave(CSafeFile& file) {
    if (file.Commit()) return true;
    m_bTargetExisted = file.TargetExists();
    return false;
}

void CDataFile::WriteRow(CSafeFile& file, const CStringArray& row) {
    // The line is put together first and written at once (a large file has millions of cells).
    thread_local std::string line;
    line.clear();
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) line += '\t';
        const std::string_view cell = row[i];
        // Most cells are plain ASCII: one look at each byte settles both questions below.
        if (IsPlainCell(cell)) {
            line += cell;
        } else if (NeedsFlattening(cell)) {
            line += Utf8ToCp949(CUtility::FlattenText(std::string(cell)));
        } else if (IsAsciiText(cell)) {
            line += cell;
        } else {
            line += Utf8ToCp949(cell);
        }
    }
    line += kLineEnd;
    file.Write(line);
}

void CDataFile::WriteRowText(CSafeFile& file, std::string_view text) {
    // The usual row is ASCII, and was read as one line: its text is the line.
    if (IsPlainText(text, true)) {
        file.Write(text);
        file.Write(kLineEnd);
        return;
    }
    // A row kept as text has no empty cell. Without a line break in it, no cell needs flattening and
    // its cells convert as the whole text does (character by character; a tab ends any sequence).
    if (text.find('\r') == std::string_view::npos && text.find('\n') == std::string_view::npos) {
        thread_local std::string line;
        line.clear();
        AppendUtf8ToCp949(line, text);
        line += kLineEnd;
        file.Write(line);
        return;
    }
    WriteRow(file, CUtility::Split(text, "\t"));
}

void CDataFile::KeepReferenceReader(std::unique_ptr<CScrambledLines> /*reader*/) {}

bool CDataFile::ReadReferenceFile(const std::string& path, const SFileTexts& texts) {
    auto file = std::make_unique<CScrambledLines>();
    CScrambledLines& reader = *file;
    if (!reader.Open(path)) {
        LogWrite("CHECKLIST FILE OPEN FAIL : " + reader.Error());
        LogWrite(texts.notUnscrambled);
        return false;
    }
    std::vector<std::string> starts, ends;
    std::string heads; // the first bytes of the markers ("#")
    for (const auto& table : m_tables) {
        starts.push_back(StartMarker(table->GetName()));
        ends.push_back(EndMarker(table->GetName()));
        if (heads.find(starts.back()[0]) == std::string::npos) heads += starts.back()[0];
    }
    // A line whose first byte (CRs aside) is not the first byte of a marker is passed over undecoded:
    // decoding keeps an ASCII byte as it is and turns any other into a byte of 0x80 or above.
    bool nonAsciiHead = false;
    for (char c : heads) nonAsciiHead |= static_cast<unsigned char>(c) >= 0x80;
    auto mayBeMarker = [&](std::string_view line) {
        const size_t first = line.find_first_not_of('\r');
        if (first == std::string_view::npos) return false;
        const auto b = static_cast<unsigned char>(line[first]);
        return b >= 0x80 ? nonAsciiHead : heads.find(line[first]) != std::string::npos;
    };
    // The first pass finds the markers by line index; the rows are read in a second pass, so that the
    // whole text is never held at once.
    for (auto& table : m_tables) {
        table->SetStart(CDataTable::kNoPos);
        table->SetEnd(CDataTable::kNoPos);
    }
    uint32_t count = 0;
    std::string changed;
    const bool read = reader.ForEachLine([&](std::string_view line) {
        const uint32_t index = count++;
        if (mayBeMarker(line)) {
            MatchReferenceMarker(CScrambledLines::PlainLine(line, changed), index, starts, ends);
        }
        return true;
    });
    if (!read) {
        LogWrite("CHECKLIST FILE OPEN FAIL : " + reader.Error());
        LogWrite(texts.notUnscrambled);
        return false;
    }
    for (const auto& table : m_tables) {
        if (table->GetStart() < table->GetEnd()) continue;
        LogWrite(texts.damaged);
        return false;
    }
    const CCellBulkScope bulk;
    for (size_t t = 0; t < m_tables.size(); ++t) {
        CDataTable& table = *m_tables[t];
        // A missing end marker counts as -1 here, which leaves the section empty.
        int64_t end = table.GetEnd() == CDataTable::kNoPos ? int64_t{-1} : int64_t{table.GetEnd()};
        end = std::min<int64_t>(end, count);
        const int64_t first = int64_t{table.GetStart()} + 1;
        const bool rowsRead = reader.ForEachPlainLine(first, end, [&](std::string_view line) {
            if (table.AddRowText(line, "\t") < 0) LogWrite(m_rejectTexts[t] + std::string(line));
            return true;
        });
        if (!rowsRead) {
            LogWrite("CHECKLIST FILE OPEN FAIL : " + reader.Error());
            LogWrite(texts.notUnscrambled);
            return false;
        }
    }
    m_path = path;
    m_bLoaded = true;
    KeepReferenceReader(std::move(file));
    return true;
}

void CDataFile::MatchReferenceMarker(std::string_view line, uint32_t index,
                                     const std::vector<std::string>& starts, const std::vector<std::string>& ends) {
    for (size_t t = 0; t < m_tables.size(); ++t) {
        if (line == starts[t]) return m_tables[t]->SetStart(index);
    }
    for (size_t t = 0; t < m_tables.size(); ++t) {
        if (line == ends[t]) return m_tables[t]->SetEnd(index);
    }
}

bool CDataFile::ReadScrambledLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    CScrambledLines reader;
    const bool read = reader.Open(path) && reader.ForEachLine([&](std::string_view line) {
        lines.push_back(IsAsciiText(line) ? std::string(line) : Cp949ToUtf8(line));
        return true;
    });
    if (!read) LogWrite("CHECKLIST FILE OPEN FAIL : " + reader.Error());
    return read;
}

std::string CDataFile::ScrambleKey() {
    const CUtility& utility = TheUtility();
    std::string key = CIniFile::GetString(utility.GetSettingPath(), CUtility::kSettingSection, "ScrambleKey", "");
    return key.empty() ? std::string(kDefaultScrambleKey) : Utf8ToCp949(key);
}

std::string CDataFile::Scramble(const std::string& plainBytes) {
    std::string out(plainBytes);
    CScrambledLines::XorWithKey(out.data(), out.size(), ScrambleKey(), 0);
    CScrambledLines::ReverseBytes(out.data(), out.size());
    return out;
}

std::string CDataFile::Unscramble(const std::string& storedBytes) {
    std::string out(storedBytes);
    UnscrambleInPlace(out);
    return out;
}

void CDataFile::UnscrambleInPlace(std::string& bytes) {
    CScrambledLines::ReverseBytes(bytes.data(), bytes.size());
    CScrambledLines::XorWithKey(bytes.data(), bytes.size(), ScrambleKey(), 0);
}
