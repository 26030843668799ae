// SPDX-License-Identifier: Apache-2.0
// The update command and its dialog against a real HTTP server on 127.0.0.1.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "GuiTestSupport.h"
#include "ScanTestSupport.h"
#include "core/CIniFile.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CUpdateDlg.h"
#include "refdata/RefdataTestKit.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Builds a checklist with a version header and one tab-separated row per id, with the id in the
// first and fourth columns. For example, {1001, 1002} gives rows starting "1001\t" and "1002\t".
std::string CheckList(const std::string& version, const std::vector<int>& ids) {
    std::string text = "#HEADER_START\n" + version + "\n#HEADER_END\n#CHECKLIST_START\n";
    for (int id : ids) {
        const std::string n = std::to_string(id);
        text += n + "\tMaker\tProduct\t" + n + "\tP.EXE\tp.exe\t메이커\t제품\t1000\n";
    }
    return text + "#CHECKLIST_END\n";
}

// One package row, 9001, which lists 1001 as its member, plus an empty SUB section.
std::string Package(const std::string& version) {
    return "#HEADER_START\n" + version +
           "\n#HEADER_END\n#PACKAGE_START\n9001\tSuiteMaker\tSuite\t1001;\n#PACKAGE_END\n#SUB_START\n#SUB_END\n";
}

std::string Filter(const std::string& version) {
    return "#HEADER_START\n" + version + "\n#HEADER_END\n#SWLIST_START\n#SWLIST_END\n";
}

} // namespace

class TestUpdate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void upToDateOrUnreachableShowsAMessageOnly_data();
    void upToDateOrUnreachableShowsAMessageOnly();
    void dialogRunsTheUpdateAndReports();
    void closingWhileDownloadingStopsAndKeepsTheFile();

private:
    // Valid only between init and cleanup, while m_run holds a started app.
    CVeskar5Doc& Doc() { return *m_run->app->GetDocument(); }
    // QVERIFY inside a helper returns only from the helper, so a failed write does not stop the
    // calling test by itself.
    void SetUrl(const std::string& url) {
        QVERIFY(CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "UpdateUrl", url));
    }

    std::unique_ptr<SRunningApp> m_run;
    std::unique_ptr<TempDir> m_site;
    std::unique_ptr<LoopbackHttpServer> m_server;
};

// Each test gets a fresh running app. Its home holds all three reference files at 2024.06.01. A
// separate site folder is served on loopback, and the settings point at that server and at the
// test public key.
void TestUpdate::init() {
    m_run = std::make_unique<SRunningApp>();
    QVERIFY(m_run->started);
    m_run->home.Write("checklist.dat", ReferenceBytes(CheckList("2024.06.01", {1001, 1002})));
    m_run->home.Write("package.dat", ReferenceBytes(Package("2024.06.01")));
    m_run->home.Write("filter.dat", ReferenceBytes(Filter("2024.06.01")));
    m_site = std::make_unique<TempDir>();
    m_server = std::make_unique<LoopbackHttpServer>(m_site->Path());
    QVERIFY(m_server->Started());
    SetUrl(m_server->BaseUrl());
    QVERIFY(CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "UpdatePublicKey",
                                  refdata_test::TestKeyPath("test.pub")));
    // Clears whatever start-up showed, so each test sees only its own messages.
    CMessageBox::TakeShown();
}

void TestUpdate::cleanup() {
    // This is the reverse of init, so the server stops before the folder it serves is removed.
    m_server.reset();
    m_site.reset();
    m_run.reset();
}

// An empty url keeps the test server. "dead" points at a port with no listener, and the ftp URL is
// written as it stands. "unsigned" skips signing. "spoiled" rewrites ver.dat after signing, so it
// no longer matches what was signed.
void TestUpdate::upToDateOrUnreachableShowsAMessageOnly_data() {
    QTest::addColumn<QString>("url"); // empty: the test's server
    QTest::addColumn<QString>("message");
    QTest::newRow("same versions") << QString() << "업데이트 할 파일이 없습니다.";
    QTest::newRow("nothing listening") << "dead" << "인터넷 연결 상태를 확인해 주세요.";
    QTest::newRow("not a usable URL") << "ftp://127.0.0.1/refdata/"
                                      << "업데이트 서버 주소가 올바르지 않습니다.\nVskSetting.ini의 UpdateUrl을 확인해 주세요.";
    QTest::newRow("no signature") << "unsigned"
                                  << "업데이트 서버의 파일에 서명이 없어 업데이트하지 않았습니다.\n관리자에게 문의해 주세요.";
    QTest::newRow("a file changed after signing")
        << "spoiled" << "업데이트 파일의 서명이 올바르지 않아 업데이트하지 않았습니다.\n관리자에게 문의해 주세요.";
}

void TestUpdate::upToDateOrUnreachableShowsAMessageOnly() {
    QFETCH(QString, url);
    QFETCH(QString, message);
    // All three versions equal the local 2024.06.01, so a correctly signed site has nothing to
    // update.
    m_site->Write("ver.dat", "2024.06.01|2024.06.01|2024.06.01\r\n");
    if (url != "unsigned") refdata_test::SignFolder(m_site->Path(), 1);
    if (url == "spoiled") m_site->Write("ver.dat", "2024.07.01|2024.06.01|2024.06.01\r\n");
    if (url == "dead") SetUrl(LoopbackHttpServer::DeadUrl());
    else if (url.startsWith("ftp:")) SetUrl(url.toStdString());
    // A dialog that should not come is closed by a watcher that ends with this test.
    bool dialogShown = false;
    // Polls every 5 ms for a stray update dialog. Being a local, it stops when this test returns.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&dialogShown] {
        if (auto* dialog = qobject_cast<CUpdateDlg*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->CloseButton()->click();
        }
    });
    watcher.start(5);
    // The command runs to the end before returning, so its single message must already have been
    // shown.
    m_run->Frame().OnCommand(CMainFrame::kChecklistUpdate);
    QCOMPARE(CMessageBox::TakeShown(), QStringList({message}));
    QVERIFY(!dialogShown);
    // Every one of these early exits has to restore the cursor.
    QVERIFY(!QApplication::overrideCursor());
}

void TestUpdate::dialogRunsTheUpdateAndReports() {
    // The first and third versions are newer than the local 2024.06.01 and the second is equal.
    // That gives the flags checked below, and the package file, never served, stays at 2024.06.01.
    m_site->Write("ver.dat", "2024.07.01|2024.06.01|2024.07.01\r\n");
    m_site->Write("checklist.dat", ReferenceBytes(CheckList("2024.07.01", {1001, 1002, 1003})));
    m_site->Write("filter.dat", ReferenceBytes(Filter("2024.07.01")));
    refdata_test::SignFolder(m_site->Path(), 1);
    bool checked = false;
    OnNextDialog<CUpdateDlg>([&checked](CUpdateDlg& dialog) {
        QCOMPARE(dialog.windowTitle(), QString("Update"));
        QCOMPARE(dialog.StartButton()->text(), QString("시 작"));
        QCOMPARE(dialog.CloseButton()->text(), QString("종 료"));
        QCOMPARE(dialog.StatusText()->text(), QString("최신 파일을 다운로드 합니다."));
        QCOMPARE(dialog.ProgressBar()->minimum(), 0);
        QCOMPARE(dialog.ProgressBar()->maximum(), 4);
        QCOMPARE(dialog.ProgressBar()->value(), 0);
        QVERIFY(!dialog.ReportEdit()->accessibleName().isEmpty());
        QVERIFY(!dialog.ProgressBar()->accessibleName().isEmpty());
        QVERIFY(dialog.Flags()[0] && !dialog.Flags()[1] && dialog.Flags()[2]);
        QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
        QVERIFY(!dialog.StartButton()->isEnabled());
        // QTRY_COMPARE keeps the event loop running until the worker reports completion or the
        // default wait runs out.
        QTRY_COMPARE(dialog.StatusText()->text(), QString("업데이트를 완료했습니다...."));
        QCOMPARE(dialog.ProgressBar()->value(), 4);
        // Only id 1003 is new against the local checklist, so the report lists just its row, built
        // from the Korean maker and product columns and the id.
        QCOMPARE(dialog.ReportEdit()->toPlainText(),
                 QString("=== 체크리스트 버젼 : 2024.07.01 ===\n메이커 제품 1003\n"
                         "======================================\n=== FILTER 버젼 : 2024.07.01 ===\n"));
        QVERIFY(!dialog.StartButton()->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        SaveShot(dialog, "gui-update.png");
        checked = true;
        // Closing from inside the callback lets OnCommand return, so the checks after it can run.
        dialog.CloseButton()->click();
    });
    m_run->Frame().OnCommand(CMainFrame::kChecklistUpdate);
    QVERIFY(checked);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
    QCOMPARE(Doc().GetCheckList()->GetVersion(), std::string("2024.07.01"));
    QCOMPARE(Doc().GetFilter()->GetVersion(), std::string("2024.07.01"));
    QCOMPARE(Doc().GetPackage()->GetVersion(), std::string("2024.06.01"));
}

void TestUpdate::closingWhileDownloadingStopsAndKeepsTheFile() {
    // The checklist never arrives and the timeout is the default two minutes: only the stop ends it.
    m_server->SetStall("/checklist.dat");
    refdata_test::SignFolder(m_site->Path(), 1);
    const std::string before = ReadFileBytes(m_run->home / "checklist.dat");
    // The dialog is built directly rather than through the command, so the test keeps control
    // while it runs. SetFlags selects only the checklist.
    CUpdateDlg dialog(Doc(), m_server->BaseUrl(), &m_run->Frame());
    dialog.SetFlags({true, false, false});
    dialog.show();
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    // The sums file and its signature are fetched before any data file, and the stalled checklist
    // request then hangs.
    QTRY_COMPARE(m_server->Requests(),
                 (std::vector<std::string>{"/refdata.sums", "/refdata.sums.minisig", "/checklist.dat"}));
    QVERIFY(dialog.IsRunning());
    QTest::keyClick(&dialog, Qt::Key_Escape); // same as "종 료"
    QVERIFY(dialog.isVisible());              // it waits for the worker ...
    QTRY_VERIFY(!dialog.isVisible());         // ... which the stop ends at once
    QVERIFY(!dialog.IsRunning());
    // The stopped download leaves the old checklist byte-for-byte and removes its checklist.tmp.
    QCOMPARE(ReadFileBytes(m_run->home / "checklist.dat"), before);
    QVERIFY(!FileExists(m_run->home / "checklist.tmp"));
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestUpdate)
#include "test_update.moc"
