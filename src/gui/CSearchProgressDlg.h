// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>
#include <atomic>
#include <mutex>
#include <string>

#include "scan/ISearchObserver.h"

class IScanJob;
class QLabel;
class QProgressBar;
class QPushButton;

// The window a scan runs in: what the scan is looking at, a progress bar and the stop button. It starts
// the scan when it is shown and closes only when the scan's thread says it has ended (1 ran to the end,
// 2 stopped), which is then the dialog's result; Enter, Esc and the window's close do nothing, so the
// dialog and the IPT object outlive the thread.
//
// The scan thread never touches a widget: its reports are queued to the dialog's thread. Texts and steps
// are folded while one hand-over is pending, so a fast walk cannot flood the event queue.
class CSearchProgressDlg : public QDialog, public ISearchObserver {
    Q_OBJECT
public:
    static constexpr int kCompleted = 1;
    static constexpr int kStopped = 2;
    // The bar's range is held to a 16-bit count, as the Windows control held it.
    static constexpr int kMaxRange = 0xFFFF;

    explicit CSearchProgressDlg(IScanJob& job, QWidget* parent = nullptr);
    ~CSearchProgressDlg() override;

    QPushButton* StopButton() const { return m_pStop; }
    QLabel* FolderText() const { return m_pFolder; }
    QLabel* FileText() const { return m_pFile; }
    QProgressBar* ProgressBar() const { return m_pProgress; }
    bool IsRunning() const { return m_bStarted && !m_bEnded; }

    // ISearchObserver, called on the scan thread.
    void OnFolder(const std::string& text) override;
    void OnFile(const std::string& text) override;
    void OnStep() override;
    void OnFolderProgress(int done, int seen) override;
    void OnEnd(int result) override;

    void reject() override;
    void accept() override;

public slots:
    void OnStop();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    void PostTexts();
    void ShowTexts();
    void ShowSteps();
    void PostSteps();
    void EndDialog(int result);

    IScanJob& m_job;
    QLabel* m_pFolder = nullptr;
    QLabel* m_pFile = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pStop = nullptr;
    bool m_bStarted = false;
    bool m_bEnded = false;
    bool m_bStopping = false;

    // Shared with the scan thread.
    std::mutex m_textLock;
    std::string m_strFolder;
    std::string m_strFile;
    bool m_bFolderChanged = false;
    bool m_bFileChanged = false;
    std::atomic<bool> m_bTextsPosted{false};
    std::atomic<int> m_nPendingSteps{0};
    // The bar counts each step as m_nScale units, so that the folders walked within a step can move it.
    int m_nScale = 1;
    int m_nSteps = 0;
    std::atomic<long long> m_folderProgress{0}; // done << 32 | seen, the latest report
    std::atomic<bool> m_bStepsPosted{false};
};
