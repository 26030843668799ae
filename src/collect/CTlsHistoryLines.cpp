// SPDX-License-Identifier: Apache-2.0
#include "collect/CTlsHistoryLines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/CFileLineReader.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// 0x80 in each byte of word that equals c, and nowhere else (no carry reaches the next byte).
uint64_t BytesEqual(uint64_t word, unsigned char c) {
    const uint64_t x = word ^ (kOnes * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// How many bytes of a BytesEqual answer are marked.
int Marked(uint64_t mask) { return static_cast<int>(((mask >> 7) * kOnes) >> 56); }

static_assert(std::endian::native == std::endian::little, "the byte masks below count from the low byte");

// The first three cells of a line (STATUS, LIST_ID, USERINFO_ID): short, so looked at byte by byte.
// FALSE when the line has fewer than four cells.
bool FirstCells(std::string_view line, std::string_view (&cells)[3], size_t& rest) {
    size_t from = 0;
    for (std::string_view& cell : cells) {
        size_t tab = from;
        while (tab < line.size() && line[tab] != '\t') ++tab;
        if (tab == line.size()) return false;
        cell = line.substr(from, tab - from);
        from = tab + 1;
    }
    rest = from;
    return true;
}

// The line at pos, which ends in a LF that bytes holds, in one look: FALSE unless, its trailing CRs
// gone, it is a row the usual reading keeps as it stands (five cells, none empty, no CR, text that
// reads back to the same bytes) and no longer than a line may be. lf is where its LF lies.
bool LookAtRow(std::string_view bytes, size_t pos, std::string_view (&cells)[3], size_t& lf) {
    const char* const base = bytes.data();
    uint64_t high = 0;
    size_t at = pos;
    for (std::string_view& cell : cells) {
        const size_t from = at;
        for (; base[at] != '\t'; ++at) {
            if (base[at] == '\n' || base[at] == '\r') return false;
            high |= static_cast<unsigned char>(base[at]);
        }
        if (at == from) return false;
        cell = bytes.substr(from, at - from);
        ++at;
    }
    // The last two cells, mostly the long folder, eight bytes at a time up to the LF.
    const size_t tail = at;
    int tabs = 0, crs = 0;
    for (;;) {
        if (at - pos > CFileLineReader::kMaxLineBytes) return false;
        if (at + 8 > bytes.size()) {
            for (; base[at] != '\n'; ++at) {
                tabs += base[at] == '\t';
                crs += base[at] == '\r';
                high |= static_cast<unsigned char>(base[at]);
            }
            break;
        }
        uint64_t word;
        std::memcpy(&word, base + at, 8);
        const uint64_t lfs = BytesEqual(word, '\n');
        // Only the bytes before the LF count.
        const int before = lfs != 0 ? std::countr_zero(lfs) / 8 : 8;
        const uint64_t keep = before == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * before)) - 1;
        tabs += Marked(BytesEqual(word, '\t') & keep);
        crs += Marked(BytesEqual(word, '\r') & keep);
        high |= word & keep;
        at += static_cast<size_t>(before);
        if (before < 8) break;
    }
    lf = at;
    if (lf - pos > CFileLineReader::kMaxLineBytes) return false;
    size_t end = lf;
    while (end > tail && base[end - 1] == '\r') --end;
    if (static_cast<size_t>(crs) != lf - end || tabs != 1 || end - tail < 3 || base[tail] == '\t' ||
        base[end - 1] == '\t') {
        return false;
    }
    // CP949 that is not ASCII is read decoded; it must come back as the same bytes when written.
    const std::string_view line = bytes.substr(pos, end - pos);
    return (high & kHigh) == 0 || Utf8ToCp949(Cp949ToUtf8(line)) == line;
}

// The list row that a STATUS and a LIST_ID lead to, as the result maker looks them up (STATUS exactly
// "0" to "3", LIST_ID exactly the decimal text of a row of that list); -1 for none.
int ListIndex(std::string_view status, std::string_view listId, const std::array<int, 4>& listRows) {
    if (status.size() != 1 || status[0] < '0' || status[0] > '3') return -1;
    if (listId.empty() || listId.size() > 9 || (listId[0] == '0' && listId.size() > 1)) return -1;
    int row = 0;
    for (char c : listId) {
        if (c < '0' || c > '9') return -1;
        row = row * 10 + (c - '0');
    }
    const int kind = status[0] - '0';
    if (row >= listRows[static_cast<size_t>(kind)]) return -1;
    int first = 0;
    for (int k = 0; k < kind; ++k) first += listRows[static_cast<size_t>(k)];
    return first + row;
}

// The line from offset up to its LF, without the CRs that end it.
std::string_view LineAt(std::string_view bytes, size_t offset) {
    const auto lf = static_cast<const char*>(std::memchr(bytes.data() + offset, '\n', bytes.size() - offset));
    std::string_view line = bytes.substr(offset, static_cast<size_t>(lf - bytes.data()) - offset);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

} // namespace

bool CTlsHistoryLines::Take(int fd, uint64_t start, uint64_t end, const std::array<int, 4>& listRows) {
    m_lines.clear();
    m_firsts.clear();
    // Lines are noted by 32-bit offsets; a larger section is read row by row.
    if (end < start || end - start > UINT32_MAX || !m_map.Map(fd, start, static_cast<size_t>(end - start))) {
        return false;
    }
    const std::string_view bytes = m_map.Bytes();
    // The last line is the end marker; the rows are the whole lines before it.
    size_t body = bytes.size();
    if (body > 0 && bytes[body - 1] == '\n') --body;
    const size_t lastLf = bytes.substr(0, body).rfind('\n');
    body = lastLf == std::string_view::npos ? 0 : lastLf + 1;

    // One look at every line: is it plain, and which list row is it of. The rows that lead to a list
    // row are noted with it, then grouped by it, history order kept within each.
    std::vector<uint32_t> found, foundIndex;
    found.reserve(body / 64);
    foundIndex.reserve(body / 64);
    int lists = 0;
    for (int rows : listRows) lists += rows;
    std::vector<uint32_t> counts(static_cast<size_t>(lists) + 1, 0);
    for (size_t pos = 0; pos < body;) {
        // The mapped pages are read in order, but the processor's own fetching ahead stops at the end
        // of each page: asking for the bytes a little way ahead keeps them coming.
        __builtin_prefetch(bytes.data() + std::min(pos + 2048, bytes.size() - 1));
        std::string_view cells[3];
        size_t lf = 0;
        if (!LookAtRow(bytes, pos, cells, lf)) return false;
        // A row that leads to no list row is in no program's history.
        const int listIndex = ListIndex(cells[0], cells[1], listRows);
        if (listIndex >= 0) {
            found.push_back(static_cast<uint32_t>(pos));
            foundIndex.push_back(static_cast<uint32_t>(listIndex));
            ++counts[static_cast<size_t>(listIndex) + 1];
        }
        pos = lf + 1;
    }
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    m_firsts = counts;
    m_lines.resize(found.size());
    for (size_t k = 0; k < found.size(); ++k) m_lines[counts[foundIndex[k]]++] = found[k];
    return true;
}

std::span<const uint32_t> CTlsHistoryLines::RowsOf(int listIndex) const {
    if (listIndex < 0 || static_cast<size_t>(listIndex) + 1 >= m_firsts.size()) return {};
    const uint32_t first = m_firsts[static_cast<size_t>(listIndex)];
    return std::span<const uint32_t>(m_lines).subspan(first, m_firsts[static_cast<size_t>(listIndex) + 1] - first);
}

CTlsHistoryLines::SRow CTlsHistoryLines::Row(uint32_t line) const {
    const std::string_view text = LineAt(m_map.Bytes(), line);
    std::string_view cells[3];
    size_t rest = 0;
    FirstCells(text, cells, rest);
    return {CUtility::ToInt(cells[2]), text.substr(rest)};
}
