// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <span>
#include <vector>

class CRstFile;

// The history rows of a result grouped by the program they name (SW_ID read as a number), every row
// whatever its deletion mark, in table order. Made in one pass; the program of a history row never
// changes while a result is in memory, so the index holds until the result is loaded again. Rows naming
// no program of the result are left out.
class CHistoryByProgram {
public:
    void Build(const CRstFile& rst);
    std::span<const int> Rows(int program) const;
    bool IsBuilt() const { return !m_starts.empty(); }

private:
    std::vector<size_t> m_starts; // rows of program p: m_rows[m_starts[p]] .. m_rows[m_starts[p + 1] - 1]
    std::vector<int> m_rows;
};
