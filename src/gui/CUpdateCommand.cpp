// SPDX-License-Identifier: Apache-2.0
#include "gui/CUpdateCommand.h"

#include <QApplication>

#include "core/CLogSink.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CMainFrame.h"
#include "gui/CMessageBox.h"
#include "gui/CUpdateDlg.h"
#include "refdata/CRefdataUpdate.h"

namespace {

// Restores the arrow cursor on every way out.
class CWaitCursor {
public:
    // The wait cursor is pushed at construction; Restore pops it at most once, so an early Restore
    // followed by the destructor does not pop a cursor this object never set.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { Restore(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {
        if (!m_bOn) return;
        m_bOn = false;
        QApplication::restoreOverrideCursor();
    }

private:
    bool m_bOn = true;
};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

void CUpdateCommand::Install(CMainFrame& frame) {
    // The frame is captured by reference, and its document is fetched each time the command runs.
    frame.SetCommandHandler(CMainFrame::kChecklistUpdate,
                            [&frame] { OnCheckListUpdate(&frame, frame.GetDocument()); });
}

void CUpdateCommand::OnCheckListUpdate(QWidget* parent, CVeskar5Doc& doc) {
    CWaitCursor wait;
    std::string baseUrl, error;
    if (!CRefdataUpdate::ResolveBaseUrl("", baseUrl, error)) {
        // The cursor is restored before the message box, so the box does not appear under the wait
        // cursor.
        wait.Restore();
        LogWrite("UPDATE URL : " + error);
        CMessageBox::Show(parent, QStringLiteral("업데이트 서버 주소가 올바르지 않습니다.\n"
                                                 "VskSetting.ini의 UpdateUrl을 확인해 주세요."));
        return;
    }
    CRefdataUpdate update(doc, baseUrl, TheUtility().GetProgramFolder());
    const CRefdataUpdate::SVersionCheck check = update.CheckVersions();
    // The version check runs under the wait cursor, which is restored before any result is shown.
    wait.Restore();
    switch (check.result) {
    case CRefdataUpdate::SVersionCheck::kDownloadFailed:
        CMessageBox::Show(parent, Text(CRefdataUpdate::kMsgNoConnection));
        return;
    case CRefdataUpdate::SVersionCheck::kOpenFailed:
        CMessageBox::Show(parent, Text(CRefdataUpdate::kMsgVersionFileFailed));
        return;
    case CRefdataUpdate::SVersionCheck::kUnsigned:
        CMessageBox::Show(parent, Text(CRefdataUpdate::kMsgUnsigned));
        return;
    case CRefdataUpdate::SVersionCheck::kBadSignature:
        CMessageBox::Show(parent, Text(CRefdataUpdate::kMsgBadSignature));
        return;
    case CRefdataUpdate::SVersionCheck::kUpToDate:
        CMessageBox::Show(parent, Text(CRefdataUpdate::kMsgUpToDate), QMessageBox::Ok, QMessageBox::Information);
        return;
    // Only kUpdateNeeded falls through to the dialog; each other result shows its message and
    // returns.
    case CRefdataUpdate::SVersionCheck::kUpdateNeeded: break;
    }
    CUpdateDlg dialog(doc, baseUrl, parent);
    // The dialog is given the check's flags and the server's versions before it runs.
    dialog.SetFlags(check.flags);
    dialog.SetExpectedVersions(check.server);
    dialog.exec();
}
