// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/CDataTable.h"

class CRstFile;
class CTlsFile;

// A row of the collection's program list as the list shows it: its sequence number and its kind
// ("0" package, "1" checklist product, "2" registry program, "3" program added by hand). The two
// together lead back to the collection row, whichever way the list is sorted.
struct SProgramRow {
    int seq = 0;
    std::string kind;
};

// Makes a result from chosen rows of a collection: one result program per row, with the history of
// where it was found, and every PC of the collection. Operating-system rows start with the number of
// brand PCs (PC_KINDS "0") among their installations as owned licences, since those PCs come with one.
class CResultMaker {
public:
    static constexpr const char* kNothingChosen = "선택된 항목이 없습니다.";

    // The program list of a collection as it is filled: "#PACKAGE", "#SWLIST", "#KEYLIST", "#ADDLIST",
    // each in row order, numbered from 1.
    static std::vector<SProgramRow> ListRows(const CTlsFile& tls);
    // The row the list shows with this sequence number; FALSE when there is none.
    static bool RowOfSequence(const CTlsFile& tls, int seq, SProgramRow& row);

    // Fills an empty result from the chosen rows, in the order given; a row that leads to no collection
    // row is skipped. The result is then loaded and not saved. progress, when given, is told the number
    // of rows done after each row. Answers the number of programs made.
    //
    // texts says how the history goes over: its texts copied, or moved out of the collection, whose
    // history rows taken are then left empty (for a caller that drops the collection afterwards and
    // chooses every row at most once). A collection whose history was left in its lines
    // (CTlsFile::LoadLeavingHistory) hands the lines to the result instead (CRstFile::TakeHistoryLines).
    enum class EHistoryTexts { kCopy, kMove };
    static int Make(CTlsFile& tls, const std::vector<SProgramRow>& chosen, CRstFile& rst,
                    const std::function<void(int)>& progress = {}, EHistoryTexts texts = EHistoryTexts::kCopy);

private:
    // An operating-system row (by its result cells), whose owned count starts as its brand PCs.
    static bool StartsWithBrandPcs(const CStringArray& row);
    static bool IsBrandPc(const CTlsFile& tls, int pc);
};
