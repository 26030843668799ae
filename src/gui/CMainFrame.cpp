// SPDX-License-Identifier: Apache-2.0
#include "gui/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>

#include "app/CLogFile.h"
#include "core/CUtility.h"
#include "gui/CAboutDlg.h"
#include "gui/CFormView.h"
#include "gui/CJoinView.h"
#include "gui/CPublisherDlg.h"
#include "gui/CSettingDlg.h"
#include "gui/CShell.h"
#include "gui/CToolPanelDlg.h"
#include "gui/CWebLinks.h"

namespace {

// A separator in a menu's item list.
constexpr int kSeparator = 0;

// The caption comes from the program's string table by its id.
std::string AppTitle() { return CUtility::LoadText(CUtility::kIdsAppTitle); }

} // namespace

CMainFrame::CMainFrame(CVeskar5Doc& doc) : m_doc(doc) {
    // Start lines are written when the frame is built and end lines in the destructor, so the log
    // brackets the window's lifetime.
    TheLogFile().WriteStartLines();

    setObjectName("MainFrame");
    setWindowTitle(QString::fromStdString(AppTitle()));
    setMinimumSize(kMinWidth, kMinHeight);
    m_pViews = new QStackedWidget(this);
    setCentralWidget(m_pViews);
    statusBar()->showMessage(QStringLiteral("준비"));
    // Menus come first: SetCommandHandler in InstallOwnCommands refreshes the states of the
    // actions already made, and the tool panel must exist before SwitchView or SetBusy use it.
    CreateMenus();
    CreateToolPanel();
    InstallOwnCommands();
    // The first size is the minimum plus 65 by 40 pixels.
    resize(kMinWidth + 65, kMinHeight + 40);
}

CMainFrame::~CMainFrame() {
    TheLogFile().WriteEndLines();
}

void CMainFrame::CreateMenus() {
    // Entries with id kSeparator (0) become separators, so no command can use id 0.
    AddMenu(QStringLiteral("파일(&F)"), {
                                            {kFileOpen, QStringLiteral("열기(&O)...\tCtrl+O")},
                                            {kFileExport, QStringLiteral("내보내기(&A)...")},
                                            {kFileCompare, QStringLiteral("결과 비교(&D)...")},
                                            {kSeparator, {}},
                                            {kFilePrint, QStringLiteral("인쇄(&P)...\tCtrl+P")},
                                            {kPrintSetup, QStringLiteral("인쇄 설정(&R)...")},
                                            {kSeparator, {}},
                                            {kAppExit, QStringLiteral("종료(&X)")},
                                        });
    AddMenu(QStringLiteral("도구(&T)"),
            {
                {kChecklistUpdate, QStringLiteral("체크리스트갱신(&U)...\tCtrl+U")},
                {kSeparator, {}},
                {kSettings, QStringLiteral("환경설정(&C)")},
            });
    AddMenu(QStringLiteral("도움말(&H)"), {
                                               {kAppAbout, QStringLiteral("Veskar4 정보(&A)...")},
                                               {kPublisherInfo, QStringLiteral("제작사 정보(&I)...")},
                                               {kSeparator, {}},
                                               {kOnlineManual, QStringLiteral("온라인도움말")},
                                           });
    // The part of a caption after the tab is only shown in the menu; the working shortcuts are set
    // here.
    FindAction(kFileOpen)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FindAction(kFilePrint)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    FindAction(kChecklistUpdate)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
}

QMenu* CMainFrame::AddMenu(const QString& title, const std::vector<std::pair<int, QString>>& items) {
    QMenu* menu = menuBar()->addMenu(title);
    for (const auto& [id, text] : items) {
        if (id == kSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(text);
        action->setData(id);
        // The accelerators work while a view has the focus, whatever widget holds it.
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        // Actions are kept by command id, so a later action with the same id replaces the earlier
        // one in the map.
        m_actions[id] = action;
    }
    // States are asked afresh each time a menu opens, so enablers see the current state of the
    // document and views.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    return menu;
}

void CMainFrame::CreateToolPanel() {
    m_pToolPanel = new CToolPanelDlg(this);
    auto* rebar = new QToolBar(this);
    rebar->setObjectName("Rebar");
    rebar->setAllowedAreas(Qt::TopToolBarArea);
    rebar->setFloatable(false);
    rebar->setMovable(true); // keeps the gripper visible
    rebar->setContextMenuPolicy(Qt::PreventContextMenu);
    rebar->addWidget(m_pToolPanel);
    addToolBar(Qt::TopToolBarArea, rebar);
    connect(m_pToolPanel, &CToolPanelDlg::ViewRequested, this, &CMainFrame::SwitchView);
    // The update button behaves exactly like the menu item.
    connect(m_pToolPanel, &CToolPanelDlg::UpdateRequested, this,
            [this] { OnCommand(kChecklistUpdate); });
    // The print button, the print item and Ctrl+P are one command.
    connect(m_pToolPanel, &CToolPanelDlg::PrintRequested, this, [this] { OnCommand(kFilePrint); });
}

void CMainFrame::InstallOwnCommands() {
    SetCommandHandler(kPrintSetup, [this] { OnPrintSetup(); });
    SetCommandHandler(kAppExit, [this] { close(); });
    SetCommandHandler(kSettings, [this] { OnSettings(); });
    SetCommandHandler(kAppAbout, [this] { CAboutDlg(this).exec(); });
    SetCommandHandler(kPublisherInfo, [this] { CPublisherDlg(this).exec(); });
    SetCommandHandler(kOnlineManual, [] { CShell::Open(CWebLinks::Manual()); });
}

void CMainFrame::SetCommandHandler(int commandId, std::function<void()> handler,
                                   std::function<bool()> enabler) {
    // A registered handler enables its action; an enabler, when given, is asked at each update,
    // and without one any earlier enabler is dropped so the command stays enabled.
    m_handlers[commandId] = std::move(handler);
    if (enabler) {
        m_enablers[commandId] = std::move(enabler);
    } else {
        m_enablers.erase(commandId);
    }
    UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates() {
    for (const auto& [id, action] : m_actions) {
        // An action without a handler is disabled; kFileOpen, for example, stays grey until a
        // handler is set for it.
        bool enabled = m_handlers.count(id) != 0;
        auto enabler = m_enablers.find(id);
        if (enabled && enabler != m_enablers.end()) {
            enabled = enabler->second();
        }
        action->setEnabled(enabled);
    }
}

void CMainFrame::OnCommand(int commandId) {
    // Shortcuts and tool panel buttons reach here without a menu being opened, so busy state,
    // handler and enabler are checked again here.
    if (m_bBusy) {
        return;
    }
    auto handler = m_handlers.find(commandId);
    if (handler == m_handlers.end()) {
        return;
    }
    auto enabler = m_enablers.find(commandId);
    if (enabler != m_enablers.end() && !enabler->second()) {
        return;
    }
    // A pending edit is committed before any command runs; if the commit fails the command is
    // dropped.
    if (!CommitOpenEdit()) {
        return;
    }
    handler->second();
}

QAction* CMainFrame::FindAction(int commandId) const {
    auto it = m_actions.find(commandId);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::AddView(CFormView* view) {
    m_views.push_back(view);
    m_pViews->addWidget(view);
}

CFormView* CMainFrame::GetActiveView() const {
    return qobject_cast<CFormView*>(m_pViews->currentWidget());
}

CFormView* CMainFrame::FindView(int viewCode) const {
    for (CFormView* view : m_views) {
        if (view->ViewCode() == viewCode) {
            return view;
        }
    }
    return nullptr;
}

bool CMainFrame::SwitchView(int viewCode) {
    CFormView* old = GetActiveView();
    // Asking for the view already shown succeeds without doing anything.
    if (old && old->ViewCode() == viewCode) {
        return true;
    }
    CFormView* view = FindView(viewCode);
    // An unknown view code or a failed commit keeps the old view, and the tool panel is set back
    // to it since it may already show the clicked view.
    if (!view || !CommitOpenEdit()) {
        if (old) {
            m_pToolPanel->SetCurrentView(old->ViewCode()); // the toolbar shows the view that stays
        }
        return false;
    }
    m_pToolPanel->SetCurrentView(viewCode);
    // The collection view rereads its IPT list each time it is shown.
    if (auto* join = qobject_cast<CJoinView*>(view)) {
        join->RefreshIptList();
    }
    if (old) {
        // The views trade ids: the old one takes the id the new one had, and the new one takes
        // kFirstPaneId.
        old->SetChildId(view->ChildId());
    }
    view->SetChildId(CFormView::kFirstPaneId);
    m_pViews->setCurrentWidget(view);
    // Handlers may have changed with the view, so the action states are refreshed.
    UpdateCommandStates();
    return true;
}

QPrinter& CMainFrame::Printer() {
    // The printer is made on first use and kept, so page setup choices carry over to later
    // printing.
    if (!m_pPrinter) {
        m_pPrinter = std::make_unique<QPrinter>();
    }
    return *m_pPrinter;
}

void CMainFrame::OnPrintSetup() {
    QPageSetupDialog dialog(&Printer(), this);
    dialog.exec();
}

void CMainFrame::OnSettings() {
    CSettingDlg dialog(this);
    dialog.exec();
}

void CMainFrame::SetBusy(bool busy) {
    m_bBusy = busy;
    // OnCommand and closeEvent also check m_bBusy, so commands and closing are refused even when
    // they do not come through the disabled menu bar or tool panel.
    menuBar()->setEnabled(!busy);
    m_pToolPanel->setEnabled(!busy);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Closing is refused while busy, when a pending edit cannot be committed, or when a close
    // guard is set and answers false.
    if (m_bBusy || !CommitOpenEdit() || (m_closeGuard && !m_closeGuard())) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
