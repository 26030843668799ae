// SPDX-License-Identifier: Apache-2.0
// The print command's questions and the print dialog: which page it opens on, each selection writing
// its page anew, and a page that cannot be written keeping the one on display.
#include <QComboBox>
#include <QFileInfo>
#include <QPrinter>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "GuiTestSupport.h"
#include "app/CWorkFolders.h"
#include "core/CDataTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CPrintCommand.h"
#include "gui/CReportPrintDlg.h"
#include "gui/CResultView.h"

namespace {

// A saved result of one PC and two programs.
std::string SaveResult(const std::string& path) {
    // SaveResult builds the result in memory: one header row, one user-info row, two program rows
    // and two history rows. It then saves it to path and returns that path, or an empty string
    // when Save fails. Callers either check the string with QVERIFY(!path.empty()) or pass it
    // straight to Load, as SOpenDialog does.
    CRstFile rst;
    rst.FindTable(CRstFile::kHeader)->AddRowText("1", "\t");
    rst.FindTable(CRstFile::kUserInfo)->AddRow({"총무팀", "PC-1", "홍길동", "-", "-", "-", "-"});
    rst.FindTable(CRstFile::kSwList)
        ->AddRow({"301", "1", "1", "Maker & Co", "Editor <Pro>", "1.0", "ed.exe", "2", "1", "1000", "2", "N"});
    rst.FindTable(CRstFile::kSwList)
        ->AddRow({"302", "1", "1", "한빛소프트", "한빛 워드", "1.0", "hw.exe", "1", "0", "500", "1", "N"});
    rst.FindTable(CRstFile::kHistory)->AddRow({"0", "0", "ed.exe", "C:\\Ed", "N"});
    rst.FindTable(CRstFile::kHistory)->AddRow({"1", "0", "hw.exe", "C:\\Hw", "N"});
    if (!rst.Save(path)) return {};
    return path;
}

// Runs the print command; a modal dialog that opens is noted and closed at once, so a path that
// wrongly reaches the print dialog fails the test instead of hanging it.
struct SPrintRun {
    // Every message box text shown while the command ran, taken from CMessageBox::TakeShown.
    QStringList messages;
    // The class name of the modal dialog the timer found. It stays empty when no modal dialog
    // opened, which the tests compare against QString().
    QString dialogClass;
    // Stays -1 unless the modal dialog was a CReportPrintDlg.
    int dialogItem = -1;
    QString dialogText;
};

SPrintRun RunPrint(CMainFrame& frame) {
    SPrintRun run;
    // OnCommand runs any modal dialog in a nested event loop, so this local timer still fires
    // every 20 ms while that dialog is open and rejects it. Without the timer, a test that reached
    // the dialog would block forever. The timer is stopped and destroyed when RunPrint returns.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            run.dialogClass = dialog->metaObject()->className();
            // The selected page and the browser text are read before reject(), so they record what
            // the dialog showed when it opened.
            if (auto* print = qobject_cast<CReportPrintDlg*>(dialog)) {
                run.dialogItem = print->Reports()->currentIndex();
                run.dialogText = print->Browser()->toPlainText();
            }
            dialog->reject();
        }
    });
    closer.start();
    // Drains messages left over from earlier steps, so run.messages holds only those shown by this
    // command.
    CMessageBox::TakeShown();
    frame.OnCommand(CMainFrame::kFilePrint);
    run.messages = CMessageBox::TakeShown();
    return run;
}

// Turns the UTF-8 message constants, such as CPrintCommand::kAskLoad, into QString for QCOMPARE.
QString Q(const char* text) { return QString::fromUtf8(text); }

// The print dialog opened on a saved result in a fresh home.
struct SOpenDialog {
    TempDir home{true};
    CRstFile rst;
    // dialog is declared after rst and printer and is built on both. Members are destroyed in
    // reverse order, so the dialog goes first, while rst and printer still exist.
    QPrinter printer;
    std::unique_ptr<CReportPrintDlg> dialog;

    // If saving or loading fails, dialog stays null. Each test checks QVERIFY(open.dialog) before
    // dereferencing it.
    SOpenDialog() {
        ScriptAllSeams();
        if (rst.Load(SaveResult(home / "r.rst"))) dialog = std::make_unique<CReportPrintDlg>(rst, printer);
    }
};

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void noResultAskToLoadAndStopsOnNoOrCancel();
    void damagedResultIsReportedAndReleased();
    void loadedResultOpensTheDialogOnThePlainSheet();
    void unsavedResultAsksToSaveAndStopsOnNo();
    void eachSelectionRewritesItsPage();
    void pageThatCannotBeWrittenKeepsThePreviousOne();
    void shownPagePrintsToAPrinterFile();
};

void TestPrint::noResultAskToLoadAndStopsOnNoOrCancel() {
    SRunningApp running;
    QVERIFY(running.started);
    CMainFrame& frame = running.Frame();

    // The next question box is answered No without being shown. Here that box is the ask-load
    // question, and no dialog follows it.
    CMessageBox::SetNextAnswer(QMessageBox::No);
    SPrintRun run = RunPrint(frame);
    QCOMPARE(run.messages, QStringList{Q(CPrintCommand::kAskLoad)});
    QCOMPARE(run.dialogClass, QString());

    // Yes, then the file dialog is cancelled: it was offered in the result folder, for RST files only.
    CMessageBox::SetNextAnswer(QMessageBox::Yes);
    // An empty name makes the file dialog return as if cancelled. The request it received is still
    // recorded in LastRequest and checked below.
    CFileDialog::SetNextFileName(QString());
    run = RunPrint(frame);
    QCOMPARE(run.dialogClass, QString());
    QCOMPARE(CFileDialog::LastRequest().kind, QStringLiteral("open"));
    QCOMPARE(CFileDialog::LastRequest().folder, QString::fromStdString(CWorkFolders::Rst()));
    QVERIFY(CFileDialog::LastRequest().filter.contains("*.rst"));
    QVERIFY(QFileInfo(QString::fromStdString(CWorkFolders::Rst())).isDir());
}

void TestPrint::damagedResultIsReportedAndReleased() {
    SRunningApp running;
    // The contents are not a result, so loading fails. After the Yes answer the command shows
    // kIdsFileNotLoaded and leaves the document's result unloaded.
    const std::string damaged = running.home.Write("bad.rst", "not a result\r\r\n");
    CMessageBox::SetNextAnswer(QMessageBox::Yes);
    CFileDialog::SetNextFileName(QString::fromStdString(damaged));
    SPrintRun run = RunPrint(running.Frame());
    QCOMPARE(run.messages, (QStringList{Q(CPrintCommand::kAskLoad),
                                        QString::fromStdString(CUtility::LoadText(CUtility::kIdsFileNotLoaded))}));
    QCOMPARE(run.dialogClass, QString());
    QVERIFY(!running.Frame().GetDocument().GetRst()->IsLoaded());
    QVERIFY(qobject_cast<CResultView*>(running.Frame().GetActiveView()));
}

void TestPrint::loadedResultOpensTheDialogOnThePlainSheet() {
    SRunningApp running;
    const std::string path = SaveResult(running.home / "r1.rst");
    QVERIFY(!path.empty());
    CMessageBox::SetNextAnswer(QMessageBox::Yes);
    CFileDialog::SetNextFileName(QString::fromStdString(path));
    SPrintRun run = RunPrint(running.Frame());
    QCOMPARE(run.messages, QStringList{Q(CPrintCommand::kAskLoad)});
    QCOMPARE(run.dialogClass, QStringLiteral("CReportPrintDlg"));
    // Index 0 is the plain sheet, "SW 점검결과 확인표" without consumer prices.
    QCOMPARE(run.dialogItem, 0);
    QVERIFY(run.dialogText.contains(QStringLiteral("SW 점검결과 확인표")));
    QVERIFY(run.dialogText.contains(QStringLiteral("Editor <Pro>")));
    QCOMPARE(running.Frame().windowTitle(), QStringLiteral("r1.rst - Veskar4"));
    QVERIFY(qobject_cast<CResultView*>(running.Frame().GetActiveView()));

    // Loaded and saved: straight to the dialog, no question.
    run = RunPrint(running.Frame());
    QCOMPARE(run.messages, QStringList());
    QCOMPARE(run.dialogClass, QStringLiteral("CReportPrintDlg"));
}

void TestPrint::unsavedResultAsksToSaveAndStopsOnNo() {
    SRunningApp running;
    const std::string path = SaveResult(running.home / "r1.rst");
    CRstFile* rst = running.Frame().GetDocument().GetRst();
    QVERIFY(rst->Load(path));
    // Marking the loaded result unsaved makes the command ask kAskSave instead of kAskLoad. The No
    // answer ends the command with the result still loaded.
    rst->SetSaved(false);
    CMessageBox::SetNextAnswer(QMessageBox::No);
    SPrintRun run = RunPrint(running.Frame());
    QCOMPARE(run.messages, QStringList{Q(CPrintCommand::kAskSave)});
    QCOMPARE(run.dialogClass, QString());
    QVERIFY(rst->IsLoaded());
}

void TestPrint::eachSelectionRewritesItsPage() {
    SOpenDialog open;
    QVERIFY(open.dialog);
    CReportPrintDlg& dialog = *open.dialog;
    // The dialog offers five pages. On opening it has already written page 0 into the result
    // folder and shows that file.
    QCOMPARE(dialog.Reports()->count(), 5);
    QCOMPARE(dialog.Reports()->currentIndex(), 0);
    QCOMPARE(dialog.ShownPath(), QString::fromStdString(CWorkFolders::Rst() + "/SW 점검결과 확인표.html"));

    // The cases start at index 1 because index 0 is already current. Setting a combo box to its
    // current index emits no change, so index 0 only comes last, after index 4, where selecting it
    // is a real change.
    const struct {
        int index;
        const char* file;
        const char* shows;
    } kCases[] = {
        {1, "SW 점검결과 확인표(소비자가포함).html", "소비자가"},
        {2, "SW별 사용현황.html", "SW별 사용현황"},
        {3, "PC별 사용현황.html", "PC별 사용현황"},
        {4, "부서별 사용현황.html", "부서별 사용현황"},
        {0, "SW 점검결과 확인표.html", "SW 점검결과 확인표"},
    };
    // The result changes while the dialog is open: every page shows the new name.
    CDataTable* programs = open.rst.FindTable(CRstFile::kSwList);
    (*programs->GetRow(0))[std::size_t(programs->FindColumn("PRODUCT"))] = "Editor 2";
    for (const auto& each : kCases) {
        const std::string file = CWorkFolders::Rst() + "/" + each.file;
        // The page file is removed first, so FileExists proves that this selection wrote it anew
        // rather than finding an earlier copy.
        std::filesystem::remove(file);
        dialog.Reports()->setCurrentIndex(each.index);
        QVERIFY2(FileExists(file), each.file);
        QCOMPARE(dialog.ShownPath(), QString::fromStdString(file));
        const QString text = dialog.Browser()->toPlainText();
        QVERIFY2(text.contains(QString::fromUtf8(each.shows)), each.file);
        QVERIFY2(text.contains(QStringLiteral("Editor 2")), each.file);
    }
    // Every page was written without a message.
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
}

void TestPrint::pageThatCannotBeWrittenKeepsThePreviousOne() {
    SOpenDialog open;
    QVERIFY(open.dialog);
    CReportPrintDlg& dialog = *open.dialog;
    // Index 2 is put on display first, so the failed selection of index 3 has a different page to
    // fall back to.
    dialog.Reports()->setCurrentIndex(2);
    const QString shownPath = dialog.ShownPath();
    const QString shownText = dialog.Browser()->toPlainText();
    CMessageBox::TakeShown();

    // A folder standing where the by-PC page goes: the page cannot be written, whoever runs the test.
    std::filesystem::create_directories(CWorkFolders::Rst() + "/PC별 사용현황.html/held");
    dialog.Reports()->setCurrentIndex(3);
    // Exactly one message, kPageFailed. The shown path and the browser text both stay those of
    // index 2.
    QCOMPARE(CMessageBox::TakeShown(), QStringList{Q(CReportPrintDlg::kPageFailed)});
    QCOMPARE(dialog.ShownPath(), shownPath);
    QCOMPARE(dialog.Browser()->toPlainText(), shownText);
}

void TestPrint::shownPagePrintsToAPrinterFile() {
    SOpenDialog open;
    QVERIFY(open.dialog);
    CReportPrintDlg& dialog = *open.dialog;
    QPrinter pdf;
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(QString::fromStdString(open.home / "out.pdf"));
    // PrintShown writes the page on display to the PDF printer. The file must begin with the
    // "%PDF" signature every PDF file starts with.
    QVERIFY(dialog.PrintShown(pdf));
    QVERIFY(ReadFileBytes(open.home / "out.pdf").starts_with("%PDF"));
}

QTEST_MAIN(TestPrint)
#include "test_print_dialog.moc"
