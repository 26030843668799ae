// SPDX-License-Identifier: Apache-2.0
#include "collect/CTlsHistoryLines.h"

#include "core/CBreakCursor.h"
#include "core/CFileLineReader.h"
#include "core/CUtility.h"

namespace {

// The line of the section from pos, its tabs, CRs and LF taken from breaks, in one look: FALSE unless,
// its trailing CRs gone, it is a row the usual reading keeps as it stands (five cells, none empty, no
// CR) and no longer than a line may be. tabs are where its four tabs lie, end where its trailing CRs
// begin and lf where its LF lies.
bool LookAtRow(std::string_view bytes, size_t pos, CBreakCursor& breaks, size_t (&tabs)[4], size_t& end,
               size_t& lf) {
    size_t from = pos;
    for (size_t& tab : tabs) {
        tab = breaks.Next();
        if (tab == CBreakCursor::kNone || bytes[tab] != '\t' || tab == from) return false;
        from = tab + 1;
    }
    end = breaks.Next();
    if (end == CBreakCursor::kNone || end == from) return false;
    lf = end;
    // CRs only at the end: each followed at once by another or by the LF.
    while (bytes[lf] == '\r') {
        if (breaks.Next() != lf + 1 || bytes[lf + 1] == '\t') return false;
        ++lf;
    }
    // Text that is not ASCII needs no look: CP949 read in and written out comes back as the same bytes,
    // whatever they are.
    return bytes[lf] == '\n' && lf - pos <= CFileLineReader::kMaxLineBytes;
}

// The number of a cell that is the decimal text CUtility::ToInt reads and IntToText writes back the
// same; -1 for any other cell. readable: the bytes from the cell's start that may be read, at least its
// own; from 8 on, a cell of up to 8 bytes is looked at as one word.
int OwnNumber(std::string_view cell, size_t readable) {
    if (cell.empty() || cell.size() > 9 || (cell[0] == '0' && cell.size() > 1)) return -1;
    if (cell.size() <= 8 && readable >= 8) return DecimalWord(cell.data(), cell.size());
    int value = 0;
    for (char c : cell) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

constexpr uint32_t kNoList = UINT32_MAX;

// A STATUS and a LIST_ID as the result maker looks them up (STATUS exactly "0" to "3", LIST_ID exactly
// the decimal text of a row number): the row number times four plus the STATUS; kNoList for any other.
uint32_t ListKey(std::string_view status, std::string_view listId, size_t readable) {
    if (status.size() != 1 || status[0] < '0' || status[0] > '3') return kNoList;
    const int row = OwnNumber(listId, readable);
    if (row < 0) return kNoList;
    return static_cast<uint32_t>(row) << 2 | static_cast<uint32_t>(status[0] - '0');
}

} // namespace

bool CTlsHistoryLines::LookAtRows(size_t& rowBytes, size_t& stopEnd) {
    const std::string_view bytes = m_bytes.Bytes();
    // One look at every line: is it plain, and which list row may it be of.
    // Room for rows of 40 bytes on the average (a collection's are nearer 70), so the lists rarely
    // grow; what they do not fill is never given memory.
    m_found.clear();
    m_keys.clear();
    m_found.reserve(bytes.size() / 40 + 1);
    m_keys.reserve(bytes.size() / 40 + 1);
    CBreakCursor breaks(bytes);
    const char* const p = bytes.data();
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t tabs[4], lineEnd = 0, lf = 0;
        if (!LookAtRow(bytes, pos, breaks, tabs, lineEnd, lf)) break;
        // The cells are views of the row as it lies; the bytes from lineEnd up to the LF are CRs.
        const size_t pc = tabs[1] + 1;
        const bool plain = lf == lineEnd + kPlainEnd.size() - 1 &&
                           OwnNumber(std::string_view(p + pc, tabs[2] - pc), bytes.size() - pc) >= 0;
        m_found.push_back({static_cast<uint32_t>(pc), static_cast<uint32_t>(lf + 1 - pc), plain});
        m_keys.push_back(ListKey(std::string_view(p + pos, tabs[0] - pos),
                                 std::string_view(p + tabs[0] + 1, tabs[1] - tabs[0] - 1), bytes.size() - tabs[0] - 1));
        pos = lf + 1;
    }
    if (pos == bytes.size()) return false;
    rowBytes = pos;
    const size_t lf = bytes.find('\n', pos);
    stopEnd = lf == std::string_view::npos ? bytes.size() : lf + 1;
    return true;
}

bool CTlsHistoryLines::Take(int fd, uint64_t start, uint64_t end, const std::array<int, 4>& listRows) {
    m_lines.clear();
    m_firsts.clear();
    m_lookedStart = m_lookedEnd = UINT64_MAX;
    // Lines are noted by 32-bit offsets; a larger section is read row by row.
    if (end < start || end - start > UINT32_MAX || !m_bytes.Read(fd, start, static_cast<size_t>(end - start))) {
        return false;
    }
    // The last line is the end marker; the rows are the whole lines before it.
    size_t rowBytes = 0, stopEnd = 0;
    if (!LookAtRows(rowBytes, stopEnd) || stopEnd != end - start) return false;
    m_lookedStart = start;
    m_lookedEnd = end;
    return Finish(start, end, listRows);
}

uint64_t CTlsHistoryLines::Look(int fd, uint64_t start, uint64_t size) {
    m_lines.clear();
    m_firsts.clear();
    m_lookedStart = m_lookedEnd = UINT64_MAX;
    if (size < start || size - start > UINT32_MAX || !m_bytes.Read(fd, start, static_cast<size_t>(size - start))) {
        return 0;
    }
    size_t rowBytes = 0, stopEnd = 0;
    if (!LookAtRows(rowBytes, stopEnd)) return 0;
    m_lookedStart = start;
    m_lookedEnd = start + stopEnd;
    return rowBytes;
}

bool CTlsHistoryLines::Finish(uint64_t start, uint64_t end, const std::array<int, 4>& listRows) {
    const bool looked = start == m_lookedStart && end == m_lookedEnd && !m_bytes.Damaged();
    std::vector<SLine> found = std::move(m_found);
    std::vector<uint32_t> keys = std::move(m_keys);
    m_found = {};
    m_keys = {};
    if (!looked) return false;
    // The rows that lead to a list row are grouped by it, history order kept within each; the others
    // are in no program's history.
    uint32_t firsts[4];
    uint32_t lists = 0;
    for (size_t kind = 0; kind < 4; ++kind) {
        firsts[kind] = lists;
        lists += static_cast<uint32_t>(listRows[kind]);
    }
    std::vector<uint32_t> counts(static_cast<size_t>(lists) + 1, 0);
    for (uint32_t& key : keys) {
        if (key == kNoList) continue;
        const uint32_t kind = key & 3, row = key >> 2;
        key = row < static_cast<uint32_t>(listRows[kind]) ? firsts[kind] + row : kNoList;
        if (key != kNoList) ++counts[key + 1];
    }
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    m_firsts = counts;
    m_lines.resize(counts.back());
    for (size_t k = 0; k < found.size(); ++k) {
        if (keys[k] != kNoList) m_lines[counts[keys[k]]++] = found[k];
    }
    return true;
}

std::span<const CTlsHistoryLines::SLine> CTlsHistoryLines::RowsOf(int listIndex) const {
    if (listIndex < 0 || static_cast<size_t>(listIndex) + 1 >= m_firsts.size()) return {};
    const uint32_t first = m_firsts[static_cast<size_t>(listIndex)];
    return std::span<const SLine>(m_lines).subspan(first, m_firsts[static_cast<size_t>(listIndex) + 1] - first);
}

CTlsHistoryLines::SRow CTlsHistoryLines::Row(const SLine& line) const {
    std::string_view text = Bytes(line);
    text.remove_suffix(1);
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const size_t tab = text.find('\t');
    return {CUtility::ToInt(text.substr(0, tab)), text.substr(tab + 1)};
}
