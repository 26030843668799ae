// SPDX-License-Identifier: Apache-2.0
// The two dialogs of a scan: the user information with its checks in order, and the progress dialog
// that only the scan's end closes.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "GuiTestSupport.h"
#include "ScanTestSupport.h"
#include "core/CUtility.h"
#include "gui/CSearchProgressDlg.h"
#include "gui/CUserInfoDlg.h"

namespace {

// Fixed machine data for every dialog test. The computer name "WINEPC" is what the offered file
// name starts with in the checks below.
CUserInfo Machine() {
    CUserInfo info;
    info.m_strOsName = "WindowsXP(Pro)";
    info.m_strCpuName = "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz";
    info.m_strComputerName = "WINEPC";
    info.m_strUserName = "kim";
    return info;
}

// The text both labels of the progress dialog are expected to show once Stop has been pressed and
// before the scan's end arrives.
QString Ending() { return QStringLiteral("점검을 종료합니다..."); }

} // namespace

class TestScanDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function, so every test starts from the same scripted
    // state.
    void init() { ScriptAllSeams(); }
    void userInfoShowsTheMachineAndOffersAName();
    void userInfoChecksInOrder_data();
    void userInfoChecksInOrder();
    void userInfoAsksBeforeReplacingAFile();
    void progressClosesOnlyOnTheScansEnd();
    void progressStopClearsTheFlagAndWaitsForTheEnd();
    void progressRangeIsHeldTo16BitsAndTheBarStaysFull();
    void progressMovesWithinAStepByFoldersDone();
};

void TestScanDialogs::userInfoShowsTheMachineAndOffersAName() {
    TempDir home(true);
    CUserInfoDlg dialog(Machine());
    QCOMPARE(dialog.windowTitle(), QString("사용자 정보를 입력하세요."));
    QStringList readOnly;
    // Collects the texts of the read-only edits in the order findChildren returns them, so the
    // comparison below also fixes their order: OS, CPU, computer, user.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        if (edit->isReadOnly()) readOnly << edit->text();
    }
    QCOMPARE(readOnly, QStringList({"WindowsXP(Pro)", "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz", "WINEPC", "kim"}));
    const QString today = QString::fromStdString(CUtility::GetTimeStamp(false));
    // The offered file name is the computer name, an underscore and today's timestamp, so the test
    // builds the same timestamp instead of fixing a date.
    QCOMPARE(dialog.FileEdit()->text(), "WINEPC_" + today);
    // Only the horizontal bits are compared, since alignment() may also carry vertical flags.
    QCOMPARE(dialog.FileEdit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(dialog.GroupEdit()->text(), QString());
    QCOMPARE(dialog.GroupEdit()->maxLength(), 200);
    // Neither PC kind is preselected, which is what lets the PC-kind check in the next test fail.
    QVERIFY(!dialog.BrandPcButton()->isChecked() && !dialog.AssembledPcButton()->isChecked());
    QCOMPARE(dialog.BrandPcButton()->text(), QString("브랜드 PC"));
    QCOMPARE(dialog.AssembledPcButton()->text(), QString("조립 PC"));
    QCOMPARE(dialog.OkButton()->text(), QString("확 인"));
    QCOMPARE(dialog.CancelButton()->text(), QString("취 소"));
    bool suffix = false;
    // Passes if at least one label's text is exactly ".ipt"; no particular label is required.
    for (QLabel* label : dialog.findChildren<QLabel*>()) suffix = suffix || label->text() == ".ipt";
    QVERIFY(suffix);
}

void TestScanDialogs::userInfoChecksInOrder_data() {
    QTest::addColumn<QString>("group");
    // -1 leaves both radio buttons unchecked, 0 checks the brand button and 1 the assembled one,
    // as the test function applies them.
    QTest::addColumn<int>("pcKind");
    QTest::addColumn<QString>("file");
    // An empty message marks the row where every check passes and the dialog is accepted.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("fileAfter"); // "*" keeps what was typed

    // The same name the dialog offers, computed per run; rows whose file name comes back expect
    // the edit refilled with it.
    const QString offered = "WINEPC_" + QString::fromStdString(CUtility::GetTimeStamp(false));
    // The rows are ordered so each one fixes the previous row's failure: an empty group is
    // reported before the missing PC kind, which is reported before the empty file name, and each
    // click shows a single message.
    QTest::newRow("everything missing: the group first") << "" << -1 << "" << "회사(그룹)명을 입력해 주세요"
                                                        << "Edit1009" << "*";
    QTest::newRow("then the PC kind") << "영업부" << -1 << "" << "PC 종류를 선택해 주세요" << "Radio1016" << "*";
    QTest::newRow("then the file name, which comes back")
        << "영업부" << 1 << "" << "파일명을 입력하세요" << "Edit1014" << offered;
    // Three spaces get the same message and the same refill as an empty name.
    QTest::newRow("a blank file name comes back too")
        << "영업부" << 0 << "   " << "파일명을 입력하세요" << "Edit1014" << offered;
    // A group with a slash is refused even though the PC kind and file name are valid; focus goes
    // back to the group edit and the typed file name stays.
    QTest::newRow("a group that would leave the IPT folder")
        << "../x" << 0 << "pc" << "회사(그룹)명에 / 나 \\ 문자는 쓸 수 없습니다." << "Edit1009" << "*";
    // A ".." file name is refused, but unlike the empty case the typed text stays in the edit.
    QTest::newRow("a file name that is a folder")
        << "영업부" << 0 << ".." << "파일명으로 \".\" 이나 \"..\" 은 쓸 수 없습니다." << "Edit1014" << "*";
    QTest::newRow("complete") << "영업부" << 0 << "pc01" << "" << "" << "*";
}

void TestScanDialogs::userInfoChecksInOrder() {
    QFETCH(QString, group);
    QFETCH(int, pcKind);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, fileAfter);
    TempDir home(true);
    CUserInfoDlg dialog(Machine());
    // The dialog must be shown and active so the click reaches the OK button and focusWidget()
    // means something afterwards.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.GroupEdit()->setText(group);
    dialog.FileEdit()->setText(file);
    if (pcKind == 0) dialog.BrandPcButton()->setChecked(true);
    if (pcKind == 1) dialog.AssembledPcButton()->setChecked(true);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);

    if (message.isEmpty()) {
        // On success no message box may have been shown, and the dialog closes with Accepted.
        QCOMPARE(CMessageBox::TakeShown(), QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        const CUserInfo& info = dialog.Info();
        QCOMPARE(QString::fromStdString(info.m_strGroupName), group);
        QCOMPARE(QString::fromStdString(info.m_strFileName), file);
        QCOMPARE(info.m_nPcKind, pcKind);
        // IptName joins group and file with an underscore and adds the suffix: "영업부" and "pc01"
        // give "영업부_pc01.ipt".
        QCOMPARE(QString::fromStdString(info.IptName()), group + "_" + file + ".ipt");
        return;
    }
    // Exactly one message for this click: only the first failing check is reported.
    QCOMPARE(CMessageBox::TakeShown(), QStringList({message}));
    QVERIFY(dialog.isVisible());
    // Focus lands on the widget of the failed field, identified by its object name.
    QCOMPARE(dialog.focusWidget()->objectName(), focus);
    QCOMPARE(dialog.FileEdit()->text(), fileAfter == "*" ? file : fileAfter);
}

void TestScanDialogs::userInfoAsksBeforeReplacingAFile() {
    TempDir home(true);
    // An earlier result with the same group and file name already exists under CheckOut/IPT, so OK
    // must ask before replacing it.
    home.Write("CheckOut/IPT/영업부_pc01.ipt", "earlier scan");
    CUserInfoDlg dialog(Machine());
    dialog.show();
    dialog.GroupEdit()->setText("영업부");
    dialog.FileEdit()->setText("pc01");
    dialog.AssembledPcButton()->setChecked(true);

    // Answering No keeps the dialog open with its fields, so the name can still be changed.
    CMessageBox::SetNextAnswer(QMessageBox::No);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // The question names the full path of the existing file.
    const QString question = QString::fromStdString(home / "CheckOut/IPT/영업부_pc01.ipt") +
                             "는(은) 이미 있습니다.\n바꾸시겠습니까?";
    QCOMPARE(CMessageBox::TakeShown(), QStringList({question}));
    QVERIFY(dialog.isVisible());

    CMessageBox::SetNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // The second OK asks the same question again; Yes then accepts the dialog.
    QCOMPARE(CMessageBox::TakeShown(), QStringList({question}));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Nothing is replaced yet: the scan writes the file when it has completed.
    QCOMPARE(ReadFileBytes(home / "CheckOut/IPT/영업부_pc01.ipt"), std::string("earlier scan"));
}

void TestScanDialogs::progressClosesOnlyOnTheScansEnd() {
    // The test expects this held scan to report step 3 of 10 with a folder and a file, and not to
    // end until Finish() is called.
    CHeldScan scan(10, 3);
    CSearchProgressDlg dialog(scan);
    QCOMPARE(dialog.FolderText()->text(), QString("Directory"));
    QCOMPARE(dialog.FileText()->text(), QString("File"));
    QCOMPARE(dialog.StopButton()->text(), QString("중 지"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Showing the dialog is what starts the scan.
    QVERIFY(scan.m_bStarted);
    // The report arrives asynchronously, so the test polls for it and for the values below.
    QTRY_VERIFY(scan.m_bReported);
    // Each of the 10 steps is as many units of the 16-bit range as fit.
    const int unit = CSearchProgressDlg::kMaxRange / 10;
    QTRY_COMPARE(dialog.ProgressBar()->value(), 3 * unit);
    // The maximum is 10 * unit rather than kMaxRange itself, so whatever the integer division
    // leaves over stays unused.
    QCOMPARE(dialog.ProgressBar()->maximum(), 10 * unit);
    QTRY_COMPARE(dialog.FolderText()->text(), QString("C:\\Program Files\\Acme"));
    QTRY_COMPARE(dialog.FileText()->text(), QString("writer.exe"));

    // Neither keys nor the window's close end the dialog while the scan runs.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    dialog.close();
    dialog.reject();
    dialog.accept();
    // The short wait lets any queued key or close handling run before visibility is checked.
    QTest::qWait(20);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.IsRunning());

    // Only the scan's end closes the dialog, and its result is then kCompleted.
    scan.Finish();
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), CSearchProgressDlg::kCompleted);
    // The run flag is still set because Stop was never pressed.
    QVERIFY(scan.m_bRun);
}

void TestScanDialogs::progressStopClearsTheFlagAndWaitsForTheEnd() {
    CHeldScan scan;
    // The thread takes its time to notice the stop: it reports its end only when the test says so.
    std::atomic<bool> release{false};
    scan.m_onEnd = [&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    CSearchProgressDlg dialog(scan);
    dialog.show();
    QTRY_VERIFY(scan.m_bReported);
    QTest::mouseClick(dialog.StopButton(), Qt::LeftButton);
    // Stop clears the scan's run flag at once, disables itself and replaces both labels, without
    // closing the dialog.
    QVERIFY(!scan.m_bRun);
    QVERIFY(!dialog.StopButton()->isEnabled());
    QCOMPARE(dialog.FolderText()->text(), Ending());
    QCOMPARE(dialog.FileText()->text(), Ending());
    // A second click on the disabled button must change nothing.
    QTest::mouseClick(dialog.StopButton(), Qt::LeftButton);
    QTest::qWait(30);
    QVERIFY(dialog.isVisible()); // open until the thread's end arrives

    // Releasing the callback lets the end arrive; the dialog then closes with kStopped rather than
    // kCompleted.
    release = true;
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), CSearchProgressDlg::kStopped);
    // The thread's late folder text did not replace the dialog's own.
    QCOMPARE(dialog.FolderText()->text(), Ending());
}

void TestScanDialogs::progressRangeIsHeldTo16BitsAndTheBarStaysFull() {
    {
        // 70000 steps are more than a 16-bit range can give one unit each; the maximum is expected
        // to be held at 0xFFFF.
        CHeldScan scan(70000, 0);
        CSearchProgressDlg dialog(scan);
        dialog.show();
        QTRY_VERIFY(scan.m_bReported);
        QCOMPARE(dialog.ProgressBar()->maximum(), 0xFFFF);
        scan.Finish();
        QTRY_VERIFY(!dialog.isVisible());
    }
    // A reported step 5 of only 2 must not push the value past the maximum: the bar stays exactly
    // full, also after a wait.
    CHeldScan scan(2, 5);
    CSearchProgressDlg dialog(scan);
    dialog.show();
    QTRY_VERIFY(scan.m_bReported);
    QTRY_COMPARE(dialog.ProgressBar()->value(), dialog.ProgressBar()->maximum());
    QTest::qWait(20);
    QCOMPARE(dialog.ProgressBar()->value(), dialog.ProgressBar()->maximum());
    scan.Finish();
    QTRY_VERIFY(!dialog.isVisible());
}

// The walk inside a step moves the bar: in the third step, 1 of 4 folders seen is a quarter of a step.
void TestScanDialogs::progressMovesWithinAStepByFoldersDone() {
    CHeldScan scan(10, 3);
    // {1, 4} is the last report, the 1 of 4 folders from the comment above, and it is the one the
    // bar shows.
    scan.m_folderProgress = {{0, 1}, {1, 4}};
    CSearchProgressDlg dialog(scan);
    dialog.show();
    QTRY_VERIFY(scan.m_bReported);
    const int unit = CSearchProgressDlg::kMaxRange / 10;
    // Two whole steps plus a quarter of one, rounded down by integer division, because step 3 is
    // the one still being walked.
    QTRY_COMPARE(dialog.ProgressBar()->value(), 2 * unit + unit / 4);
    scan.Finish();
    QTRY_VERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestScanDialogs)
#include "test_scan_dialogs.moc"
