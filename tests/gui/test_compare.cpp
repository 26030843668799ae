// SPDX-License-Identifier: Apache-2.0
// 파일 → "결과 비교...": two results chosen and their comparison in the print dialog; and the export
// dialog's "설치 내역 (*.xlsx)" on the result view.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QPrinter>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/CWorkFolders.h"
#include "core/CDataTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CCompareCommand.h"
#include "gui/CFileCommands.h"
#include "gui/CReportPrintDlg.h"

namespace {

// QString::fromStdString reads the bytes as UTF-8, so the Korean texts and paths of the results
// come through unchanged.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A saved result of PCs and one editor found once on each, with the given licences.
std::string SaveResult(const std::string& path, const std::vector<const char*>& pcs, const char* genuine) {
    // The result is built table by table: one header row, one user-info row per PC, a single
    // program row, and one history row per PC whose second field is that PC's index, 0 for the
    // first.
    CRstFile rst;
    rst.FindTable(CRstFile::kHeader)->AddRowText("1", "\t");
    for (const char* pc : pcs)
        rst.FindTable(CRstFile::kUserInfo)->AddRow({"총무팀", pc, "홍길동", "-", "-", "-", "-"});
    // The installed count is the number of PCs, for example "2" for {"PC-1", "PC-2"}; it fills two
    // fields of the program row, while the genuine count comes from the caller.
    const std::string installed = std::to_string(pcs.size());
    rst.FindTable(CRstFile::kSwList)
        ->AddRow({"301", "1", "1", "Maker & Co", "Editor <Pro>", "1.0", "ed.exe", installed, genuine, "1000",
                  installed, "N"});
    for (size_t u = 0; u < pcs.size(); ++u)
        rst.FindTable(CRstFile::kHistory)->AddRow({"0", std::to_string(u), "ed.exe", "C:\\Ed", "N"});
    // An empty path tells the caller the save failed; the tests hand the path on to the file
    // dialog as it is.
    return rst.Save(path) ? path : std::string();
}

// Runs a command of the frame; a modal dialog that opens is looked at and closed at once.
struct SDialogSeen {
    QString dialogClass;
    QStringList items;
    QString text;
};

// The timer polls every 20 ms from inside the modal loop the command opens; the print dialog's
// report names, text and picture are taken before reject, and a command that opens no dialog
// leaves dialogClass empty. The timer is local, so polling ends when the function returns.
SDialogSeen RunCommand(CMainFrame& frame, int command) {
    SDialogSeen seen;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            seen.dialogClass = dialog->metaObject()->className();
            if (auto* print = qobject_cast<CReportPrintDlg*>(dialog)) {
                for (int i = 0; i < print->Reports()->count(); ++i)
                    seen.items << print->Reports()->itemText(i);
                seen.text = print->Browser()->toPlainText();
                SaveShot(*print, "compare-dialog.png");
            }
            dialog->reject();
        }
    });
    closer.start();
    frame.OnCommand(command);
    return seen;
}

}  // namespace

class TestCompare : public QObject {
    Q_OBJECT
private slots:
    void comparisonOfTwoResultsOpensInThePrintDialog();
    void cancelOrADamagedFileOpensNothing();
    void installationsAreExportedFromTheSavedResult();
};

void TestCompare::comparisonOfTwoResultsOpensInThePrintDialog() {
    SRunningApp running;
    QVERIFY(running.started);
    QAction* item = running.Frame().FindAction(CMainFrame::kFileCompare);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("결과 비교(&D)..."));
    // PC-1 is in both results, PC-2 only in the older one, and PC-3 and PC-4 only in the newer
    // one; those three are the names the comparison text must show.
    const std::string older = SaveResult(running.home / "2023.rst", {"PC-1", "PC-2"}, "0");
    const std::string newer = SaveResult(running.home / "2024.rst", {"PC-1", "PC-3", "PC-4"}, "3");
    // The two names answer the command's two file dialogs in order, so LastRequest below is the
    // second request, the one for the newer result with its own caption.
    CFileDialog::SetNextFileName(Q(older));
    CFileDialog::SetNextFileName(Q(newer));
    const SDialogSeen seen = RunCommand(running.Frame(), CMainFrame::kFileCompare);
    QCOMPARE(seen.dialogClass, QStringLiteral("CReportPrintDlg"));
    QCOMPARE(seen.items, QStringList{QStringLiteral("결과 비교")});
    QCOMPARE(CFileDialog::LastRequest().caption, QString::fromUtf8(CCompareCommand::kNewCaption));
    QCOMPARE(CFileDialog::LastRequest().folder, Q(CWorkFolders::Rst()));
    for (const char* expected :
         {"결과 비교", "2023.rst", "2024.rst", "Editor <Pro>", "PC-3", "PC-4", "PC-2"}) {
        QVERIFY2(seen.text.contains(QString::fromUtf8(expected)), expected);
    }
    // Besides opening the dialog, the comparison leaves an HTML copy in the result folder.
    QVERIFY(QFileInfo::exists(Q(CWorkFolders::Rst() + "/결과 비교.html")));
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
    // The frame must not stay busy once the dialog has closed, or later commands would be held up.
    QVERIFY(!running.Frame().IsBusy());
}

void TestCompare::cancelOrADamagedFileOpensNothing() {
    SRunningApp running;
    const std::string good = SaveResult(running.home / "a.rst", {"PC-1"}, "0");
    CFileDialog::SetNextFileName(Q(good));
    // The second choice is cancelled: no dialog opens and no message is shown, since cancelling is
    // not an error.
    CFileDialog::SetNextFileName(QString());
    QCOMPARE(RunCommand(running.Frame(), CMainFrame::kFileCompare).dialogClass, QString());
    QCOMPARE(CMessageBox::TakeShown(), QStringList());

    // The text is not a result, so loading fails and exactly one message names the file together
    // with the not-loaded text.
    const std::string damaged = running.home.Write("bad.rst", "not a result\r\r\n");
    CFileDialog::SetNextFileName(Q(good));
    CFileDialog::SetNextFileName(Q(damaged));
    QCOMPARE(RunCommand(running.Frame(), CMainFrame::kFileCompare).dialogClass, QString());
    const QStringList shown = CMessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].contains(QStringLiteral("bad.rst")));
    QVERIFY(shown[0].contains(Q(CUtility::LoadText(CUtility::kIdsFileNotLoaded))));
}

void TestCompare::installationsAreExportedFromTheSavedResult() {
    SRunningApp running;
    const std::string path = SaveResult(running.home / "r.rst", {"PC-1", "PC-2"}, "1");
    QVERIFY(running.app->GetFileCommands()->OpenFile(Q(path)));
    const std::string xlsx = running.home / "rows.xlsx";
    CFileDialog::SetNextFileName(Q(xlsx));
    CFileDialog::SetNextFilter(QStringLiteral("설치 내역 (*.xlsx)"));
    running.Frame().OnCommand(CMainFrame::kFileExport);
    QVERIFY(CFileDialog::LastRequest().filter.contains(QStringLiteral("설치 내역 (*.xlsx)")));
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
    // An .xlsx file is a zip archive, whose first two bytes are "PK".
    QCOMPARE(ReadFileBytes(xlsx).substr(0, 2), std::string("PK"));

    // A result edited since its save is not what the file holds: it is saved first.
    running.Frame().GetDocument().GetRst()->SetSaved(false);
    CFileDialog::SetNextFileName(Q(running.home / "again.xlsx"));
    CFileDialog::SetNextFilter(QStringLiteral("설치 내역 (*.xlsx)"));
    running.Frame().OnCommand(CMainFrame::kFileExport);
    const QStringList shown = CMessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].contains(QString::fromUtf8(CFileCommands::kSaveFirst)));
    // With an unsaved result, the command only shows the save-first message, and no workbook is
    // written.
    QVERIFY(!FileExists(running.home / "again.xlsx"));
}

QTEST_MAIN(TestCompare)
#include "test_compare.moc"
