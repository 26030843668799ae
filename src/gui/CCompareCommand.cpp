// SPDX-License-Identifier: Apache-2.0
#include "gui/CCompareCommand.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <memory>

#include "app/CWorkFolders.h"
#include "core/CUtility.h"
#include "gui/CFileDialog.h"
#include "gui/CMainFrame.h"
#include "gui/CMessageBox.h"
#include "gui/CReportPrintDlg.h"
#include "report/CComparisonPage.h"
#include "result/CResultDiff.h"
#include "result/CRstFile.h"

namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Returns an empty string when the user cancels. Both letter cases of the extension are offered
// because Linux file names are case-sensitive.
QString ChooseResult(CMainFrame& frame, const char* caption) {
    const std::string folder = CWorkFolders::MadeOrProgramFolder(CWorkFolders::Rst());
    return CFileDialog::GetOpenFileName(&frame, QString::fromUtf8(caption), Q(folder),
                                        QStringLiteral("RST File (*.rst *.RST)"));
}

}  // namespace

void CCompareCommand::Install(CMainFrame& frame) {
    // The handler holds frame by reference, so it relies on being stored on that same frame.
    frame.SetCommandHandler(CMainFrame::kFileCompare, [&frame] { Run(frame); });
}

std::string CCompareCommand::MakePage(const QString& oldPath, const QString& newPath, QString& failedPath) {
    // The comparison needs of the history only which program was found on which PC.
    CRstFile older, newer;
    // The older file is read first, so when both fail, failedPath names the older one.
    if (!older.LoadForReports(oldPath.toStdString())) {
        failedPath = oldPath;
        return {};
    }
    if (!newer.LoadForReports(newPath.toStdString())) {
        failedPath = newPath;
        return {};
    }
    CResultDiff diff;
    diff.Compare(older, newer);
    // The page is titled with the bare file names, without their folders.
    return CComparisonPage::Page(diff, QFileInfo(oldPath).fileName().toStdString(),
                                 QFileInfo(newPath).fileName().toStdString());
}

void CCompareCommand::Run(CMainFrame& frame) {
    const QString oldPath = ChooseResult(frame, kOldCaption);
    if (oldPath.isEmpty()) return;
    const QString newPath = ChooseResult(frame, kNewCaption);
    if (newPath.isEmpty()) return;

    // Two results of thousands of PCs take a while to read: the work runs on a thread of its own, and
    // the window keeps painting (its commands off) until it ends.
    std::string page;
    QString failed;
    QEventLoop loop;
    // page and failed are captured by reference and written only on the worker. They are read here
    // only after wait().
    std::unique_ptr<QThread> worker(QThread::create([&] { page = MakePage(oldPath, newPath, failed); }));
    // The worker emits finished from its own thread, so quit is queued to this loop. It is still
    // handled if the thread ends before exec starts.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    frame.SetBusy(true);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop may quit just before the thread has fully stopped, and deleting a running QThread
    // is fatal, so this waits before the unique_ptr goes.
    worker->wait();
    frame.SetBusy(false);

    // MakePage returns an empty page only when a file fails to load, and then failed is set.
    if (page.empty()) {
        CMessageBox::Show(
            &frame, QFileInfo(failed).fileName() + "\n" + Q(CUtility::LoadText(CUtility::kIdsFileNotLoaded)));
        return;
    }
    CReportPrintDlg dialog(QString::fromUtf8(kPageName), CComparisonPage::kFileName, page, frame.Printer(),
                           &frame);
    dialog.exec();
}
