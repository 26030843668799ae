// SPDX-License-Identifier: Apache-2.0
#include "core/CMultiTable.h"

#include <algorithm>
#include <cstring>

#include "core/CLogSink.h"
#include "core/CUtility.h"

namespace {

// Blocks for rows kept as text grow from the first size to the last; the last is just under what a
// loading reader maps by itself (two huge pages), the first small for the many short lists.
constexpr size_t kFirstTextBlock = size_t{64} << 10;
// Each record begins with its byte length as a uint32_t written just before its text, which is why
// AddRowText keeps as text only rows no longer than UINT32_MAX.
constexpr size_t kLastTextBlock = (size_t{4} << 20) - 8;
constexpr size_t kTextHead = sizeof(uint32_t);

} // namespace

// DropTexts gives the text blocks back first; clearing m_storage destroys every row, so m_rows and
// m_freeSlots must be emptied with it or they would point at destroyed rows.
void CMultiTable::Clear() {
    DropTexts();
    m_rows.clear();
    m_freeSlots.clear();
    m_storage.clear();
    m_columns.clear();
}

// Free slots are reused last-freed first; a new one is emplaced at the deque's end, which leaves
// the addresses of all existing rows unchanged.
CStringArray* CMultiTable::TakeSlot() {
    if (!m_freeSlots.empty()) {
        CStringArray* slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        return slot;
    }
    return &m_storage.emplace_back();
}

void CMultiTable::SetColumns(const std::string& text, const std::string& separator) {
    CUtility::Split(text, separator, m_columns);
}

// While rows are kept as text, m_rows is empty, so the count comes from m_texts.
int CMultiTable::GetCount() const { return static_cast<int>(m_texts.empty() ? m_rows.size() : m_texts.size()); }

int CMultiTable::FindColumn(const std::string& name) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i] == name) return static_cast<int>(i);
    }
    return -1;
}

int CMultiTable::AddRow(const CStringArray& values) { return AddRow(CStringArray(values)); }

int CMultiTable::AddRow(CStringArray&& values) {
    if (values.size() != m_columns.size()) {
        LogWrite("MULTI TABLE ADD FALSE : SrcArr Size Error");
        return -1;
    }
    // Rows kept as text and rows of cells never live side by side: MakeCells turns every text row
    // into cells first, so the new row's index continues m_rows.
    MakeCells();
    CStringArray* slot = TakeSlot();
    *slot = std::move(values);
    m_rows.push_back(slot);
    return static_cast<int>(m_rows.size()) - 1;
}

int CMultiTable::AddRowText(std::string_view text, const std::string& separator) {
    // Text is kept only if no row has cells yet, the separator is one byte and the same as that of
    // the rows already kept, and the length fits the record's header.
    if (m_bKeepText && m_rows.empty() && separator.size() == 1 && (m_texts.empty() || separator[0] == m_textSeparator) &&
        text.size() <= UINT32_MAX) {
        m_textSeparator = separator[0];
        // The usual row has no empty cell and no separator at its end, and is kept as it stands; any
        // other is kept as the text of the cells Split makes of it.
        const size_t pieces = CUtility::CountWholePieces(text, m_textSeparator);
        if (pieces == m_columns.size() && pieces > 0) return KeepText(text);
        if (pieces == 0) {
            const CStringArray cells = CUtility::Split(text, separator);
            if (cells.size() == m_columns.size()) {
                std::string joined;
                for (size_t i = 0; i < cells.size(); ++i) {
                    if (i > 0) joined += m_textSeparator;
                    joined += cells[i].view();
                }
                return KeepText(joined);
            }
        }
        LogWrite("MULTI TABLE ADD FALSE : " + std::string(text));
        return -1;
    }
    // Any other row is stored as cells, after every row kept so far as text has been made into
    // cells.
    MakeCells();
    // Reserving the exact width keeps a loaded row at one cell per column, without spare capacity.
    CStringArray* row = TakeSlot();
    row->reserve(m_columns.size());
    CUtility::Split(text, separator, *row);
    if (row->size() != m_columns.size()) {
        // Swapping with an empty array gives the refused row's memory back before its slot waits
        // for reuse, so a bad line does not grow the storage.
        CStringArray().swap(*row);
        m_freeSlots.push_back(row);
        LogWrite("MULTI TABLE ADD FALSE : " + std::string(text));
        return -1;
    }
    m_rows.push_back(row);
    return static_cast<int>(m_rows.size()) - 1;
}

bool CMultiTable::DeleteRow(int index) {
    if (index < 0 || index >= GetCount()) return false;
    if (!m_texts.empty()) {
        m_texts.erase(m_texts.begin() + index);
        // Records of deleted rows stay in the blocks; the blocks are only released once the last
        // row kept as text is gone.
        if (m_texts.empty()) DropTexts();
        return true;
    }
    CStringArray* row = m_rows[index];
    m_rows.erase(m_rows.begin() + index);
    // Unlike RemoveAllRows, a deleted row's capacity is freed.
    CStringArray().swap(*row);
    m_freeSlots.push_back(row);
    return true;
}

void CMultiTable::RemoveAllRows() {
    DropTexts();
    // The emptied rows wait as free slots, their capacity kept, in table order for the next rows.
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
        (*it)->clear();
        m_freeSlots.push_back(*it);
    }
    m_rows.clear();
}

CStringArray* CMultiTable::GetRow(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    MakeCells();
    return m_rows[index];
}

void CMultiTable::Reserve(size_t rows) {
    // Reserves whichever list the coming rows will land in.
    if (m_bKeepText && m_rows.empty()) {
        m_texts.reserve(rows);
    } else {
        m_rows.reserve(rows);
    }
}

std::string_view CMultiTable::GetText(int row, int column) const {
    if (m_texts.empty()) return CDataTable::GetText(row, column);
    if (row < 0 || row >= GetCount() || column < 0) return {};
    const std::string_view text = TextOf(m_texts[row]);
    size_t start, end;
    // A column past the row's last cell finds no separator and gives an empty view.
    return FindText(text, column, start, end) ? text.substr(start, end - start) : std::string_view();
}

bool CMultiTable::SetText(int row, int column, std::string_view value) {
    if (row < 0 || row >= GetCount() || column < 0 || static_cast<size_t>(column) >= m_columns.size()) return false;
    if (!m_texts.empty() && !value.empty() && value.find(m_textSeparator) == std::string_view::npos) {
        // A value as long as the old one is written over it; otherwise the row's new text goes to the
        // blocks as a new record, and the old one stays there unused.
        const std::string_view text = TextOf(m_texts[row]);
        size_t start, end;
        if (!FindText(text, column, start, end)) return false;
        // Same length: the bytes after the length header are overwritten. For example, "ab" in
        // "x\tab" becomes "cd" and the header is unchanged.
        if (value.size() == end - start) {
            std::memcpy(m_texts[row] + kTextHead + start, value.data(), value.size());
            return true;
        }
        std::string changed;
        changed.reserve(text.size() - (end - start) + value.size());
        changed.append(text.substr(0, start)).append(value).append(text.substr(end));
        // The old record stays in its block, unused, until the blocks are dropped.
        m_texts[row] = StoreText(changed);
        return true;
    }
    // GetRow makes the cells of every row kept as text before this row is changed.
    CStringArray& cells = *GetRow(row);
    if (static_cast<size_t>(column) >= cells.size()) return false;
    cells[column] = value;
    return true;
}

bool CMultiTable::FindText(std::string_view text, int column, size_t& start, size_t& end) const {
    start = 0;
    // For "a\tbb\tc" and column 1: the first separator is at 1, so start is 2; the next is at 4,
    // giving "bb". For column 2, no separator follows, so end is the text's size, 6, giving "c".
    for (int c = 0; c < column; ++c) {
        const size_t at = text.find(m_textSeparator, start);
        if (at == std::string_view::npos) return false;
        start = at + 1;
    }
    end = std::min(text.find(m_textSeparator, start), text.size());
    return true;
}

bool CMultiTable::GetRowText(int index, char separator, std::string_view& text) const {
    // Only a caller asking with the separator the rows were kept with gets the text; otherwise it
    // is FALSE.
    if (m_texts.empty() || separator != m_textSeparator || index < 0 || index >= GetCount()) return false;
    text = TextOf(m_texts[index]);
    return true;
}

bool CMultiTable::SwapRowPointers(int a, int b) {
    if (!m_texts.empty()) {
        // Only the pointers move, in whichever list currently holds the rows.
        std::swap(m_texts[a], m_texts[b]);
    } else {
        std::swap(m_rows[a], m_rows[b]);
    }
    return true;
}

std::string_view CMultiTable::TextOf(const char* record) {
    uint32_t size;
    // Records lie back to back at any byte offset, so the header is copied out rather than read
    // through a uint32_t pointer.
    std::memcpy(&size, record, sizeof size);
    return {record + kTextHead, size};
}

int CMultiTable::KeepText(std::string_view text) {
    m_texts.push_back(StoreText(text));
    return static_cast<int>(m_texts.size()) - 1;
}

char* CMultiTable::StoreText(std::string_view text) {
    const size_t need = kTextHead + text.size();
    if (m_textBlocks.empty() || m_textUsed + need > m_textBlocks.back().size) {
        // Blocks run 64 KiB, 128 KiB, 256 KiB, 512 KiB and 1 MiB; doubling 1 MiB (2097152) exceeds
        // kLastTextBlock / 2 (2097148), so every later block is kLastTextBlock.
        size_t size = m_textBlocks.empty() ? kFirstTextBlock
                      : m_textBlocks.back().size * 2 > kLastTextBlock / 2 ? kLastTextBlock
                                                                          : m_textBlocks.back().size * 2;
        // A record larger than the chosen size gets a block of its own size.
        size = std::max(size, need);
        // Room is made first, so the push_back cannot throw after the memory has been allocated.
        m_textBlocks.reserve(m_textBlocks.size() + 1);
        m_textBlocks.push_back({static_cast<char*>(CBulkMemory::Allocate(size)), size});
        // Whatever is left at the end of the previous block is never used.
        m_textUsed = 0;
    }
    char* record = m_textBlocks.back().bytes + m_textUsed;
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(record, &size, sizeof size);
    if (!text.empty()) std::memcpy(record + kTextHead, text.data(), text.size());
    m_textUsed += need;
    return record;
}

void CMultiTable::MakeCells() {
    if (m_texts.empty()) return;
    // The cells come from the same blocks as those of a file read straight into cells.
    const CCellBulkScope bulk;
    const std::string separator(1, m_textSeparator);
    // Reserving for every text row at once spares m_rows from growing again while the rows are
    // split.
    m_rows.reserve(m_texts.size());
    for (const char* record : m_texts) {
        CStringArray* row = TakeSlot();
        row->reserve(m_columns.size());
        CUtility::Split(TextOf(record), separator, *row);
        m_rows.push_back(row);
    }
    // The blocks are released only after every record has been split.
    DropTexts();
}

void CMultiTable::DropTexts() {
    // Swapping with an empty vector also gives back its capacity, which clear would keep.
    decltype(m_texts)().swap(m_texts);
    // Each block is released with the size it was allocated with.
    for (const STextBlock& block : m_textBlocks) CBulkMemory::Release(block.bytes, block.size);
    m_textBlocks.clear();
    m_textUsed = 0;
}
