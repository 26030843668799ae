// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

class CDataTable;
class CRstFile;

// Who checked and who confirmed a result, the number of PCs and a memo: the fields of the company
// information panel and how they travel to and from the result's one "#BASEINFO" row. The desktop
// program's panel shows these fields; `veskar result make` and `veskar result company` fill them.
class CCompanyInfo {
public:
    // The four names in the order they are checked.
    enum EField { kNone = -1, kCheckDept, kChecker, kConfirmDept, kConfirmer };

    std::string m_strCheckDept;   // CORP_NAME
    std::string m_strChecker;     // CEO_NAME
    std::string m_strConfirmDept; // IDENTIFIER_POSITION
    std::string m_strConfirmer;   // IDENTIFIER_NAME
    std::string m_strPcCount;     // PC_COUNT
    std::string m_strMemo;        // MEMO, line breaks as "\r\n"

    // Fields from the "#BASEINFO" table; "-" (an absent value) becomes empty, the memo's "<BR>" and
    // "<TAB>" become a line break and a tab. A table without its row empties every field.
    void LoadFrom(const CDataTable& baseInfo);
    // As the result view loads a result: the stored fields, or, for a result never saved (no
    // "#BASEINFO" row), empty names and the number of PCs in the result.
    void LoadFrom(CRstFile& rst);

    // The 21 "#BASEINFO" values joined by tabs, ready for AddRowText: names and PC count flattened to one
    // line, the memo's line breaks and tabs escaped, PEOPLE_COUNT "0", every other column empty.
    std::string BuildBaseInfoLine() const;
    // Stores BuildBaseInfoLine() as the result's "#BASEINFO" row.
    void StoreIn(CRstFile& rst) const;

    // Answers the first of the four names that is empty once trimmed, with its message, in the order
    // checking department, checker, confirming department, confirmer; then the names are left trimmed.
    // kNone when all four are given (the names are then left as typed).
    EField Validate(std::string& message);
    static std::string MissingMessage(EField field);
};
