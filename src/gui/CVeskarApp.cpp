// SPDX-License-Identifier: Apache-2.0
#include "gui/CVeskarApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

#include "app/CLogFile.h"
#include "app/CWorkFolders.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CFileCommands.h"
#include "gui/CFormView.h"
#include "gui/CJoinView.h"
#include "gui/CMainFrame.h"
#include "gui/CMessageBox.h"
#include "gui/CCompareCommand.h"
#include "gui/CPrintCommand.h"
#include "gui/CResultView.h"
#include "gui/CSearchView.h"
#include "gui/CUpdateCommand.h"

namespace {

// Korean texts need a font that holds them; the desktop may not default to one.
void UseKoreanFont() {
    const QString family = QStringLiteral("NanumGothic");
    if (!QFontDatabase::families().contains(family)) {
        return;
    }
    QFont font = QApplication::font();
    font.setFamily(family);
    QApplication::setFont(font);
}

} // namespace

CVeskarApp::CVeskarApp(const std::string& lockFolder) : m_lock(lockFolder) {}

CVeskarApp::~CVeskarApp() {
    // The frame writes the END lines as it goes, so the log closes after it.
    m_pFrame.reset();
    if (GetLogSink() == &TheLogFile()) {
        SetLogSink(nullptr);
        TheLogFile().Close();
    }
}

bool CVeskarApp::InitInstance() {
    UseKoreanFont();
    if (!m_lock.Acquire()) {
        CMessageBox::Show(nullptr, QStringLiteral("이미 실행되고 있습니다."));
        return false;
    }
    OpenLog();
    m_pDoc = std::make_unique<CVeskar5Doc>();
    m_pFrame = std::make_unique<CMainFrame>(*m_pDoc);
    CreateViews();
    m_pFileCommands = new CFileCommands(*m_pFrame, *m_pDoc);
    m_pFileCommands->Install();
    if (auto* result = m_pFrame->FindView<CResultView>()) {
        m_pFrame->SetCloseGuard([result] { return result->ConfirmDiscard(); });
        m_pFrame->SetEditGuard([result] { return result->CommitPendingEdit(); });
    }
    CPrintCommand::Install(*m_pFrame);
    CCompareCommand::Install(*m_pFrame);
    CUpdateCommand::Install(*m_pFrame);
    m_pFrame->setWindowTitle(QString::fromStdString(CUtility::LoadText(CUtility::kIdsAppTitle)));
    m_pFrame->show();
    CWorkFolders::MakeCheckOut();
    CWorkFolders::RemoveStaleTemporaries();
    return true;
}

// The program goes on without a log when it cannot be opened. Only a file that cannot be opened in an
// existing folder is worth a message; a folder that cannot be made stays silent.
void CVeskarApp::OpenLog() {
    if (TheLogFile().OpenLog()) {
        SetLogSink(&TheLogFile());
        return;
    }
    if (QFileInfo(QString::fromStdString(CWorkFolders::Logs())).isDir()) {
        CMessageBox::Show(nullptr, QString::fromStdString(TheLogFile().GetError()));
    }
}

// The scan view comes with the frame and is shown first; the other two wait hidden.
void CVeskarApp::CreateViews() {
    CFormView* views[] = {new CSearchView(*m_pDoc), new CJoinView(*m_pDoc), new CResultView(*m_pDoc)};
    for (CFormView* view : views) {
        m_pFrame->AddView(view);
    }
    for (CFormView* view : views) {
        view->OnInitialUpdate();
    }
}
