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
// same; -1 for any other cell.
int OwnNumber(std::string_view cell) {
    if (cell.empty() || cell.size() > 9 || (cell[0] == '0' && cell.size() > 1)) return -1;
    int value = 0;
    for (char c : cell) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The list row that a STATUS and a LIST_ID lead to, as the result maker looks them up (STATUS exactly
// "0" to "3", LIST_ID exactly the decimal text of a row of that list); -1 for none.
int ListIndex(std::string_view status, std::string_view listId, const std::array<int, 4>& listRows) {
    if (status.size() != 1 || status[0] < '0' || status[0] > '3') return -1;
    const int row = OwnNumber(listId);
    if (row < 0) return -1;
    const int kind = status[0] - '0';
    if (row >= listRows[static_cast<size_t>(kind)]) return -1;
    int first = 0;
    for (int k = 0; k < kind; ++k) first += listRows[static_cast<size_t>(k)];
    return first + row;
}

} // namespace

bool CTlsHistoryLines::Take(int fd, uint64_t start, uint64_t end, const std::array<int, 4>& listRows) {
    m_lines.clear();
    m_firsts.clear();
    // Lines are noted by 32-bit offsets; a larger section is read row by row.
    if (end < start || end - start > UINT32_MAX || !m_bytes.Read(fd, start, static_cast<size_t>(end - start))) {
        return false;
    }
    // The last line is the end marker; the rows are the whole lines before it.
    std::string_view bytes = m_bytes.Bytes();
    size_t body = bytes.size();
    if (body > 0 && bytes[body - 1] == '\n') --body;
    const size_t lastLf = bytes.substr(0, body).rfind('\n');
    bytes = bytes.substr(0, lastLf == std::string_view::npos ? 0 : lastLf + 1);

    // One look at every line: is it plain, and which list row is it of. The rows that lead to a list
    // row are noted with it, then grouped by it, history order kept within each.
    // Room for rows of 40 bytes on the average (a collection's are nearer 70), so the lists rarely
    // grow; what they do not fill is never given memory.
    std::vector<SLine> found;
    std::vector<uint32_t> foundIndex;
    found.reserve(bytes.size() / 40 + 1);
    foundIndex.reserve(bytes.size() / 40 + 1);
    int lists = 0;
    for (int rows : listRows) lists += rows;
    std::vector<uint32_t> counts(static_cast<size_t>(lists) + 1, 0);
    CBreakCursor breaks(bytes);
    for (size_t pos = 0; pos < bytes.size();) {
        size_t tabs[4], lineEnd = 0, lf = 0;
        if (!LookAtRow(bytes, pos, breaks, tabs, lineEnd, lf)) return false;
        // A row that leads to no list row is in no program's history.
        const int listIndex =
            ListIndex(bytes.substr(pos, tabs[0] - pos), bytes.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1), listRows);
        if (listIndex >= 0) {
            const size_t pc = tabs[1] + 1;
            const bool plain = OwnNumber(bytes.substr(pc, tabs[2] - pc)) >= 0 &&
                               bytes.substr(lineEnd, lf + 1 - lineEnd) == kPlainEnd;
            found.push_back({static_cast<uint32_t>(pc), static_cast<uint32_t>(lf + 1 - pc), plain});
            foundIndex.push_back(static_cast<uint32_t>(listIndex));
            ++counts[static_cast<size_t>(listIndex) + 1];
        }
        pos = lf + 1;
    }
    if (m_bytes.Damaged()) return false;
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    m_firsts = counts;
    m_lines.resize(found.size());
    for (size_t k = 0; k < found.size(); ++k) m_lines[counts[foundIndex[k]]++] = found[k];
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
