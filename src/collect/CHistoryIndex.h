#pragma once
#include <string>
#include <unordered_map>
#include <vector>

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
    bool StillMatches(const CMultiTable& history, const std::vector<int>& rows, const std::string& key) const;
    std::string KeyOf(const std::string& status, const std::string& listId) const;

    int m_statusColumn;
    int m_listIdColumn;
    std::unordered_map<std::string, std::vector<int>> m_rows;
    int m_indexedRows = 0;
    const std::vector<int> m_none;
};
