// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>
#include <QStringList>
#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "refdata/CRefdataUpdate.h"

class IReferenceFiles;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The update's window: "시 작" runs the update of the flagged files on a worker thread, the report box
// shows what changed, "종 료" closes. The worker never touches a widget: it reports through queued
// signals. "종 료" (or Esc, or the window's close) while the worker runs stops the download under way
// and closes once the worker has ended, so no thread outlives the dialog.
class CUpdateDlg : public QDialog {
    Q_OBJECT
public:
    // files: the document, whose reference objects the worker replaces while the dialog is open.
    CUpdateDlg(IReferenceFiles& files, std::string baseUrl, QWidget* parent = nullptr);
    ~CUpdateDlg() override;

    void SetFlags(const std::array<bool, CRefdataUpdate::kFileCount>& flags) { m_flags = flags; }
    const std::array<bool, CRefdataUpdate::kFileCount>& Flags() const { return m_flags; }
    // The versions the server's ver.dat named at the check: a file of another version (a publication
    // under way meanwhile) is refused.
    void SetExpectedVersions(const std::array<std::string, CRefdataUpdate::kFileCount>& versions) {
        m_expected = versions;
        m_bExpect = true;
    }

    QPushButton* StartButton() const { return m_pStart; }
    QPushButton* CloseButton() const { return m_pClose; }
    QProgressBar* ProgressBar() const { return m_pProgress; }
    QPlainTextEdit* ReportEdit() const { return m_pReport; }
    QLabel* StatusText() const { return m_pStatus; }
    bool IsRunning() const { return m_bRunning; }

    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

signals:
    // Emitted on the worker thread; delivered queued on the dialog's.
    void ProgressReached(int position);
    void ReportChanged(const QString& report);
    void UpdateEnded();
    void FailureReported(const QString& line);

private:
    void OnProgress(int position);
    void OnReport(const QString& report);
    void OnEnded();
    void Work();

    IReferenceFiles& m_files;
    std::string m_baseUrl;
    std::array<bool, CRefdataUpdate::kFileCount> m_flags{};
    std::array<std::string, CRefdataUpdate::kFileCount> m_expected;
    bool m_bExpect = false;
    QStringList m_failures; // each failed file and why, shown under the report at the end
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pClose = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPlainTextEdit* m_pReport = nullptr;
    QLabel* m_pStatus = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    bool m_bRunning = false;
    bool m_bClosing = false;
};
