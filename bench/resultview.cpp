// SPDX-License-Identifier: Apache-2.0
// The result view on a result of 5,000 programs and 1,000,000 installations on 10,000 PCs: the time from
// a loaded result to the filled view (target <= 0.5 s), and the time one edit of an installed count takes
// to apply (target <= 50 ms; it redraws the program's removals over its history and refills its
// installation list). Both are printed beside the time of loading the file in the same run, the floor
// that opening a result can never go below. argv[1] is a scratch folder.
#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CResultView.h"
#include "gui/result/CProgramListModel.h"
#include "gui/result/CQuantityListCtrl.h"
#include "result/CRstFile.h"

namespace {

using namespace bench;

constexpr int kPrograms = 5000;
constexpr int kHistory = 1000000;
constexpr int kPcs = 10000;

void Fill(CRstFile& rst) {
    rst.GetHeaderTable()->AddRowText("1", "\t");
    for (int u = 0; u < kPcs; ++u) {
        rst.GetUserTable()->AddRow(CStringArray{"본사 " + std::to_string(u / 500) + "팀", "PC-" + std::to_string(u),
                                                "사용자" + std::to_string(u), "Intel", "Windows XP Professional",
                                                std::to_string(u % 2), "M-" + std::to_string(u)});
    }
    const int perProgram = kHistory / kPrograms;
    for (int p = 0; p < kPrograms; ++p) {
        rst.GetSwTable()->AddRow(CStringArray{std::to_string(1000 + p), p % 50 == 0 ? "0" : "1", "1", "Maker " + std::to_string(p % 97),
                                              "프로그램 " + std::to_string(p), "1.0", "app" + std::to_string(p) + ".exe",
                                              std::to_string(perProgram), std::to_string(p % 7), "150000",
                                              std::to_string(perProgram), "N"});
        for (int i = 0; i < perProgram; ++i) {
            rst.GetHistoryTable()->AddRow(CStringArray{std::to_string(p), std::to_string((p * 31 + i) % kPcs),
                                                       "app" + std::to_string(p) + ".exe",
                                                       "C:\\Program Files\\App" + std::to_string(p), "N"});
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: bench_resultview SCRATCH\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TheUtility().SetProgramFolder(argv[1]);
    const std::string path = std::string(argv[1]) + "/view.rst";
    {
        CRstFile rst;
        Fill(rst);
        if (!rst.Save(path)) {
            fputs("bench_resultview: could not write the result\n", stderr);
            return 1;
        }
    }

    CVeskar5Doc doc;
    CResultView view(doc);
    view.resize(1000, 640);
    view.show();
    QApplication::processEvents();

    double loadBest = 1e9;
    double showBest = 1e9;
    for (int round = 0; round < 3; ++round) {
        doc.ReleaseRst();
        auto start = Clock::now();
        if (!doc.GetRst()->Load(path)) return 1;
        loadBest = std::min(loadBest, Seconds(start));
        start = Clock::now();
        view.ShowResult();
        QApplication::processEvents(); // the first paint of the filled lists
        showBest = std::min(showBest, Seconds(start));
    }

    // Installed counts of a program found 200 times, lowered and raised again: each draws its removals.
    view.OnToggleInstall();
    CQuantityListCtrl& list = *view.ProgramList();
    const int row = 1234;
    view.ShowInstallInfo(view.ProgramModel()->ProgramOf(row));
    double editWorst = 0;
    double editSum = 0;
    const int edits = 20;
    for (int i = 0; i < edits; ++i) {
        list.StartEdit(row, CProgramListModel::kInstalled, QString::number(i % 2 == 0 ? 150 : 200));
        const auto start = Clock::now();
        list.OnEditorKey(Qt::Key_Return);
        QApplication::processEvents();
        const double seconds = Seconds(start);
        editWorst = std::max(editWorst, seconds);
        editSum += seconds;
    }

    printf("result view, %d programs, %d installations on %d PCs\n", kPrograms, kHistory, kPcs);
    printf("  loading the file        %8.1f ms (the floor)\n", loadBest * 1000);
    printf("  filling the view        %8.1f ms  %5.2fx the load   target <= 500 ms: %s\n", showBest * 1000,
           showBest / loadBest, showBest <= 0.5 ? "met" : "NOT met");
    printf("  one installed-count edit %7.1f ms mean, %.1f ms worst (%d edits)   target <= 50 ms: %s\n",
           editSum / edits * 1000, editWorst * 1000, edits, editWorst <= 0.05 ? "met" : "NOT met");
    return 0;
}
