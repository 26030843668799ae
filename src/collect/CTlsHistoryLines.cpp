// SPDX-License-Identifier: Apache-2.0
#include "collect/CTlsHistoryLines.h"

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

// What a look through a line finds: its tabs, whether it holds a CR, whether all of it is ASCII.
struct SLineBytes {
    int tabs = 0;
    bool cr = false;
    bool ascii = true;
};

// Eight bytes at a time: the lines are mostly the long folder cell.
SLineBytes LookThrough(const char* p, size_t size) {
    SLineBytes found;
    uint64_t cr = 0, high = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        found.tabs += std::popcount(BytesEqual(word, '\t'));
        cr |= BytesEqual(word, '\r');
        high |= word;
    }
    for (; i < size; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        found.tabs += b == '\t';
        cr |= b == '\r';
        high |= b;
    }
    found.cr = cr != 0;
    found.ascii = (high & kHigh) == 0;
    return found;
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

} // namespace

bool CTlsHistoryLines::Take(std::unique_ptr<char[]> bytes, size_t size, const std::array<int, 4>& listRows) {
    m_bytes.reset();
    m_rows.clear();
    m_firsts.clear();
    const char* const data = bytes.get();
    // The last line is the end marker; the rows are the whole lines before it.
    size_t body = size;
    if (body > 0 && data[body - 1] == '\n') --body;
    const void* lastLf = body > 0 ? memrchr(data, '\n', body) : nullptr;
    body = lastLf != nullptr ? static_cast<size_t>(static_cast<const char*>(lastLf) - data) + 1 : 0;

    struct SFound {
        SRow row;
        int listIndex;
    };
    std::vector<SFound> found;
    found.reserve(body / 48);
    int lists = 0;
    for (int rows : listRows) lists += rows;
    std::vector<uint32_t> counts(static_cast<size_t>(lists) + 1, 0);
    for (size_t pos = 0; pos < body;) {
        const char* line = data + pos;
        const auto lf = static_cast<const char*>(std::memchr(line, '\n', body - pos));
        size_t length = static_cast<size_t>(lf - line);
        if (length > CFileLineReader::kMaxLineBytes) return false;
        pos += length + 1;
        while (length > 0 && line[length - 1] == '\r') --length;
        const SLineBytes look = LookThrough(line, length);
        if (look.tabs != 4 || look.cr) return false;
        if (!look.ascii) {
            const std::string_view text(line, length);
            if (Utf8ToCp949(Cp949ToUtf8(text)) != text) return false;
        }
        // Five cells, none empty (an empty one would be read as "-").
        const char* tabs[4];
        const char* from = line;
        for (const char*& tab : tabs) {
            tab = static_cast<const char*>(std::memchr(from, '\t', static_cast<size_t>(line + length - from)));
            if (tab == from) return false;
            from = tab + 1;
        }
        if (from == line + length) return false;
        const int listIndex = ListIndex(std::string_view(line, static_cast<size_t>(tabs[0] - line)),
                                        std::string_view(tabs[0] + 1, static_cast<size_t>(tabs[1] - tabs[0] - 1)),
                                        listRows);
        // A row that leads to no list row is in no program's history.
        if (listIndex < 0) continue;
        const int pc = CUtility::ToInt(std::string_view(tabs[1] + 1, static_cast<size_t>(tabs[2] - tabs[1] - 1)));
        const size_t tail = static_cast<size_t>(tabs[2] + 1 - data);
        found.push_back({{tail, static_cast<uint32_t>(line + length - (tabs[2] + 1)), pc}, listIndex});
        ++counts[static_cast<size_t>(listIndex) + 1];
    }
    // Grouped by list row, history order kept within each.
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    m_firsts = counts;
    m_rows.resize(found.size());
    for (const SFound& f : found) m_rows[counts[static_cast<size_t>(f.listIndex)]++] = f.row;
    m_bytes = std::move(bytes);
    return true;
}

std::span<const CTlsHistoryLines::SRow> CTlsHistoryLines::RowsOf(int listIndex) const {
    if (listIndex < 0 || static_cast<size_t>(listIndex) + 1 >= m_firsts.size()) return {};
    return std::span<const SRow>(m_rows).subspan(m_firsts[static_cast<size_t>(listIndex)],
                                                 m_firsts[static_cast<size_t>(listIndex) + 1] -
                                                     m_firsts[static_cast<size_t>(listIndex)]);
}
