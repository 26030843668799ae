// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/CDataTable.h"

class CMultiTable;

// The rows of a TLS history that share a STATUS and a LIST_ID, in history order. Making a result asks
// for the history of every program; answering each question by reading the whole history would grow
// with programs × PCs.
//
// Built on the first question; rows appended later are added at the next question, a history that
// shrank or whose rows no longer hold what was indexed is indexed again. Whoever rewrites LIST_IDs
// calls Invalidate.
class CHistoryIndex {
public:
    // STATUS and LIST_ID are the columns of the two texts compared.
    CHistoryIndex(int statusColumn, int listIdColumn);

    // The matching history rows in ascending order (empty when none).
    const std::vector<int>& Find(const CMultiTable& history, const std::string& status,
                                 const std::string& listId);
    void Invalidate();

private:
    void Sync(const CMultiTable& history);
    bool StillMatches(const CMultiTable& history, const std::vector<int>& rows, std::string_view status,
                      std::string_view listId) const;

    // Keys are "STATUS\tLIST_ID"; looked up by a view of a reused buffer, so that indexing a row
    // makes no string of its own.
    struct SHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    void KeyOf(std::string_view status, std::string_view listId);
    static bool HasColumns(std::string_view status, std::string_view listId);

    int m_statusColumn;
    int m_listIdColumn;
    std::unordered_map<std::string, std::vector<int>, SHash, std::equal_to<>> m_rows;
    std::string m_key;
    int m_indexedRows = 0;
    const std::vector<int> m_none;
};
