// SPDX-License-Identifier: Apache-2.0
// Takes the screenshots of the desktop program shown in the README: the user-information dialog, the
// progress dialog of a running scan and the main window with the scan view after the scan. Runs on a
// real X display (tests/gui/screenshots.sh starts one with xvfb-run) and grabs the screen itself, so the
// pictures show what a user sees.
//
//   gui_screenshots HOME PC_ROOT OUTDIR
//   gui_screenshots --views HOME OUTDIR
//
// HOME holds the reference files; PC_ROOT is an offline Windows system (a sample PC from veskar-mkpc).
// With --views, HOME is an audited organisation's home (the sample organisation's, kept by the demo): the
// collection view after collecting its IPT files, and the result view of its result with the company
// panel and the installation list shown, after a count was edited.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>

#include "ScanTestSupport.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CFileCommands.h"
#include "gui/CFileDialog.h"
#include "gui/CJoinView.h"
#include "gui/CListCtrl.h"
#include "gui/CResultView.h"
#include "gui/result/CProgramListModel.h"
#include "gui/result/CQuantityListCtrl.h"
#include "gui/CMainFrame.h"
#include "gui/CMessageBox.h"
#include "gui/CSearchProgressDlg.h"
#include "gui/CSearchThreadJob.h"
#include "gui/CSearchView.h"
#include "gui/CUserInfoDlg.h"
#include "gui/CVeskarApp.h"
#include "scan/CScanSession.h"

namespace {

QString g_outDir;
int g_failures = 0;

void Grab(QWidget& window, const QString& name) {
    const QRect area = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = g_outDir + "/" + name;
    if (shot.isNull() || !shot.save(path)) {
        fprintf(stderr, "gui_screenshots: could not save %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    printf("%s\n", qPrintable(path));
}

// Passes the real scan's reports on, but holds its end until the progress dialog has been photographed.
class CHeldEnd : public ISearchObserver {
public:
    explicit CHeldEnd(ISearchObserver& target) : m_target(target) {}
    void OnFolder(const std::string& text) override { m_target.OnFolder(text); }
    void OnFile(const std::string& text) override { m_target.OnFile(text); }
    void OnStep() override { m_target.OnStep(); }
    void OnEnd(int result) override {
        m_bAtEnd = true;
        while (!m_bRelease) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_target.OnEnd(result);
    }
    std::atomic<bool> m_bAtEnd{false};
    std::atomic<bool> m_bRelease{false};

private:
    ISearchObserver& m_target;
};

class CPhotographedScan : public IScanJob {
public:
    explicit CPhotographedScan(std::unique_ptr<CSearchThreadJob> job) : m_pJob(std::move(job)) {}
    int CountSteps() const override { return m_pJob->CountSteps(); }
    bool Start(ISearchObserver& observer) override {
        m_pHeld = std::make_unique<CHeldEnd>(observer);
        return m_pJob->Start(*m_pHeld);
    }
    void Stop() override { m_pJob->Stop(); }
    void Wait() override { m_pJob->Wait(); }
    CHeldEnd& Held() { return *m_pHeld; }

private:
    std::unique_ptr<CSearchThreadJob> m_pJob;
    std::unique_ptr<CHeldEnd> m_pHeld;
};

// Runs fn once the condition holds, checking every 20 ms.
void When(std::function<bool()> condition, std::function<void()> fn) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, fn] {
        if (!condition()) return;
        timer->stop();
        timer->deleteLater();
        fn();
    });
    timer->start(20);
}

// The collection and result views over the sample organisation's files.
int RunViews(int argc, char** argv) {
    TheUtility().SetProgramFolder(argv[2]);
    const QString home = QString::fromLocal8Bit(argv[2]);
    g_outDir = QString::fromLocal8Bit(argv[3]);
    QApplication application(argc, argv);
    CMessageBox::SetScripted(true);
    CFileDialog::SetScripted(true);
    CVeskarApp veskar(argv[2]);
    if (!veskar.InitInstance()) return 1;
    CMainFrame& frame = *veskar.GetMainFrame();
    frame.move(0, 0);
    frame.resize(1000, 760);
    const QStringList results = QDir(home + "/CheckOut/RST").entryList({"*.rst"}, QDir::Files, QDir::Name);
    if (results.isEmpty()) {
        fputs("gui_screenshots: no result in HOME/CheckOut/RST\n", stderr);
        return 1;
    }
    QTimer::singleShot(500, [&] {
        frame.SwitchView(CFormView::kJoinView);
        CJoinView& join = *frame.FindView<CJoinView>();
        join.IptList()->SetAllChecks(true);
        join.CheckAllBox()->setChecked(true);
        CFileDialog::SetNextFileName(home + "/CheckOut/TLS/" + QString::fromStdString(CUtility::GetTimeStamp(true)) + ".tls");
        join.OnCollect();
        join.ProgramList()->SelectItem(3);
        for (int row : {0, 1, 3, 4}) join.ProgramList()->SetCheck(row, true);
        QTimer::singleShot(500, [&] {
            Grab(frame, "gui-join-view.png");
            veskar.GetFileCommands()->OpenFile(home + "/CheckOut/RST/" + results.last());
            CResultView& view = *frame.FindView<CResultView>();
            view.OnToggleInstall();
            CQuantityListCtrl& list = *view.ProgramList();
            // A count edited in place: one licence more for the first program with copies.
            int row = 0;
            while (row + 1 < view.ProgramModel()->rowCount() &&
                   view.ProgramModel()->CellText(row, CProgramListModel::kCopies).toInt() <= 0) {
                ++row;
            }
            const int genuine = view.ProgramModel()->CellText(row, CProgramListModel::kGenuine).toInt();
            list.StartEdit(row, CProgramListModel::kGenuine, QString::number(genuine + 1));
            list.OnEditorKey(Qt::Key_Return);
            list.setCurrentIndex(view.ProgramModel()->index(row, 0));
            list.selectRow(row);
            view.ShowInstallInfo(view.ProgramModel()->ProgramOf(row));
            CMessageBox::TakeShown();
            QTimer::singleShot(500, [&] {
                Grab(frame, "gui-result-view.png");
                QApplication::quit();
            });
        });
    });
    application.exec();
    const QStringList shown = CMessageBox::TakeShown();
    if (!shown.isEmpty()) fprintf(stderr, "gui_screenshots: %s\n", qPrintable(shown.join(" / ")));
    return g_failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--views") return RunViews(argc, argv);
    if (argc != 4) {
        fputs("usage: gui_screenshots HOME PC_ROOT OUTDIR\n", stderr);
        return 2;
    }
    TheUtility().SetProgramFolder(argv[1]);
    const QString pcRoot = QString::fromLocal8Bit(argv[2]);
    g_outDir = QString::fromLocal8Bit(argv[3]);
    QApplication application(argc, argv);
    CMessageBox::SetScripted(true); // the completion message would wait for a click

    CVeskarApp veskar(argv[1]);
    if (!veskar.InitInstance()) return 1;
    CMainFrame& frame = *veskar.GetMainFrame();
    frame.move(0, 0);
    frame.resize(1000, 640);
    CSearchView& view = *frame.FindView<CSearchView>();
    view.SetTargetFolder(pcRoot);

    CPhotographedScan* scan = nullptr;
    view.SetJobFactory([&](const IScanTarget& target, CIptFile& ipt, const CCheckListFile& checkList) {
        auto job = std::make_unique<CPhotographedScan>(
            std::make_unique<CSearchThreadJob>(*veskar.GetDocument(), target, ipt, checkList));
        scan = job.get();
        OnNextDialog<CSearchProgressDlg>([&scan](CSearchProgressDlg& dialog) {
            CSearchProgressDlg* shown = &dialog;
            When([&scan] { return scan->Held().m_bAtEnd.load(); },
                 [&scan, shown] {
                     QTimer::singleShot(400, [&scan, shown] {
                         Grab(*shown, "gui-progress.png");
                         scan->Held().m_bRelease = true;
                     });
                 });
        });
        return job;
    });
    OnNextDialog<CUserInfoDlg>([](CUserInfoDlg& dialog) {
        dialog.GroupEdit()->setText(QStringLiteral("경영지원팀"));
        dialog.BrandPcButton()->setChecked(true);
        CUserInfoDlg* shown = &dialog;
        QTimer::singleShot(400, [shown] {
            Grab(*shown, "gui-userinfo.png");
            shown->OkButton()->click();
        });
    });
    QTimer::singleShot(500, [&] {
        view.OnStart();
        view.List()->SelectItem(2);
        QTimer::singleShot(500, [&] {
            Grab(frame, "gui-scan-view.png");
            const QStringList shown = CMessageBox::TakeShown();
            if (shown != QStringList({QString::fromUtf8(CScanSession::kScanDone)})) {
                fprintf(stderr, "gui_screenshots: the scan said %s\n", qPrintable(shown.join(" / ")));
                ++g_failures;
            }
            QApplication::quit();
        });
    });
    application.exec();
    return g_failures == 0 ? 0 : 1;
}
