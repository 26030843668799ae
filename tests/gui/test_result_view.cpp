// SPDX-License-Identifier: Apache-2.0
// The result view driven through its widgets: numbering with gaps and the reload after saving, deleting
// after a sort, editing the quantities with the keys and their refusals, the installation list, the
// company panel, the totals and the question before unsaved work is thrown away.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <sstream>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <filesystem>

#include "GuiTestSupport.h"
#include "cli/CliCommand.h"
#include "core/CFileLock.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CFileCommands.h"
#include "gui/CResultView.h"
#include "gui/result/CCompanyInfoDlg.h"
#include "gui/result/CInstallListModel.h"
#include "gui/result/CProgramListModel.h"
#include "gui/result/CQuantityListCtrl.h"
#include "result/CRstFile.h"

namespace {

using M = CProgramListModel;

// Four programs on three PCs, as a saved result holds them.
std::string SampleRst(const std::string& baseInfo =
                          "-\t-\t-\t-\t-\t-\t-\t-\t-\t감사팀\t-\t홍길동\t-\t김철수\t전산실\t-\t3\t-\t-\t첫 줄<BR>둘째<TAB>줄\t0") {
    // In the history section the first field is the program's row and the second the PC's row. For
    // example, "1\t0\thwp.exe" is program 002 on PC-01, and installationListFillsOnlyWhenShown
    // expects exactly that as its first installation.
    const std::vector<std::string> lines = {
        "#HEADER_START", "1", "#HEADER_END", "#BASEINFO_START", baseInfo, "#BASEINFO_END", "#SWLIST_START",
        "0\t1\t1\tMicrosoft\tWindows XP Professional\t-\t-\t3\t2\t150000",
        "17\t1\t1\t한글과컴퓨터\t한글 2005\t6\tHwp.exe\t2\t0\t200000",
        "5\t0\t1\tMicrosoft\tOffice 2003 (Standard)\t-\t-\t2\t1\t450000",
        "0\t2\t1\tAcme\tTool\t1.0\ttool.exe\t10\t0\t0", "#SWLIST_END", "#USERINFO_START",
        "영업부\tPC-01\tkim\tIntel\tWindows XP Professional\t0\t-",
        "영업부\tPC-02\tlee\tIntel\tWindows XP Professional\t1\t-",
        "개발부\tPC-03\tpark\tAMD\tWindows XP Professional\t0\tM-3", "#USERINFO_END", "#PCHISTORY_START",
        "0\t0\t-\tC:\\WINDOWS", "0\t1\t-\tC:\\WINDOWS", "0\t2\t-\tC:\\WINDOWS", "1\t0\thwp.exe\tC:\\HNC",
        "1\t2\thwp.exe\tC:\\HNC", "2\t0\twinword.exe\tC:\\Office", "2\t0\texcel.exe\tC:\\Office",
        "2\t1\twinword.exe\tC:\\Office"};
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::string history;
    // This adds ten installations of program 003's neighbour Tool (program row 3), each in its own
    // folder C:\Acme0 to C:\Acme9. i % 3 spreads them over the PCs: four on PC 0 and three each on
    // PCs 1 and 2.
    for (int i = 0; i < 10; ++i) history += "3\t" + std::to_string(i % 3) + "\ttool.exe\tC:\\Acme" + std::to_string(i) + "\n";
    text += history + "#PCHISTORY_END\n";
    std::string bytes;
    // The text is encoded to CP949, and every '\n' is then preceded by two '\r'. Each line
    // therefore ends in "\r\r\n" in the bytes Open writes.
    for (char c : Utf8ToCp949(text)) {
        if (c == '\n') bytes += "\r\r";
        bytes += c;
    }
    return bytes;
}

} // namespace

class TestResultView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void numbersKeepGapsUntilTheSavedFileIsReadBack();
    void deletingAfterASortDeletesTheProgramShown();
    void editingKeysAndRefusals_data();
    void editingKeysAndRefusals();
    void installedCountsRemoveAndRestoreInstallations();
    void tabUpDownEscapeAndClicksMoveTheEditor();
    void installationListFillsOnlyWhenShown();
    void panelRoundTripsTheMemoAndChecksNamesInOrder();
    void saveWithThePanelHiddenShowsItFirstAndAFailedSaveKeepsTheResult();
    void unsavedChangesAreNotLostSilently();
    void aTypedValueReachesEveryCommandOrStopsIt();
    void aCommandLineChangeMeanwhileIsNeverSavedOver();

private:
    CMainFrame& Frame() { return m_run->Frame(); }
    CResultView& View() { return *Frame().FindView<CResultView>(); }
    CQuantityListCtrl& List() { return *View().ProgramList(); }
    M& Model() { return *View().ProgramModel(); }
    CVeskar5Doc& Doc() { return *m_run->app->GetDocument(); }
    CFileCommands& Files() { return *m_run->app->GetFileCommands(); }
    std::string Home(const std::string& name) const { return m_run->home / name; }
    // Open writes the bytes as r.rst in the test home, opens it through the file commands as the
    // menu would, and drops the messages the opening showed.
    void Open(const std::string& bytes = SampleRst()) {
        m_run->home.Write("r.rst", bytes);
        QVERIFY(m_run->app->GetFileCommands()->OpenFile(QString::fromStdString(Home("r.rst"))));
        CMessageBox::TakeShown();
    }
    QStringList Column(int column) {
        QStringList texts;
        for (int row = 0; row < Model().rowCount(); ++row) texts << Model().CellText(row, column);
        return texts;
    }
    // Returns -1 when no row shows that number. Deleted rows keep their gap, so a number can be
    // missing.
    int RowOf(const QString& number) { return Column(M::kNumber).indexOf(number); }
    void Tick(const QString& number) { Model().SetChecked(RowOf(number), true); }
    void ClickCell(int row, int column) {
        // The model's index is turned into the cell's rectangle on screen, and the click lands on
        // its centre. This is why init waits for the window to be exposed.
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(Model().index(row, column)).center());
    }
    // Opens the editor on the cell, types text over its content and presses key.
    void Type(int row, int column, const QString& text, Qt::Key key = Qt::Key_Return) {
        ClickCell(row, column);
        QVERIFY(List().IsEditing());
        // Select-all then Backspace empties the editor whatever it held. Because of this, an empty
        // text argument submits an empty field, as the "empty" case needs.
        List().Editor()->selectAll();
        QTest::keyClick(List().Editor(), Qt::Key_Backspace);
        QTest::keyClicks(List().Editor(), text);
        QTest::keyClick(List().Editor(), key);
    }
    QStringList Installations() {
        QStringList paths;
        for (int row = 0; row < View().InstallModel()->rowCount(); ++row)
            paths << View().InstallModel()->CellText(row, CInstallListModel::kPath);
        return paths;
    }

    // init builds a fresh running app for each test function and cleanup destroys it, so no test
    // sees another's result, messages or files.
    std::unique_ptr<SRunningApp> m_run;
    // The testers watch every signal of the program and installation models for inconsistencies.
    // cleanup resets them before m_run, so they never outlive the models they watch.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<QAbstractItemModelTester> m_installTester;
};

void TestResultView::init() {
    m_run = std::make_unique<SRunningApp>();
    QVERIFY(m_run->started);
    m_tester = std::make_unique<QAbstractItemModelTester>(View().ProgramModel());
    m_installTester = std::make_unique<QAbstractItemModelTester>(View().InstallModel());
    Frame().resize(1200, 800);
    QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
    CMessageBox::TakeShown();
}

void TestResultView::cleanup() {
    m_tester.reset();
    m_installTester.reset();
    m_run.reset();
}

void TestResultView::numbersKeepGapsUntilTheSavedFileIsReadBack() {
    Open();
    QCOMPARE(Column(M::kNumber), QStringList({"001", "002", "003", "004"}));
    QCOMPARE(Model().CellText(0, M::kRemark), QString("OS"));
    QCOMPARE(Model().CellText(1, M::kCopies), QString("2"));
    QCOMPARE(Model().CellText(1, M::kRate), QString("100"));
    QCOMPARE(Model().CellText(2, M::kRemark), QString()); // a package: no remark
    // Three PCs come from the USERINFO rows, four programs from the SWLIST rows.
    QVERIFY(View().TotalsLabel()->text().contains("PC 3대, 프로그램 4종"));

    View().OnDeletePrograms();
    // With nothing ticked, deleting only says there is nothing to delete.
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"삭제할 대상이 없습니다."}));
    Tick("002");
    QTest::mouseClick(View().DeleteButton(), Qt::LeftButton);
    // The deleted program's number is not reused. The rest keep 001, 003 and 004 until the saved
    // file is read back.
    QCOMPARE(Column(M::kNumber), QStringList({"001", "003", "004"}));
    QVERIFY(View().TotalsLabel()->text().contains("프로그램 3종"));

    const std::string saved = Home("CheckOut/RST/saved.rst");
    CFileDialog::SetNextFileName(QString::fromStdString(saved));
    QTest::mouseClick(View().SaveButton(), Qt::LeftButton);
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"saved.rst가 생성되었습니다."}));
    // Saving reloads the written file, so the three programs are numbered 001 to 003 again and the
    // title takes the new name.
    QCOMPARE(Column(M::kNumber), QStringList({"001", "002", "003"}));
    QCOMPARE(Frame().windowTitle(), QString("saved.rst - Veskar4"));
    CRstFile reread;
    QVERIFY(reread.Load(saved));
    QCOMPARE(reread.GetSwTable()->GetCount(), 3);
    QVERIFY(!View().HasUnsavedChanges());
}

void TestResultView::deletingAfterASortDeletesTheProgramShown() {
    Open();
    // Counts sort by value, both ways, and the arrow shows the way applied; text columns sort as text.
    View().OnColumnClick(M::kInstalled);
    // The first click sorts descending, and by value. As text, descending order would put "3"
    // ahead of "10".
    QCOMPARE(Column(M::kInstalled), QStringList({"10", "3", "2", "2"}));
    QCOMPARE(List().horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    View().OnColumnClick(M::kInstalled);
    QCOMPARE(Column(M::kInstalled), QStringList({"2", "2", "3", "10"}));
    QCOMPARE(List().horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    View().OnColumnClick(M::kRate);
    // The rate is copies × 100 / installed, truncated. Tool: 10 × 100 / 10 = 100. 한글: 2 × 100 / 2
    // = 100. Office: 1 × 100 / 2 = 50. Windows: 1 × 100 / 3 = 33.
    QCOMPARE(Column(M::kRate), QStringList({"100", "100", "50", "33"}));
    View().OnColumnClick(M::kProduct);
    QCOMPARE(Column(M::kProduct).first(), QString("Office 2003 (Standard)"));
    QCOMPARE(List().horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // After the sort, number 003 (Office) is on a different row. The DELETE flag must land on its
    // row in file order, row 2, not on whichever program now sits at the third row.
    Tick("003");
    View().OnDeletePrograms();
    QCOMPARE(QString::fromStdString(Doc().GetRst()->GetSwTable()->GetCell(2, "DELETE")), QString("Y"));
    QCOMPARE(Column(M::kNumber), QStringList({"001", "002", "004"}));
}

void TestResultView::editingKeysAndRefusals_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");    // empty: accepted
    QTest::addColumn<QStringList>("shown"); // the row's installed, genuine, copies, rate afterwards

    // Windows XP: found 3 times, 2 licences. 한글: found twice, none.
    QTest::newRow("empty") << "001" << int(M::kInstalled) << "" << "수량을 입력해 주세요."
                           << QStringList({"3", "2", "1", "33"});
    QTest::newRow("below genuine") << "001" << int(M::kInstalled) << "1" << "설치수량이 정품수량 보다 작습니다."
                                   << QStringList({"3", "2", "1", "33"});
    QTest::newRow("above found") << "001" << int(M::kInstalled) << "4" << "설치수량은 최대 3개 입니다."
                                 << QStringList({"3", "2", "1", "33"});
    QTest::newRow("below one") << "002" << int(M::kInstalled) << "0" << "설치수량은 최소 1개이상 입니다."
                               << QStringList({"2", "0", "2", "100"});
    QTest::newRow("genuine above installed") << "001" << int(M::kGenuine) << "5" << "정품수량이 설치수량 큼니다."
                                             << QStringList({"3", "2", "1", "33"});
    QTest::newRow("letters are not typed") << "001" << int(M::kGenuine) << "a1b" << ""
                                           << QStringList({"3", "1", "2", "66"});
    // Copies are installed minus genuine, and the rate follows. Windows with genuine 0 gives
    // copies 3 and 3 × 100 / 3 = 100.
    QTest::newRow("genuine zero") << "001" << int(M::kGenuine) << "0" << "" << QStringList({"3", "0", "3", "100"});
    // "001" is taken as 1. 한글 then has genuine 1, copies 2 − 1 = 1, and rate 1 × 100 / 2 = 50.
    QTest::newRow("leading zeros") << "002" << int(M::kGenuine) << "001" << "" << QStringList({"2", "1", "1", "50"});
}

void TestResultView::editingKeysAndRefusals() {
    QFETCH(QString, number);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QStringList, shown);
    Open();
    const int row = RowOf(number);
    Type(row, column, typed);
    // An accepted value closes the editor and leaves the view with unsaved work. A refused one
    // leaves nothing unsaved.
    if (message.isEmpty()) {
        QCOMPARE(CMessageBox::TakeShown(), QStringList());
        QVERIFY(!List().IsEditing());
        QVERIFY(View().HasUnsavedChanges());
    } else {
        QCOMPARE(CMessageBox::TakeShown(), QStringList({message}));
        // The editor stays on the refused cell with the refused text, all of it selected.
        QVERIFY(List().IsEditing());
        QCOMPARE(List().Editor()->Row(), row);
        QCOMPARE(List().Editor()->Column(), column);
        QCOMPARE(List().Editor()->selectedText(), typed);
        QVERIFY(!View().HasUnsavedChanges());
    }
    // The four numbers are read after either outcome. For refusals they must still be the row's
    // original counts.
    QCOMPARE(QStringList({Model().CellText(row, M::kInstalled), Model().CellText(row, M::kGenuine),
                          Model().CellText(row, M::kCopies), Model().CellText(row, M::kRate)}),
             shown);
}

void TestResultView::installedCountsRemoveAndRestoreInstallations() {
    Open();
    // The installation list is shown first, because it fills only while shown.
    QTest::mouseClick(View().InstallToggle(), Qt::LeftButton);
    const int tool = RowOf("004");
    ClickCell(tool, M::kProduct);
    QCOMPARE(Installations().size(), 10);

    // Lowering Tool from 10 to 7 marks three of its history rows DELETE = Y and hides them from
    // the list. Typing 10 again clears those marks.
    Type(tool, M::kInstalled, "7");
    QCOMPARE(Installations().size(), 7);
    int removed = 0;
    const CMultiTable& history = *Doc().GetRst()->GetHistoryTable();
    for (int h = 0; h < history.GetCount(); ++h) removed += history.GetCell(h, "DELETE") == "Y" ? 1 : 0;
    QCOMPARE(removed, 3);
    Type(tool, M::kInstalled, "10");
    QCOMPARE(Installations().size(), 10);

    // A package counts PCs: of the PC with two entries, both go or none.
    const int office = RowOf("003");
    Type(office, M::kGenuine, "0");
    Type(office, M::kInstalled, "1");
    const QStringList left = Installations();
    QVERIFY(left == QStringList({"C:\\Office"}) || left == QStringList({"C:\\Office", "C:\\Office"}));
    // Installed total: Windows 3 + 한글 2 + Office 1 + Tool 10 = 16.
    QVERIFY(View().TotalsLabel()->text().contains("설치 16"));
}

void TestResultView::tabUpDownEscapeAndClicksMoveTheEditor() {
    Open();
    ClickCell(0, M::kGenuine);
    QVERIFY(List().IsEditing());
    // Tab moves between the two editable columns of the row: genuine to installed, then back to
    // genuine.
    QTest::keyClick(List().Editor(), Qt::Key_Tab);
    QCOMPARE(List().Editor()->Column(), int(M::kInstalled));
    QTest::keyClick(List().Editor(), Qt::Key_Tab);
    QCOMPARE(List().Editor()->Column(), int(M::kGenuine));
    QTest::keyClick(List().Editor(), Qt::Key_Up); // first row: stays
    QCOMPARE(List().Editor()->Row(), 0);
    QTest::keyClick(List().Editor(), Qt::Key_Down);
    QCOMPARE(List().Editor()->Row(), 1);
    // The editor moved down to 한글's genuine count, which is 0.
    QCOMPARE(List().Editor()->text(), QString("0"));

    // Escape keeps the old value; a click elsewhere commits what was typed.
    QTest::keyClicks(List().Editor(), "2");
    QTest::keyClick(List().Editor(), Qt::Key_Escape);
    QVERIFY(!List().IsEditing());
    // Escape dropped the typed "2", so the cell still holds 0.
    QCOMPARE(Model().CellText(1, M::kGenuine), QString("0"));
    ClickCell(1, M::kGenuine);
    List().Editor()->selectAll();
    QTest::keyClicks(List().Editor(), "1");
    ClickCell(3, M::kProduct);
    QVERIFY(!List().IsEditing());
    QCOMPARE(Model().CellText(1, M::kGenuine), QString("1"));

    // A refused value pending when the list is clicked keeps the editor on it.
    ClickCell(1, M::kGenuine);
    List().Editor()->selectAll();
    QTest::keyClicks(List().Editor(), "9");
    ClickCell(3, M::kProduct);
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"정품수량이 설치수량 큼니다."}));
    QVERIFY(List().IsEditing());
    QCOMPARE(List().Editor()->Row(), 1);
}

void TestResultView::installationListFillsOnlyWhenShown() {
    Open();
    QVERIFY(View().InstallList()->isHidden());
    // While the list is hidden, selecting a program loads nothing into it.
    ClickCell(1, M::kProduct);
    QCOMPARE(View().InstallModel()->rowCount(), 0);
    QTest::mouseClick(View().InstallToggle(), Qt::LeftButton);
    QCOMPARE(View().InstallToggle()->text(), QString("설치정보 숨기기"));
    ClickCell(1, M::kProduct);
    QCOMPARE(View().ShownProgram(), 1);
    // The first installation of program 002 comes from history row "1\t0\thwp.exe": PC-01 of 영업부,
    // user kim.
    QCOMPARE(QStringList({View().InstallModel()->CellText(0, 0), View().InstallModel()->CellText(0, 1),
                          View().InstallModel()->CellText(0, 2), View().InstallModel()->CellText(0, 3),
                          View().InstallModel()->CellText(0, 4)}),
             QStringList({"1", "영업부", "PC-01", "kim", "hwp.exe"}));
    QCOMPARE(View().InstallModel()->CellText(1, CInstallListModel::kComputer), QString("PC-03"));
    // The keys choose rows too.
    QTest::keyClick(&List(), Qt::Key_Down);
    QCOMPARE(View().ShownProgram(), 2);
    QTest::mouseClick(View().InstallToggle(), Qt::LeftButton);
    QCOMPARE(View().InstallToggle()->text(), QString("설치정보 보이기"));
}

void TestResultView::panelRoundTripsTheMemoAndChecksNamesInOrder() {
    Open();
    CCompanyInfoDlg& panel = *View().CompanyPanel();
    QCOMPARE(panel.CheckDeptEdit()->text(), QString("감사팀"));
    // The stored memo's <BR> and <TAB> come back as a line break and a tab in the editor.
    QCOMPARE(panel.MemoEdit()->toPlainText(), QString("첫 줄\n둘째\t줄"));
    QVERIFY(panel.PcCountEdit()->isReadOnly());

    struct SCase {
        QString dept, checker, confirmDept, confirmer, message;
        QLineEdit* focus;
    };
    // The fields are checked in panel order, and a field of spaces counts as empty. In the second
    // case both the checker and the confirming department are blank, but only the checker's
    // message appears, and focus goes to the checker field.
    for (const SCase& test : {SCase{" ", "a", "b", "c", "점검부서를 입력해 주세요", panel.CheckDeptEdit()},
                              SCase{"d", "", "", "c", "점검자명을 입력해 주세요", panel.CheckerEdit()},
                              SCase{"d", "a", " ", "", "확인부서를 입력해 주세요", panel.ConfirmDeptEdit()},
                              SCase{"d", "a", "b", "  ", "확인자명을 입력해 주세요", panel.ConfirmerEdit()}}) {
        panel.CheckDeptEdit()->setText(test.dept);
        panel.CheckerEdit()->setText(test.checker);
        panel.ConfirmDeptEdit()->setText(test.confirmDept);
        panel.ConfirmerEdit()->setText(test.confirmer);
        QVERIFY(!View().CheckAndSave());
        QCOMPARE(CMessageBox::TakeShown(), QStringList({test.message}));
        QTRY_VERIFY(test.focus->hasFocus());
    }
    // Enter in a name stays in the panel; a memo with HTML, tabs and lines comes back as typed.
    panel.ConfirmerEdit()->setText("<b>이\n영희</b>");
    QTest::keyClick(panel.ConfirmerEdit(), Qt::Key_Return);
    QVERIFY(panel.isVisible());
    panel.MemoEdit()->setPlainText("<script>x</script>\n\t둘째 줄");
    const std::string saved = Home("memo.rst");
    CFileDialog::SetNextFileName(QString::fromStdString(saved));
    QVERIFY(View().CheckAndSave());
    QCOMPARE(panel.MemoEdit()->toPlainText(), QString("<script>x</script>\n\t둘째 줄"));
    CRstFile reread;
    QVERIFY(reread.Load(saved));
    QCOMPARE(QString::fromStdString(reread.GetBaseInfoTable()->GetCell(0, "MEMO")),
             QString("<script>x</script><BR><TAB>둘째 줄"));
    // The line break typed in the name is saved as a space.
    QCOMPARE(QString::fromStdString(reread.GetBaseInfoTable()->GetCell(0, "IDENTIFIER_NAME")), QString("<b>이 영희</b>"));

    // A result never saved shows its number of PCs and empty names.
    Open(SampleRst("-"));
    // With the base info table emptied, the panel falls back to the number of PCs in the user rows
    // (3) and leaves the names empty.
    Doc().GetRst()->GetBaseInfoTable()->Clear();
    View().ShowResult();
    QCOMPARE(panel.PcCountEdit()->text(), QString("3"));
    QCOMPARE(panel.CheckerEdit()->text(), QString());
}

void TestResultView::saveWithThePanelHiddenShowsItFirstAndAFailedSaveKeepsTheResult() {
    Open();
    QTest::mouseClick(View().CompanyToggle(), Qt::LeftButton);
    QVERIFY(View().CompanyPanel()->isHidden());
    QCOMPARE(View().CompanyToggle()->text(), QString("업체정보 숨기기"));
    CFileDialog::SetNextFileName(QString());
    // The hidden panel is shown again before the file dialog opens. Cancelling the dialog then
    // makes the save return false.
    QVERIFY(!View().CheckAndSave()); // cancelled at the dialog, after the panel came back
    QVERIFY(!View().CompanyPanel()->isHidden());
    QCOMPARE(View().CompanyToggle()->text(), QString("업체정보 보이기"));

    // The save fails: its message, the previous file whole, and the result still open to save elsewhere.
    m_run->home.Write("keep/old.rst", "previous");
    std::filesystem::create_directories(Home("keep/old.rst.d"));
    // The chosen target is a directory, so writing the result there fails.
    const std::string blocked = Home("keep/old.rst.d");
    CFileDialog::SetNextFileName(QString::fromStdString(blocked));
    QVERIFY(!View().CheckAndSave());
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"결과저장에 실패하였습니다."}));
    QVERIFY(Doc().GetRst()->IsLoaded());
    // After the failure the result stays loaded and Save stays enabled, so the next attempt with
    // another name succeeds.
    QVERIFY(View().SaveButton()->isEnabled());
    CFileDialog::SetNextFileName(QString::fromStdString(Home("keep/new.rst")));
    QVERIFY(View().CheckAndSave());
}

void TestResultView::unsavedChangesAreNotLostSilently() {
    Open();
    QVERIFY(View().ConfirmDiscard()); // nothing changed: no question
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
    Type(0, M::kGenuine, "1");

    struct SCase {
        QMessageBox::StandardButton answer;
        bool goesOn;
    };
    // Cancel keeps the work and stops the caller. No discards it and lets the caller go on. Both
    // answers follow the same question.
    for (const SCase& test : {SCase{QMessageBox::Cancel, false}, SCase{QMessageBox::No, true}}) {
        CMessageBox::SetNextAnswer(test.answer);
        QCOMPARE(View().ConfirmDiscard(), test.goesOn);
        QCOMPARE(CMessageBox::TakeShown(), QStringList({"저장하시겠습니까?"}));
    }
    // Opening another result asks too; Yes saves through the view first.
    m_run->home.Write("other.rst", SampleRst());
    CMessageBox::SetNextAnswer(QMessageBox::Yes);
    CFileDialog::SetNextFileName(QString::fromStdString(Home("edited.rst")));
    // The Yes answer saves the edit to edited.rst through the view's save first. Only then is
    // other.rst opened.
    QVERIFY(m_run->app->GetFileCommands()->OpenFile(QString::fromStdString(Home("other.rst"))));
    CRstFile edited;
    QVERIFY(edited.Load(Home("edited.rst")));
    QCOMPARE(QString::fromStdString(edited.GetSwTable()->GetCell(0, "RIGHT_CNT")), QString("1"));
    QCOMPARE(Frame().windowTitle(), QString("other.rst - Veskar4"));

    // Closing the program with unsaved work and Cancel keeps the window open.
    Type(0, M::kGenuine, "0");
    CMessageBox::SetNextAnswer(QMessageBox::Cancel);
    // Cancel at the save question makes close() return false, and the window stays.
    QVERIFY(!Frame().close());
    QVERIFY(Frame().isVisible());

    // A change in the company panel alone is unsaved work too; typing it back as it was is none.
    Open();
    const QString memo = View().CompanyPanel()->MemoEdit()->toPlainText();
    View().CompanyPanel()->MemoEdit()->setPlainText(memo + " 추가");
    QVERIFY(View().HasUnsavedChanges());
    CMessageBox::SetNextAnswer(QMessageBox::Cancel);
    QVERIFY(!Frame().close());
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"저장하시겠습니까?"}));
    View().CompanyPanel()->MemoEdit()->setPlainText(memo);
    // The memo edited and then typed back as it was counts as no change.
    QVERIFY(!View().HasUnsavedChanges());
}

// A quantity typed and left open (no Enter) is applied by every command that acts on the result, as if
// Enter had been pressed; refused by the rules, it stops the command with the rules' message and the
// editor stays on it. The commands are driven as assistive tools do, without moving the focus.
void TestResultView::aTypedValueReachesEveryCommandOrStopsIt() {
    // The print dialog, when a command gets that far, is closed at once and counted.
    int printDialogs = 0;
    // Like RunPrint's timer, this counts and rejects any modal dialog every 20 ms, so the print
    // command cannot block the test.
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++printDialogs;
            dialog->reject();
        }
    });
    closer.start();
    // Each command pairs an action with a check of whether it ran. Each check starts false because
    // of the reset at the top of every round.
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool()> carriedOut;
    } commands[] = {
        {"save",
         [&] {
             CFileDialog::SetNextFileName(QString::fromStdString(Home("saved.rst")));
             View().SaveButton()->click();
         },
         [&] { return std::filesystem::exists(Home("saved.rst")); }},
        {"delete ticked",
         [&] {
             Tick("003");
             View().DeleteButton()->click();
         },
         [&] { return Doc().GetRst()->GetSwTable()->GetCell(2, "DELETE") == "Y"; }},
        {"print", [&] { Frame().OnCommand(CMainFrame::kFilePrint); }, [&] { return printDialogs > 0; }},
        {"another view", [&] { Frame().SwitchView(CFormView::kJoinView); },
         [&] { return Frame().GetActiveView()->ViewCode() == CFormView::kJoinView; }},
        {"sort",
         [&] { View().OnColumnClick(M::kProduct); },
         [&] { return List().horizontalHeader()->isSortIndicatorShown(); }},
        {"file open",
         [&] {
             m_run->home.Write("other.rst", SampleRst());
             CMessageBox::SetNextAnswer(QMessageBox::Cancel);
             Files().OpenFile(QString::fromStdString(Home("other.rst")));
         },
         [&] { return CMessageBox::TakeShown().contains("저장하시겠습니까?"); }},
        {"close",
         [&] {
             CMessageBox::SetNextAnswer(QMessageBox::Cancel);
             Frame().close();
         },
         [&] { return CMessageBox::TakeShown().contains("저장하시겠습니까?"); }},
    };
    // Each command runs twice, on 한글's genuine count: once with "1", which is accepted (2
    // installed), and once with "9", which is refused.
    for (const auto& command : commands) {
        for (const bool accepted : {true, false}) {
            const QString trace = QString("%1, %2").arg(command.name, accepted ? "accepted" : "refused");
            Open();
            // The sort indicator, saved.rst and the dialog count are reset, so a check can only
            // pass if this round's command ran.
            List().horizontalHeader()->setSortIndicatorShown(false);
            std::filesystem::remove(Home("saved.rst"));
            printDialogs = 0;
            ClickCell(1, M::kGenuine);
            List().Editor()->selectAll();
            QTest::keyClicks(List().Editor(), accepted ? "1" : "9");
            QVERIFY2(List().IsEditing(), qPrintable(trace));
            command.act();
            if (accepted) {
                QVERIFY2(command.carriedOut(), qPrintable(trace));
                // The typed 1 reached the document's program row 1 before the command acted.
                QCOMPARE(QString::fromStdString(Doc().GetRst()->GetSwTable()->GetCell(1, "RIGHT_CNT")), QString("1"));
            } else {
                QCOMPARE(CMessageBox::TakeShown().first(), QString("정품수량이 설치수량 큼니다."));
                QVERIFY2(!command.carriedOut(), qPrintable(trace));
                QVERIFY2(List().IsEditing() && List().Editor()->Row() == 1, qPrintable(trace));
                QCOMPARE(List().Editor()->text(), QString("9"));
                QCOMPARE(QString::fromStdString(Doc().GetRst()->GetSwTable()->GetCell(1, "RIGHT_CNT")), QString("0"));
                // Escape drops the refused value so it does not carry into the next round.
                QTest::keyClick(List().Editor(), Qt::Key_Escape);
            }
            // The "another view" command leaves the join view active, so every round switches back
            // to the result view.
            Frame().SwitchView(CFormView::kResultView);
            CMessageBox::TakeShown();
        }
    }
}

// The result open here and a command line on the same file: the command's change made meanwhile is
// never saved over without a word; a file another editor holds is refused.
void TestResultView::aCommandLineChangeMeanwhileIsNeverSavedOver() {
    Open();
    Type(0, M::kGenuine, "1");
    std::ostringstream out, err;
    CCliIo io{out, err};
    // The command line changes the memo of r.rst on disk while this view still holds its own
    // unsaved edit of the same file.
    QCOMPARE(VeskarMain({"--home", m_run->home.Path(), "result", "company", Home("r.rst"), "--memo", "명령줄"}, io), 0);
    // Reads MEMO from the file's first base-info row, or returns an empty string when the file
    // does not load.
    auto memo = [](const std::string& path) {
        CRstFile rst;
        return rst.Load(path) ? QString::fromStdString(rst.GetBaseInfoTable()->GetCell(0, "MEMO")) : QString();
    };
    const QString changed = QString::fromStdString(Home("r.rst")) +
                            " 파일은 이 결과를 연 뒤에 다른 프로그램이 바꾸었습니다.\n여기에 저장하면 그 변경이 사라집니다. "
                            "다른 이름으로 저장하시겠습니까?";

    // Declined: nothing saved.
    CFileDialog::SetNextFileName(QString::fromStdString(Home("r.rst")));
    CMessageBox::SetNextAnswer(QMessageBox::No);
    QVERIFY(!View().CheckAndSave());
    QCOMPARE(CMessageBox::TakeShown(), QStringList({changed}));
    // The No answer left the command line's memo in place.
    QCOMPARE(memo(Home("r.rst")), QString("명령줄"));

    // Another name: the edit goes there, the command's change stays where it is.
    CFileDialog::SetNextFileName(QString::fromStdString(Home("r.rst")));
    CMessageBox::SetNextAnswer(QMessageBox::Yes);
    CFileDialog::SetNextFileName(QString::fromStdString(Home("mine.rst")));
    QVERIFY(View().CheckAndSave());
    QCOMPARE(memo(Home("r.rst")), QString("명령줄"));
    CRstFile mine;
    QVERIFY(mine.Load(Home("mine.rst")));
    // The edit went to mine.rst, and r.rst keeps the command line's memo.
    QCOMPARE(QString::fromStdString(mine.GetSwTable()->GetCell(0, "RIGHT_CNT")), QString("1"));
    CMessageBox::TakeShown();

    // Saved over its own file again, unchanged since: no question.
    Type(0, M::kGenuine, "0");
    CFileDialog::SetNextFileName(QString::fromStdString(Home("mine.rst")));
    QVERIFY(View().CheckAndSave());
    // mine.rst has not changed since this view saved it, so it is saved over with only the
    // creation message.
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"mine.rst가 생성되었습니다."}));

    // A file another editor holds is refused, after a short wait.
    CFileLock held;
    // While held keeps mine.rst locked, the save fails with the busy message naming the file.
    QCOMPARE(held.Lock(Home("mine.rst")), CFileLock::kLocked);
    CFileDialog::SetNextFileName(QString::fromStdString(Home("mine.rst")));
    QVERIFY(!View().CheckAndSave());
    QCOMPARE(CMessageBox::TakeShown(), QStringList({CResultView::BusyMessage(QString::fromStdString(Home("mine.rst")))}));
}

QTEST_MAIN(TestResultView)
#include "test_result_view.moc"
