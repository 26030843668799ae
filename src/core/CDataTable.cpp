// SPDX-License-Identifier: Apache-2.0
#include "core/CDataTable.h"

// FindColumn gives a negative index for an unknown name, which GetCellText turns into the
// out-of-bounds text. So an unknown column and a missing cell give different answers.
std::string CDataTable::GetCell(int row, const std::string& columnName) const {
    return std::string(GetCellText(row, FindColumn(columnName)));
}

std::string_view CDataTable::GetCellText(int row, int column) const {
    if (column < 0) return "ERROR : Out Of Bounds Index";
    const CStringArray* values = GetRow(row);
    // A missing row and a column past the row's last cell both give "ERROR : NULL".
    if (values == nullptr || static_cast<size_t>(column) >= values->size()) return "ERROR : NULL";
    return (*values)[static_cast<size_t>(column)].view();
}

std::string_view CDataTable::GetText(int row, int column) const {
    const CStringArray* values = GetRow(row);
    // Unlike GetCellText, every out-of-range case here gives an empty view, so a caller cannot
    // tell it from an empty cell.
    if (values == nullptr || column < 0 || static_cast<size_t>(column) >= values->size()) return {};
    return (*values)[static_cast<size_t>(column)].view();
}

std::string CDataTable::JoinRow(int index) const {
    const CStringArray* values = GetRow(index);
    if (values == nullptr) return {};
    // The reserve starts at the cell count, one more than the tabs needed, then adds every cell's
    // length: cells "ab" and "c" reserve 2+3 = 5 bytes for the 4-byte "ab\tc".
    size_t size = values->size();
    for (const CCell& cell : *values) size += cell.size();
    std::string line;
    line.reserve(size);
    for (size_t i = 0; i < values->size(); ++i) {
        if (i > 0) line += '\t';
        line += (*values)[i];
    }
    return line;
}

bool CDataTable::SwapRows(int a, int b) {
    auto count = static_cast<unsigned>(GetCount());
    // Cast to unsigned, a negative index becomes huge, so one comparison rejects both negative and
    // past-the-end indexes. Swapping a row with itself gives FALSE without calling
    // SwapRowPointers.
    if (static_cast<unsigned>(a) >= count || static_cast<unsigned>(b) >= count || a == b) return false;
    return SwapRowPointers(a, b);
}
