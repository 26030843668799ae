// SPDX-License-Identifier: Apache-2.0
// Start-up of the desktop program: one instance per user, the activity log around a run, the
// document's three views, the work folder, and the command line.
#include <QProcess>
#include <QtTest>
#include <filesystem>

#include "GuiTestSupport.h"
#include "app/CLogFile.h"
#include "app/CWorkFolders.h"
#include "gui/CFormView.h"
#include "gui/CJoinView.h"
#include "gui/CResultView.h"
#include "gui/CSearchView.h"

namespace {

// The non-empty lines of the run's log, without their time prefix.
QStringList LogTexts(const std::string& path) {
    QStringList texts;
    // The log ends each line with "\r\r\n", so splitting on it yields the lines. The empty piece
    // after the last line, and any blank line, are dropped.
    for (const QString& line : QString::fromStdString(ReadFileBytes(path)).split("\r\r\n")) {
        if (!line.isEmpty()) {
            // Cuts a fixed 11 characters, the length of "HH:MM:SS - ", so the actual time in the
            // prefix never matters.
            texts << line.mid(QString("HH:MM:SS - ").size());
        }
    }
    return texts;
}

// Returns the one entry in the log folder, or "" if the folder is empty. With two or more entries
// it returns the text "more than one log", so any comparison against it fails and shows why.
std::string OnlyLogFile() {
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(CWorkFolders::Logs())) {
        if (!found.empty()) {
            return "more than one log";
        }
        found = entry.path().string();
    }
    return found;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ScriptAllSeams(); }
    void startsWithLogFolderViewsAndTitle();
    void secondInstanceIsRefusedAndFirstUntouched();
    void commandLineHomeMustExist();
};

void TestStartup::startsWithLogFolderViewsAndTitle() {
    std::string log;
    {
        SRunningApp run;
        QVERIFY(run.started);
        // TakeShown returns and clears the messages shown so far. Empty here means start-up raised
        // no message box.
        QVERIFY(CMessageBox::TakeShown().isEmpty());
        CMainFrame& frame = run.Frame();
        QCOMPARE(frame.windowTitle(), QString("Veskar4"));
        QVERIFY(frame.isVisible());
        QVERIFY(std::filesystem::is_directory(CWorkFolders::CheckOut()));

        auto* scan = frame.FindView<CSearchView>();
        auto* join = frame.FindView<CJoinView>();
        auto* result = frame.FindView<CResultView>();
        QVERIFY(scan && join && result);
        // The search view starts active, while the join and result views exist but stay hidden.
        QCOMPARE(frame.GetActiveView(), scan);
        QCOMPARE(QList<int>({scan->ChildId(), join->ChildId(), result->ChildId()}),
                 QList<int>({59648, 59649, 59650}));
        QCOMPARE(QList<int>({scan->ViewCode(), join->ViewCode(), result->ViewCode()}),
                 QList<int>({101, 102, 103}));
        QVERIFY(!join->isVisible() && !result->isVisible());
        QCOMPARE(&scan->GetDocument(), run.app->GetDocument());

        // The path is taken while the app runs, because the END lines are checked in the same file
        // after the app is gone.
        log = OnlyLogFile();
        QCOMPARE(LogTexts(log), QStringList({"<<<<<  START Veskar4  >>>>>", "TYPE : 1"}));
        // Destroying the app appends the END line and the rule line to the log opened at start.
        run.app.reset();
        QCOMPARE(LogTexts(log), QStringList({"<<<<<  START Veskar4  >>>>>", "TYPE : 1",
                                             "<<<<<  END Veskar4 >>>>>",
                                             "==============================="}));
        // The rule line carries its own CR LF, so an empty line follows it.
        QVERIFY(QString::fromStdString(ReadFileBytes(log)).endsWith("=\r\r\n\r\r\n"));
    }
}

void TestStartup::secondInstanceIsRefusedAndFirstUntouched() {
    SRunningApp first;
    QVERIFY(first.started);
    std::string log = OnlyLogFile();
    std::string logBefore = ReadFileBytes(log);

    // The second app uses the first one's home folder while the first is still running.
    CVeskarApp second(first.home.Path());
    // The refused start shows one message, builds no frame or document, and does not touch the
    // first run's log.
    QVERIFY(!second.InitInstance());
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"이미 실행되고 있습니다."}));
    QVERIFY(second.GetMainFrame() == nullptr);
    QVERIFY(second.GetDocument() == nullptr);
    QCOMPARE(ReadFileBytes(log), logBefore);
    QVERIFY(first.Frame().isVisible());

    // Once the first one has ended, the program starts again.
    first.app.reset();
    CVeskarApp third(first.home.Path());
    QVERIFY(third.InitInstance());
    QVERIFY(CMessageBox::TakeShown().isEmpty());
}

// Runs the real executable as a child process for each argument list. It checks the exit code and
// that stderr contains the expected text. The empty text for --help matches any output, so that
// case checks only exit code 0.
void TestStartup::commandLineHomeMustExist() {
    struct SCase {
        QStringList args;
        int exitCode;
        QString stderrHas;
    };
    const SCase cases[] = {
        {{"--home", "/nonexistent/veskar-home"}, 1, "does not exist"},
        {{"--home=/nonexistent/veskar-home"}, 1, "does not exist"},
        {{"--home"}, 2, "needs a folder"},
        {{"--help"}, 0, ""},
    };
    for (const SCase& c : cases) {
        QProcess process;
        process.start(VESKAR_GUI_EXE, c.args);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), c.exitCode);
        // The argument list goes into the failure message, to show which case failed.
        QVERIFY2(QString::fromLocal8Bit(process.readAllStandardError()).contains(c.stderrHas),
                 qPrintable(c.args.join(' ')));
    }
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
