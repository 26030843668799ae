// SPDX-License-Identifier: Apache-2.0
#include "gui/CUpdateDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <system_error>

#include "core/CLogSink.h"
#include "core/CUtility.h"
#include "gui/CMessageBox.h"

namespace {

// Hands the update's reports to the dialog's signals; runs on the worker thread.
class CSignalObserver : public IUpdateObserver {
public:
    // Holds a reference to the dialog. The observer is built on the worker's stack in Work and
    // dies before Work returns, while the dialog's destructor joins the worker, so the reference
    // never outlives the dialog.
    explicit CSignalObserver(CUpdateDlg& dialog) : m_dialog(dialog) {}
    // Runs on the worker thread. The signal is connected queued, so OnProgress runs later on the
    // dialog's thread and the worker itself never touches a widget.
    void OnProgress(int position) override { emit m_dialog.ProgressReached(position); }
    void OnReport(const std::string& report) override {
        QString text = QString::fromStdString(report);
        // Carriage returns are stripped so that a report with "\r\n" line ends shows one break per
        // line in the plain text edit.
        text.remove(QLatin1Char('\r'));
        emit m_dialog.ReportChanged(text);
    }
    void OnFailure(const std::string& fileName, const std::string& reason) override {
        // The file name and reason are joined as "file: reason". The queued lambda in the
        // constructor collects each line in m_failures for OnEnded to show.
        emit m_dialog.FailureReported(QString::fromStdString(fileName + ": " + reason));
    }

private:
    CUpdateDlg& m_dialog;
};

} // namespace

CUpdateDlg::CUpdateDlg(IReferenceFiles& files, std::string baseUrl, QWidget* parent)
    : QDialog(parent), m_files(files), m_baseUrl(std::move(baseUrl)) {
    setObjectName("UpdateDlg142");
    setWindowTitle(QStringLiteral("Update"));
    setModal(true);

    m_pStatus = new QLabel(QString::fromUtf8(CRefdataUpdate::kMsgDownloading), this);
    m_pStatus->setObjectName("Static1047");
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName("Progress1046");
    m_pProgress->setAccessibleName(QStringLiteral("진행 상황"));
    // The bar shows no text and starts at 0; the positions reported by the worker are set on it
    // directly.
    m_pProgress->setRange(0, 4);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    m_pReport = new QPlainTextEdit(this);
    m_pReport->setObjectName("Edit1017");
    m_pReport->setAccessibleName(QStringLiteral("업데이트 결과"));
    m_pReport->setReadOnly(true);
    m_pReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pStart = new QPushButton(QStringLiteral("시 작"), this);
    m_pStart->setObjectName("Button1");
    m_pStart->setDefault(true);
    m_pClose = new QPushButton(QStringLiteral("종 료"), this);
    m_pClose->setObjectName("Button2");
    // Only the start button reacts to Enter.
    m_pClose->setAutoDefault(false);
    connect(m_pStart, &QPushButton::clicked, this, &CUpdateDlg::OnOK);
    connect(m_pClose, &QPushButton::clicked, this, &CUpdateDlg::OnCancel);
    // All four connections are queued, and queued events from one thread arrive in the order they
    // were emitted. So UpdateEnded, emitted last, reaches OnEnded only after every earlier
    // progress, report and failure has been handled.
    connect(this, &CUpdateDlg::ProgressReached, this, &CUpdateDlg::OnProgress, Qt::QueuedConnection);
    connect(this, &CUpdateDlg::ReportChanged, this, &CUpdateDlg::OnReport, Qt::QueuedConnection);
    connect(this, &CUpdateDlg::FailureReported, this, [this](const QString& line) { m_failures << line; },
            Qt::QueuedConnection);
    connect(this, &CUpdateDlg::UpdateEnded, this, &CUpdateDlg::OnEnded, Qt::QueuedConnection);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pStart);
    buttons->addWidget(m_pClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pProgress);
    // A stretch of 1 gives the report box all spare height when the dialog is resized.
    layout->addWidget(m_pReport, 1);
    layout->addLayout(buttons);
    resize(420, 320);
}

// If OnEnded has not joined the worker yet, the stop flag ends the download under way, and the
// join makes sure no thread is still using this object after it is destroyed.
CUpdateDlg::~CUpdateDlg() {
    if (m_thread.joinable()) {
        m_bStop = true;
        m_thread.join();
    }
    // Balances the setOverrideCursor in OnOK when the dialog goes before OnEnded could restore the
    // cursor.
    if (m_bRunning) QApplication::restoreOverrideCursor();
}

void CUpdateDlg::OnOK() {
    // accept() also lands here, so Enter would otherwise restart a finished update even though its
    // button is disabled.
    if (m_bRunning || !m_pStart->isEnabled()) return;
    try {
        // The std::thread constructor throws std::system_error when no thread can be created. In
        // that case the dialog stays idle, with m_bRunning false and start still enabled.
        m_thread = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        CMessageBox::Show(this, QString::fromUtf8(CRefdataUpdate::kMsgCannotStart), QMessageBox::Ok,
                          QMessageBox::Critical);
        LogWrite(CRefdataUpdate::kLogCannotStart);
        return;
    }
    // The running state is set only once the thread exists. The worker's signals are queued, so
    // none of them is handled before this line.
    m_bRunning = true;
    m_pStart->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CUpdateDlg::Work() {
    // Runs on the worker thread; the document's reference files are updated into the program
    // folder.
    CRefdataUpdate update(m_files, m_baseUrl, TheUtility().GetProgramFolder());
    // The update polls the dialog's atomic flag, so OnCancel or the destructor can stop it from
    // the GUI thread.
    update.SetStopFlag(&m_bStop);
    // Expected versions apply only after SetExpectedVersions has been called; otherwise the update
    // takes whatever version the server offers.
    if (m_bExpect) {
        update.ExpectVersions(m_expected);
    }
    CSignalObserver observer(*this);
    update.Run(m_flags, &observer);
    // Emitted whether Run finished or was stopped; it is the worker's last act, so the join in
    // OnEnded returns promptly.
    emit UpdateEnded();
}

void CUpdateDlg::OnProgress(int position) { m_pProgress->setValue(position); }

// Each report replaces the whole text, so every report must carry the full text so far.
void CUpdateDlg::OnReport(const QString& report) { m_pReport->setPlainText(report); }

void CUpdateDlg::OnEnded() {
    // The joinable check keeps a second join from throwing.
    if (m_thread.joinable()) m_thread.join();
    m_bRunning = false;
    QApplication::restoreOverrideCursor();
    // The start button stays disabled: the files are what the server has now.
    m_pStatus->setText(QString::fromUtf8(CRefdataUpdate::kMsgFinished));
    // Failures go below the final report rather than into it, because OnReport would overwrite
    // them.
    if (!m_failures.isEmpty()) {
        m_pReport->appendPlainText(QStringLiteral("\n받지 못한 파일 (이전 파일을 그대로 씁니다):\n") + m_failures.join('\n'));
    }
    // A close asked for while running (m_bClosing) is carried out here with QDialog::done, so the
    // dialog closes only after the worker is gone.
    if (m_bClosing) QDialog::done(QDialog::Rejected);
}

void CUpdateDlg::OnCancel() {
    // With no worker running, the dialog closes at once.
    if (!m_bRunning) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    // Closing waits for the worker: the download under way stops, the dialog goes when the worker ends.
    m_bClosing = true;
    m_bStop = true;
    // Disabled so the user sees the close is under way; Esc still reaches OnCancel, which then
    // only sets the same flags again.
    m_pClose->setEnabled(false);
}
