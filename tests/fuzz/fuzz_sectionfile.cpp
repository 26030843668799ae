// SPDX-License-Identifier: Apache-2.0
// The section-file reader through the IPT, TLS and RST loaders, and the merge of an IPT into a
// collection. A file that loads must save, and what was saved must load again with the same rows; a
// result's report pages must not depend on how much of its history was read.
#include "FuzzSupport.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "refdata/CPackageFile.h"
#include "report/CReportPages.h"
#include "result/CResultMaker.h"
#include "result/CRstFile.h"
#include "scan/CIptFile.h"

namespace {

int RowCount(CDataFile& file) {
    int rows = 0;
    for (const auto& table : file.GetTables()) rows += table->GetCount();
    return rows;
}

template <typename T> void SavesAndLoadsAgain(T& loaded, const std::string& path) {
    const int rows = RowCount(loaded);
    fuzz::Check(loaded.Save(path), "a loaded file saves");
    T again;
    fuzz::Check(again.Load(path), "a saved file loads");
    fuzz::Check(RowCount(again) <= rows, "saving adds no rows");
}

// Saves both files: when both save, they must be the same bytes.
void SaveTheSame(CDataFile& a, CDataFile& b, const char* what) {
    const std::string first = fuzz::Folder() + "/first.dat", second = fuzz::Folder() + "/second.dat";
    if (!a.Save(first) || !b.Save(second)) return;
    std::string x, y, error;
    fuzz::Check(CUtility::ReadFileBytes(first, x, error, true) && CUtility::ReadFileBytes(second, y, error, true) && x == y,
                what);
}

CPackageFile& Package() {
    static CPackageFile* package = [] {
        auto* p = new CPackageFile;
        p->GetPackages()->AddRowText("900\tMaker\tSuite\t12;57;", "\t");
        p->GetSubs()->AddRowText("900\tPro\t500\t12;57;", "\t");
        return p;
    }();
    return *package;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput("in.dat", data, size);
    const std::string out = fuzz::Folder() + "/out.dat";
    {
        CIptFile ipt;
        ipt.Load(path);
    }
    {
        CTlsFile tls;
        if (tls.Load(path)) {
            // The history is kept as its lines; made into cells, it saves the same bytes.
            CTlsFile cells;
            fuzz::Check(cells.Load(path), "a collection loads twice");
            cells.GetHistoryTable()->GetRow(0);
            SaveTheSame(tls, cells, "a history kept as lines saves what its cells save");
            SavesAndLoadsAgain(tls, out);
        }
    }
    {
        // A result made from a collection whose history stayed in its lines is the one a full read makes.
        CTlsFile full, lines;
        if (full.Load(path)) {
            fuzz::Check(lines.LoadLeavingHistory(path), "a collection that loads loads leaving its history");
            CRstFile fromFull, fromLines;
            CResultMaker::Make(full, CResultMaker::ListRows(full), fromFull, {}, CResultMaker::EHistoryTexts::kMove);
            CResultMaker::Make(lines, CResultMaker::ListRows(lines), fromLines, {}, CResultMaker::EHistoryTexts::kMove);
            SaveTheSame(fromFull, fromLines, "both results are the same file");
        }
    }
    {
        CRstFile rst;
        if (rst.Load(path)) {
            // The reports read of the history only its numbers: loaded that way, every page is the same.
            CRstFile light;
            fuzz::Check(light.LoadForReports(path), "a result that loads loads for its reports");
            const CReportPages full(rst), fromNumbers(light);
            fuzz::Check(fromNumbers.UsageByPc() == full.UsageByPc() && fromNumbers.UsageBySw() == full.UsageBySw() &&
                            fromNumbers.ResultSheet(true) == full.ResultSheet(true),
                        "the pages of a result loaded for its reports are those of a full load");
            // An edit reads the history only as far as it must: with a program deleted (so the rest are
            // renumbered), saving gives the file a full load gives.
            CRstFile kept;
            fuzz::Check(kept.LoadLeavingHistory(path), "a result that loads loads leaving its history");
            // So does one whose history, kept as its lines, was made into cells.
            CRstFile cells;
            fuzz::Check(cells.Load(path), "a result loads twice");
            cells.GetHistoryTable()->GetRow(0);
            for (CRstFile* file : {&rst, &kept, &cells}) file->DeletePrograms({0});
            SaveTheSame(rst, kept, "an edit saves what a full load saves");
            SaveTheSame(rst, cells, "a history kept as lines saves what its cells save");
            // Saving drops deleted rows and regroups the history, so the count may only shrink.
            SavesAndLoadsAgain(rst, out);
        }
    }
    {
        CTlsFile tls;
        tls.SetPackageFile(&Package());
        tls.GetHeaderTable()->AddRowText("1", "\t");
        if (tls.AddIPT(path) == 1) {
            tls.AddIPT(path);
            tls.OrderByVendor();
            fuzz::Check(tls.Save(out), "a collection saves");
            CTlsFile again;
            fuzz::Check(again.Load(out), "a saved collection loads");
        }
    }
    return 0;
}
