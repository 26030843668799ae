// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CFormView;
class CToolPanelDlg;
class CVeskar5Doc;
class QMenu;
class QPrinter;
class QStackedWidget;

// The main window: menu, picture toolbar, status bar and one of the document's three views at a time.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Command ids of the menu and the accelerators.
    enum ECommand {
        kFileOpen = 57601,
        kFileExport = 57604,
        kFileCompare = 32790,
        kFilePrint = 32775,
        kPrintSetup = 57606,
        kAppExit = 57665,
        kChecklistUpdate = 32773,
        kSettings = 32774,
        kAppAbout = 57664,
        kPublisherInfo = 32772,
        kOnlineManual = 32771,
    };
    static constexpr int kMinWidth = 735;
    static constexpr int kMinHeight = 600;

    // Writes the run's START lines to the activity log; the destructor writes the END lines.
    explicit CMainFrame(CVeskar5Doc& doc);
    ~CMainFrame() override;

    // Views are added in document order; the first one added is shown.
    void AddView(CFormView* view);
    // Shows the view of the code (101 scan, 102 collection, 103 result); false when there is none.
    bool SwitchView(int viewCode);
    CFormView* GetActiveView() const;
    CFormView* FindView(int viewCode) const;
    // The document's first view of class T, in view order.
    template <class T>
    T* FindView() const {
        for (CFormView* view : m_views) {
            if (auto* match = qobject_cast<T*>(view)) {
                return match;
            }
        }
        return nullptr;
    }

    CVeskar5Doc& GetDocument() const { return m_doc; }
    CToolPanelDlg* ToolPanel() const { return m_pToolPanel; }
    QAction* FindAction(int commandId) const;
    // The printer that print setup configures and printing uses.
    QPrinter& Printer();

    // The screens that own a command install its handler here; a menu item without a handler stays
    // disabled. The optional enabler decides the item's state each time its menu opens.
    void SetCommandHandler(int commandId, std::function<void()> handler,
                           std::function<bool()> enabler = {});
    // Carries out a command as its menu item would (nothing when it has no handler or is disabled).
    void OnCommand(int commandId);
    // Brings every item's enabled state up to date.
    void UpdateCommandStates();

    // While a view works through a long run on the interface thread (the window repaints, input
    // waits), the menu and the toolbar are off and the window does not close.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_bBusy; }

    // Asked before the window closes; a handler answering FALSE keeps it open (unsaved work the user
    // went back to).
    void SetCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    // Asked before any command, a switch to another view and closing: an edit still open on screen is
    // applied first. FALSE (the value was refused and the user told why) stops the command.
    void SetEditGuard(std::function<bool()> guard) { m_editGuard = std::move(guard); }
    bool CommitOpenEdit() { return !m_editGuard || m_editGuard(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    QMenu* AddMenu(const QString& title, const std::vector<std::pair<int, QString>>& items);
    void CreateToolPanel();
    void InstallOwnCommands();
    void OnPrintSetup();
    void OnSettings();

    CVeskar5Doc& m_doc;
    CToolPanelDlg* m_pToolPanel = nullptr;
    QStackedWidget* m_pViews = nullptr;
    std::vector<CFormView*> m_views;
    std::map<int, QAction*> m_actions;
    std::map<int, std::function<void()>> m_handlers;
    std::map<int, std::function<bool()>> m_enablers;
    std::unique_ptr<QPrinter> m_pPrinter;
    std::function<bool()> m_closeGuard;
    std::function<bool()> m_editGuard;
    bool m_bBusy = false;
};
