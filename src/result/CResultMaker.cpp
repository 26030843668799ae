// SPDX-License-Identifier: Apache-2.0
#include "result/CResultMaker.h"

#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "result/CRstFile.h"

namespace {

// The number of rows of the lists before each kind's rows in the program list.
struct SKindOffsets {
    int package = 0, swList = 0, keyList = 0, addList = 0;

    explicit SKindOffsets(const CTlsFile& tls)
        : package(tls.GetPackageTable()->GetCount()), swList(tls.GetSwTable()->GetCount()),
          keyList(tls.GetKeyTable()->GetCount()), addList(tls.GetAddTable()->GetCount()) {}

    // The collection row behind a sequence number and kind, -1 when the kind is none of the four.
    int RowIndex(int seq, const std::string& kind) const {
        if (kind == "0") return seq - 1;
        if (kind == "1") return seq - 1 - package;
        if (kind == "2") return seq - 1 - package - swList;
        if (kind == "3") return seq - 1 - package - swList - keyList;
        return -1;
    }
};

CMultiTable* ListOfKind(const CTlsFile& tls, const std::string& kind) {
    if (kind == "0") return tls.GetPackageTable();
    if (kind == "1") return tls.GetSwTable();
    if (kind == "2") return tls.GetKeyTable();
    if (kind == "3") return tls.GetAddTable();
    return nullptr;
}

// The result's "#SWLIST" row for collection row r of the kind's list (all but the preset count).
CStringArray ProgramRow(const CStringArray& src, const std::string& kind) {
    if (kind == "0") {
        return {src[kPkgDbId], kind, "1", src[kPkgCompany], src[kPkgProduct], "-", "-",
                src[kPkgCount], "0", src[kPkgPrice], src[kPkgCount], "N"};
    }
    if (kind == "1") {
        return {src[kSwDbId], kind, src[kSwGubun], src[kSwDispCompany], src[kSwDispProduct], src[kSwVersion],
                src[kSwOriginalFile], src[kSwCount], "0", src[kSwPrice], src[kSwCount], "N"};
    }
    return {"0", kind, "1", src[kNamedCompany], src[kNamedProduct], src[kNamedVersion],
            src[kNamedOriginalFile], src[kNamedCount], "0", "0", src[kNamedCount], "N"};
}

} // namespace

std::vector<SProgramRow> CResultMaker::ListRows(const CTlsFile& tls) {
    std::vector<SProgramRow> rows;
    int seq = 0;
    for (const char* kind : {"0", "1", "2", "3"}) {
        int count = ListOfKind(tls, kind)->GetCount();
        for (int r = 0; r < count; ++r) rows.push_back({++seq, kind});
    }
    return rows;
}

bool CResultMaker::RowOfSequence(const CTlsFile& tls, int seq, SProgramRow& row) {
    if (seq < 1) return false;
    int first = 1;
    for (const char* kind : {"0", "1", "2", "3"}) {
        int count = ListOfKind(tls, kind)->GetCount();
        if (seq < first + count) {
            row = {seq, kind};
            return true;
        }
        first += count;
    }
    return false;
}

bool CResultMaker::StartsWithBrandPcs(const CStringArray& row) {
    if (row[CRstFile::kSwDbId] != "0") return false;
    const std::string label =
        CUtility::GetCategoryLabel(row[CRstFile::kSwGubun], row[CRstFile::kSwDbId], row[CRstFile::kSwOriginalFile]);
    return label == "OS" || label == "MAC(OS)";
}

bool CResultMaker::IsBrandPc(const CTlsFile& tls, int pc) { return tls.GetUserTable()->GetCell(pc, "PC_KINDS") == "0"; }

int CResultMaker::Make(CTlsFile& tls, const std::vector<SProgramRow>& chosen, CRstFile& rst,
                       const std::function<void(int)>& progress, EHistoryTexts texts) {
    CMultiTable* users = tls.GetUserTable();
    for (int u = 0; u < users->GetCount(); ++u) rst.GetUserTable()->AddRow(*users->GetRow(u));

    // The history rows are built straight from the collection's cells: one copy of each text, the long
    // folder texts cut from shared blocks, as a loaded file's are.
    const CCellBulkScope bulk;
    CMultiTable& tlsHistory = *tls.GetHistoryTable();
    const bool move = texts == EHistoryTexts::kMove;
    CMultiTable& history = *rst.GetHistoryTable();
    SKindOffsets offsets(tls);
    const std::shared_ptr<const CTlsHistoryLines> lines = tls.HistoryLines();
    static const std::vector<int> kNoRows;
    // For a history left in lines: the list row behind each result program.
    std::vector<int> listRows;
    int made = 0, done = 0;
    for (const SProgramRow& item : chosen) {
        int r = offsets.RowIndex(item.seq, item.kind);
        CMultiTable* list = ListOfKind(tls, item.kind);
        // A row of the list always leads to a collection row; anything else is not made into a program.
        if (list != nullptr && r >= 0 && r < list->GetCount()) {
            // The list numbers its rows from 1 across its four parts.
            const int listIndex = item.seq - 1;
            const std::vector<int>& found = lines ? kNoRows : tls.HistoryRows(item.kind, CUtility::IntToText(r));
            CStringArray row = ProgramRow(*list->GetRow(r), item.kind);
            if (item.kind == "1") {
                int preset = 0;
                if (StartsWithBrandPcs(row) && lines) {
                    for (const auto& h : lines->RowsOf(listIndex)) preset += IsBrandPc(tls, lines->Row(h).pc);
                } else if (StartsWithBrandPcs(row)) {
                    for (int h : found) preset += IsBrandPc(tls, CUtility::ToInt(tlsHistory.GetText(h, kHistUserInfoId)));
                }
                row[CRstFile::kSwRightCnt] = CUtility::IntToText(preset);
            }
            int swId = rst.GetSwTable()->AddRow(std::move(row));
            if (swId >= 0 && lines) {
                listRows.resize(static_cast<size_t>(swId) + 1, -1);
                listRows[static_cast<size_t>(swId)] = listIndex;
                ++made;
            } else if (swId >= 0) {
                const CCell id(CUtility::IntToText(swId));
                for (int h : found) {
                    const CCell user(CUtility::IntToText(CUtility::ToInt(tlsHistory.GetText(h, kHistUserInfoId))));
                    CStringArray to;
                    if (tlsHistory.HasRowsAsText()) {
                        // A row kept as text gives its two texts over as new cells.
                        to = CStringArray(CRstFile::kHistColumnCount);
                        to[CRstFile::kHistExeFile] = tlsHistory.GetText(h, kHistExeFile);
                        to[CRstFile::kHistPath] = tlsHistory.GetText(h, kHistPath);
                    } else {
                        CStringArray& from = *tlsHistory.GetRow(h);
                        // The collection done with, its row becomes the result's, cells and room alike (the
                        // widths are the same): the two histories are never held whole at once and no row
                        // is made anew. Moving leaves the collection's row empty.
                        const bool reuse = move && from.size() == CRstFile::kHistColumnCount;
                        to = reuse ? std::move(from) : CStringArray(CRstFile::kHistColumnCount);
                        if (reuse) {
                            to[CRstFile::kHistExeFile] = std::move(to[kHistExeFile]);
                            to[CRstFile::kHistPath] = std::move(to[kHistPath]);
                        } else {
                            to[CRstFile::kHistExeFile] = from[kHistExeFile];
                            to[CRstFile::kHistPath] = from[kHistPath];
                            if (move) CStringArray().swap(from);
                        }
                    }
                    to[CRstFile::kHistSwId] = id;
                    to[CRstFile::kHistUserId] = user;
                    to[CRstFile::kHistDelete] = "N";
                    history.AddRow(std::move(to));
                }
                ++made;
            }
        }
        if (progress) progress(++done);
    }
    // A history left in the collection's lines goes over as those lines, for the save to write.
    if (lines) rst.TakeHistoryLines(lines, std::move(listRows));
    rst.SetLoaded(true);
    rst.SetSaved(false);
    return made;
}
