// SPDX-License-Identifier: Apache-2.0
#include "gui/CPrintCommand.h"

#include <QFileInfo>

#include "app/CWorkFolders.h"
#include "core/CFileLock.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CFileDialog.h"
#include "gui/CMainFrame.h"
#include "gui/CMessageBox.h"
#include "gui/CReportPrintDlg.h"
#include "gui/CResultView.h"

namespace {

// The result view's code, as SwitchView takes it.
constexpr int kResultView = 103;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Offers to load a saved result; answers the loaded result, or nullptr when the user declined, cancelled
// or the file did not load (the user has been told).
CRstFile* LoadSavedResult(CMainFrame& frame) {
    CVeskar5Doc& doc = frame.GetDocument();
    // Any result in memory is dropped before asking, so a declined or failed load leaves nothing
    // loaded.
    doc.ReleaseRst();
    if (!CMessageBox::AskYesNo(&frame, QString::fromUtf8(CPrintCommand::kAskLoad))) return nullptr;
    const std::string folder = CWorkFolders::MadeOrProgramFolder(CWorkFolders::Rst());
    const QString path = CFileDialog::GetOpenFileName(&frame, QStringLiteral("열기"), Q(folder),
                                                      QStringLiteral("RST File (*.rst)"));
    if (path.isEmpty()) return nullptr;
    // The switch comes before the load, so a failed load still leaves the result view on screen.
    frame.SwitchView(kResultView);
    doc.ReleaseRst();
    CFileLock lock;
    // A file still locked when the wait runs out is refused with the view's busy message, and
    // nothing is loaded.
    if (lock.Lock(path.toStdString(), CResultView::kLockWaitMs) == CFileLock::kBusy) {
        CMessageBox::Show(&frame, CResultView::BusyMessage(path));
        return nullptr;
    }
    if (!doc.GetRst()->Load(path.toStdString())) {
        CMessageBox::Show(&frame, Q(CUtility::LoadText(CUtility::kIdsFileNotLoaded)));
        // Released again after a failed load, so the document does not keep what the load left
        // behind.
        doc.ReleaseRst();
        return nullptr;
    }
    if (CResultView* view = frame.FindView<CResultView>()) {
        view->ShowResult();
        view->RememberLoadedFile(path.toStdString(), lock.Identity());
    }
    // For example, loading "a.rst" gives the title "a.rst - " followed by the application title
    // text.
    frame.setWindowTitle(QFileInfo(path).fileName() + " - " + Q(CUtility::LoadText(CUtility::kIdsAppTitle)));
    return doc.GetRst();
}

} // namespace

void CPrintCommand::Install(CMainFrame& frame) {
    frame.SetCommandHandler(CMainFrame::kFilePrint, [&frame] { Run(frame); });
}

void CPrintCommand::Run(CMainFrame& frame) {
    CRstFile* rst = frame.GetDocument().GetRst();
    if (!rst->IsLoaded()) {
        // With nothing loaded, the command first offers a saved file; any refusal or failure ends
        // it with nothing printed.
        rst = LoadSavedResult(frame);
        if (!rst) return;
    }
    // A result edited since its last save prints from memory; only one never saved asks first.
    if (!rst->IsSaved()) {
        if (!CMessageBox::AskYesNo(&frame, QString::fromUtf8(kAskSave))) return;
        CResultView* view = frame.FindView<CResultView>();
        // Saving goes through the result view; with no such view, or when its check or save fails,
        // nothing is printed.
        if (!view || !view->CheckAndSave()) return;
    }
    // The frame's printer is passed so that choices from print setup and page setup carry into
    // this dialog.
    CReportPrintDlg dialog(*frame.GetDocument().GetRst(), frame.Printer(), &frame);
    dialog.exec();
}
