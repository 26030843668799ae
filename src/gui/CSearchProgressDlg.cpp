// SPDX-License-Identifier: Apache-2.0
#include "gui/CSearchProgressDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/IScanJob.h"

namespace {

const char* const kEnding = "점검을 종료합니다...";

QLabel* MakeText(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Long paths are cut at the dialog's edge instead of widening it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* MakeIcon(QStyle::StandardPixmap kind, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(parent->style()->standardIcon(kind).pixmap(24, 24));
    return icon;
}

} // namespace

CSearchProgressDlg::CSearchProgressDlg(IScanJob& job, QWidget* parent) : QDialog(parent), m_job(job) {
    setObjectName("SearchProgressDlg");
    // A bordered box without caption or system menu: the only way out is the stop button.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    auto* box = new QFrame(this);
    box->setObjectName("ProgressBox");
    box->setFrameShape(QFrame::Box);
    box->setStyleSheet(QStringLiteral("QFrame#ProgressBox { background: rgb(250, 250, 250);"
                                      " border: 1px solid rgb(128, 128, 128); }"
                                      "QLabel { background: transparent; }"));

    m_pFolder = MakeText(QStringLiteral("Directory"), "Static1001", box);
    m_pFile = MakeText(QStringLiteral("File"), "Static1002", box);
    m_pProgress = new QProgressBar(box);
    m_pProgress->setObjectName("Progress1020");
    m_pProgress->setTextVisible(false);
    m_pProgress->setRange(0, 1);
    m_pProgress->setValue(0);
    m_pStop = new QPushButton(QStringLiteral("중 지"), box);
    m_pStop->setObjectName("Button1000");
    m_pStop->setAutoDefault(false);
    connect(m_pStop, &QPushButton::clicked, this, &CSearchProgressDlg::OnStop);

    auto* grid = new QGridLayout;
    grid->addWidget(MakeIcon(QStyle::SP_DirIcon, box), 0, 0);
    grid->addWidget(m_pFolder, 0, 1);
    grid->addWidget(MakeIcon(QStyle::SP_FileIcon, box), 1, 0);
    grid->addWidget(m_pFile, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pProgress, 1);
    bottom->addWidget(m_pStop);
    auto* inner = new QVBoxLayout(box);
    inner->addLayout(grid);
    inner->addLayout(bottom);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    setFixedWidth(460);
}

CSearchProgressDlg::~CSearchProgressDlg() {
    // Only reached early when something else tore the dialog down: the thread must not report into a
    // dialog that is gone.
    if (m_bStarted) {
        if (!m_bEnded) {
            m_job.Stop();
        }
        m_job.Wait();
    }
}

void CSearchProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_bStarted) {
        OnInitDialog();
    }
}

void CSearchProgressDlg::OnInitDialog() {
    m_bStarted = true;
    const int total = std::max(std::clamp(m_job.CountSteps(), 0, kMaxRange), 1);
    // A range of 0..0 would turn the bar into a busy indicator; an empty bar says "nothing to count".
    // Each step gets as many units as the 16-bit range leaves room for.
    m_nScale = kMaxRange / total;
    m_nSteps = 0;
    m_pProgress->setRange(0, total * m_nScale);
    m_pProgress->setValue(0);
    if (!m_job.Start(*this)) {
        m_bEnded = true;
        QMetaObject::invokeMethod(this, [this] { QDialog::done(kStopped); }, Qt::QueuedConnection);
    }
}

void CSearchProgressDlg::OnStop() {
    if (!IsRunning() || m_bStopping) {
        return;
    }
    m_bStopping = true;
    m_pStop->setEnabled(false);
    m_job.Stop();
    m_pFile->setText(QString::fromUtf8(kEnding));
    m_pFolder->setText(QString::fromUtf8(kEnding));
}

void CSearchProgressDlg::OnFolder(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_strFolder = text;
        m_bFolderChanged = true;
    }
    PostTexts();
}

void CSearchProgressDlg::OnFile(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_strFile = text;
        m_bFileChanged = true;
    }
    PostTexts();
}

void CSearchProgressDlg::PostTexts() {
    if (!m_bTextsPosted.exchange(true)) {
        QMetaObject::invokeMethod(this, &CSearchProgressDlg::ShowTexts, Qt::QueuedConnection);
    }
}

void CSearchProgressDlg::OnStep() {
    m_nPendingSteps.fetch_add(1);
    PostSteps();
}

void CSearchProgressDlg::OnFolderProgress(int done, int seen) {
    m_folderProgress.store((static_cast<long long>(done) << 32) | static_cast<uint32_t>(seen));
    PostSteps();
}

void CSearchProgressDlg::PostSteps() {
    if (!m_bStepsPosted.exchange(true)) {
        QMetaObject::invokeMethod(this, &CSearchProgressDlg::ShowSteps, Qt::QueuedConnection);
    }
}

void CSearchProgressDlg::OnEnd(int result) {
    QMetaObject::invokeMethod(this, [this, result] { EndDialog(result); }, Qt::QueuedConnection);
}

void CSearchProgressDlg::ShowTexts() {
    m_bTextsPosted.store(false);
    std::string folder, file;
    bool folderChanged = false, fileChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        std::swap(folderChanged, m_bFolderChanged);
        std::swap(fileChanged, m_bFileChanged);
        folder = m_strFolder;
        file = m_strFile;
    }
    // Once stopping, the texts keep saying so until the thread's last report has come.
    if (m_bStopping) {
        return;
    }
    if (folderChanged) {
        m_pFolder->setText(QString::fromStdString(folder));
    }
    if (fileChanged) {
        m_pFile->setText(QString::fromStdString(file));
    }
}

// The steps done, and within the step under way the part of its folders walked so far (done of seen, so
// it grows as the walk finds more). The bar never moves back; the scan may count more steps than the
// range holds, the bar then stays full.
void CSearchProgressDlg::ShowSteps() {
    m_bStepsPosted.store(false);
    m_nSteps += m_nPendingSteps.exchange(0);
    const long long packed = m_folderProgress.load();
    const long long done = packed >> 32;
    const long long seen = packed & 0xFFFFFFFFll;
    long long value = static_cast<long long>(m_nSteps) * m_nScale;
    // The step under way is the last one counted; its walk fills the unit before it.
    if (m_nSteps > 0 && seen > 0 && done < seen) value -= m_nScale - done * m_nScale / seen;
    value = std::clamp<long long>(value, m_pProgress->value(), m_pProgress->maximum());
    m_pProgress->setValue(static_cast<int>(value));
}

void CSearchProgressDlg::EndDialog(int result) {
    m_bEnded = true;
    m_job.Wait();
    QDialog::done(result == kCompleted ? kCompleted : kStopped);
}

// Enter, Esc and the window's close go nowhere: only the thread's end closes the dialog.
void CSearchProgressDlg::reject() {}
void CSearchProgressDlg::accept() {}

void CSearchProgressDlg::closeEvent(QCloseEvent* event) {
    if (!m_bEnded) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CSearchProgressDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
