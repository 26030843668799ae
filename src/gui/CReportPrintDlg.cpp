// SPDX-License-Identifier: Apache-2.0
#include "gui/CReportPrintDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "gui/CMessageBox.h"
#include "print/CReportPrinter.h"

namespace {

// The drop-down's items, in the order of the report kinds.
const char* const kReportNames[] = {"SW 점검결과 확인표", "SW 점검결과 확인표(소비자가포함)", "SW별 사용현황",
                                    "PC별 사용현황", "부서별 사용현황"};

QPushButton* AddButton(QHBoxLayout* row, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    // Not auto-default, so Enter does not go to whichever button last had focus; only the print
    // button, made default below, answers it.
    button->setAutoDefault(false);
    button->setMinimumWidth(80);
    row->addWidget(button);
    return button;
}

} // namespace

CReportPrintDlg::CReportPrintDlg(CDataFile& rst, QPrinter& printer, QWidget* parent, const std::string& folder)
    : QDialog(parent), m_writer(std::make_unique<CReportWriter>(rst, folder)), m_printer(printer) {
    std::vector<QString> names;
    for (const char* name : kReportNames) names.push_back(QString::fromUtf8(name));
    BuildUi(names);
    // Opening shows the plain result sheet; a page that cannot be written leaves the browser empty
    // without a message of the dialog's own.
    m_pReports->setCurrentIndex(0);
    const std::string path = m_writer->Write(EReportKind::ResultSheet);
    if (!path.empty()) Show(path);
    connect(m_pReports, &QComboBox::currentIndexChanged, this, &CReportPrintDlg::OnReportChanged);
}

CReportPrintDlg::CReportPrintDlg(const QString& name, const std::string& fileName, const std::string& page,
                                 QPrinter& printer, QWidget* parent, const std::string& folder)
    : QDialog(parent), m_printer(printer) {
    // No writer is made here: the single page is written once, and the list has no other item to
    // switch to.
    BuildUi({name});
    std::string error;
    const std::string path = CReportWriter::WriteHtml(folder, fileName, page, error);
    // Unlike the result constructor, a failed write or read here is reported to the user.
    if (path.empty() || !Show(path)) CMessageBox::Show(this, QString::fromUtf8(kPageFailed));
}

void CReportPrintDlg::BuildUi(const std::vector<QString>& names) {
    setWindowTitle(QStringLiteral("Print"));

    auto* bar = new QFrame(this);
    bar->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    QPushButton* print = AddButton(row, QStringLiteral("인쇄"), bar);
    print->setDefault(true);
    QPushButton* setup = AddButton(row, QStringLiteral("페이지설정"), bar);
    QPushButton* preview = AddButton(row, QStringLiteral("미리보기"), bar);
    m_pReports = new QComboBox(bar);
    m_pReports->setAccessibleName(QStringLiteral("보고서 종류"));
    for (const QString& name : names) m_pReports->addItem(name);
    m_pReports->setMinimumWidth(220);
    row->addWidget(m_pReports);
    row->addStretch(1);
    QPushButton* close = AddButton(row, QStringLiteral("닫기"), bar);

    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setAccessibleName(QStringLiteral("인쇄 페이지"));
    m_pBrowser->setOpenLinks(false);
    // The font substitutions are registered before the browser's default font is set and before
    // any page is loaded into it.
    CReportPrinter::SubstituteFonts();
    m_pBrowser->document()->setDefaultFont(QFont(QStringLiteral("NanumBarunGothic"), 10));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_pBrowser, 1);
    resize(720, 700);

    connect(print, &QPushButton::clicked, this, &CReportPrintDlg::OnPrint);
    connect(setup, &QPushButton::clicked, this, &CReportPrintDlg::OnPageSetup);
    connect(preview, &QPushButton::clicked, this, &CReportPrintDlg::OnPreview);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CReportPrintDlg::OnReportChanged(int index) {
    const std::vector<EReportKind>& kinds = CReportWriter::AllKinds();
    // The list index maps onto AllKinds by position, so kReportNames must keep the order of the
    // report kinds. An index outside that range, or a missing writer, does nothing.
    if (!m_writer || index < 0 || index >= int(kinds.size())) return;
    const std::string path = m_writer->Write(kinds[std::size_t(index)]);
    if (path.empty() || !Show(path)) {
        // The page on display stays as it was.
        CMessageBox::Show(this, QString::fromUtf8(kPageFailed));
    }
}

// Shows the file as written, so what is printed is what the result folder holds.
bool CReportPrintDlg::Show(const std::string& path) {
    std::string bytes;
    std::string error;
    // On a failed read the method returns before touching the fields, so the page and path shown
    // before stay as they were.
    if (!CUtility::ReadFileBytes(path, bytes, error, true)) return false;
    // The file's bytes are CP949 and are converted to UTF-8 before display; this same UTF-8 text
    // is what PrintShown prints.
    m_shownHtml = Cp949ToUtf8(bytes);
    m_shownPath = QString::fromStdString(path);
    m_pBrowser->setHtml(QString::fromStdString(m_shownHtml));
    return true;
}

bool CReportPrintDlg::PrintShown(QPrinter& printer) {
    if (m_shownHtml.empty()) return false;
    CReportPrinter report(m_shownHtml);
    return report.Print(printer);
}

void CReportPrintDlg::OnPrint() {
    // With no page shown, the button does nothing and shows no message.
    if (m_shownHtml.empty()) return;
    QPrintDialog dialog(&m_printer, this);
    // A cancelled print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted) return;
    if (!PrintShown(m_printer)) CMessageBox::Show(this, QStringLiteral("인쇄하지 못하였습니다."));
}

void CReportPrintDlg::OnPageSetup() {
    // Page setup changes m_printer itself, so later prints and previews of any page use its
    // choices.
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

void CReportPrintDlg::OnPreview() {
    if (m_shownHtml.empty()) return;
    QPrintPreviewDialog dialog(&m_printer, this);
    // The preview asks for painting whenever it lays out its pages. Each request paints the shown
    // page onto the preview's printer, and a failure there shows no message.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintShown(*printer); });
    dialog.exec();
}
