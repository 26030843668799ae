// SPDX-License-Identifier: Apache-2.0
#include "result/CHistoryByProgram.h"

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "result/CRstFile.h"

// The first pass counts each program's rows into m_starts[p + 1], and the prefix sum turns those
// counts into start positions. Example: rows owned by programs 1, 0, 1 out of two programs give
// counts {0, 1, 2} and starts {0, 1, 3}.
void CHistoryByProgram::Build(const CRstFile& rst) {
    // Two passes, counting then placing, keep the index in two flat arrays.
    const CMultiTable& history = *rst.GetHistoryTable();
    const size_t programs = static_cast<size_t>(rst.GetSwTable()->GetCount());
    // owner keeps each row's parsed SW_ID, so the second pass does not read the text again.
    std::vector<int> owner(static_cast<size_t>(history.GetCount()));
    m_starts.assign(programs + 1, 0);
    for (int h = 0; h < history.GetCount(); ++h) {
        const int program = CUtility::ToInt(history.GetText(h, CRstFile::kHistSwId));
        owner[static_cast<size_t>(h)] = program;
        if (program >= 0 && static_cast<size_t>(program) < programs) {
            ++m_starts[static_cast<size_t>(program) + 1];
        }
    }
    for (size_t p = 0; p < programs; ++p) {
        m_starts[p + 1] += m_starts[p];
    }
    m_rows.assign(m_starts[programs], 0);
    std::vector<size_t> next(m_starts.begin(), m_starts.end() - 1);
    // Rows are placed in table order, so each program's rows come out ascending. next[p] is the
    // slot for program p's next row.
    for (int h = 0; h < history.GetCount(); ++h) {
        const int program = owner[static_cast<size_t>(h)];
        if (program >= 0 && static_cast<size_t>(program) < programs) {
            m_rows[next[static_cast<size_t>(program)]++] = h;
        }
    }
}

std::span<const int> CHistoryByProgram::Rows(int program) const {
    // A negative or out-of-range program, or an index not built yet (m_starts empty), gives an
    // empty span.
    if (program < 0 || static_cast<size_t>(program) + 1 >= m_starts.size()) {
        return {};
    }
    const size_t from = m_starts[static_cast<size_t>(program)];
    return {m_rows.data() + from, m_starts[static_cast<size_t>(program) + 1] - from};
}
