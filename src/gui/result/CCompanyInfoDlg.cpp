// SPDX-License-Identifier: Apache-2.0
#include "gui/result/CCompanyInfoDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include "gui/CMessageBox.h"

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The memo edit shows "\n" where the file keeps "\r\n".
QString MemoForEdit(const std::string& memo) { return Q(memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Reverses MemoForEdit: "a\r\nb" is shown as "a\nb" and is stored again as "a\r\nb".
std::string MemoFromEdit(const QString& text) {
    return QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}

// The accessible name gives each field a name for screen readers, and the object name lets it be
// looked up.
QLineEdit* NameEdit(QWidget* parent, const char* objectName, const QString& accessibleName) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    return edit;
}

} // namespace

CCompanyInfoDlg::CCompanyInfoDlg(QWidget* parent) : QGroupBox(QStringLiteral("업체 정보"), parent) {
    setObjectName("CompanyInfo");
    m_pCheckDept = NameEdit(this, "Edit1059", QStringLiteral("점검부서"));
    m_pChecker = NameEdit(this, "Edit1046", QStringLiteral("점검자"));
    m_pConfirmDept = NameEdit(this, "Edit1073", QStringLiteral("확인부서"));
    m_pConfirmer = NameEdit(this, "Edit1072", QStringLiteral("확인자명"));
    m_pPcCount = NameEdit(this, "Edit1063", QStringLiteral("PC 수량"));
    m_pPcCount->setReadOnly(true);
    // The validator lets only digits be typed; the field is read-only anyway, and Show fills it
    // from the result.
    m_pPcCount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pPcCount));
    m_pMemo = new QPlainTextEdit(this);
    m_pMemo->setObjectName("Edit1040");
    m_pMemo->setAccessibleName(QStringLiteral("기타메모"));
    m_pMemo->setTabChangesFocus(true); // a tab pasted in stays; the Tab key moves on, as in every form
    // The memo is sized to three text lines plus a 10-pixel margin.
    m_pMemo->setFixedHeight(m_pMemo->fontMetrics().lineSpacing() * 3 + 10);

    auto* grid = new QGridLayout(this);
    // Each logical column takes two grid columns, label then field. Column 1, for example, puts
    // its label in grid column 2 and its field in 3. The buddy link lets the label move the focus
    // to its field.
    auto addField = [this, grid](int row, int column, const QString& caption, QWidget* field, int span = 1) {
        auto* label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(field);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(field, row, column * 2 + 1, 1, span);
    };
    addField(0, 0, QStringLiteral("점검부서 :"), m_pCheckDept);
    addField(0, 1, QStringLiteral("점검자 :"), m_pChecker);
    addField(0, 2, QStringLiteral("확인부서 :"), m_pConfirmDept);
    addField(0, 3, QStringLiteral("확인자명 :"), m_pConfirmer);
    addField(1, 0, QStringLiteral("PC 수량 :"), m_pPcCount);
    // The memo starts at grid column 3 and spans 5 columns, through column 7, the last field
    // column of row 0.
    addField(1, 1, QStringLiteral("기타메모 :"), m_pMemo, 5);
    // Only the field columns stretch; the labels keep their natural width.
    for (int column : {1, 3, 5, 7}) {
        grid->setColumnStretch(column, 1);
    }
}

void CCompanyInfoDlg::LoadFrom(CRstFile& rst) {
    CCompanyInfo info;
    info.LoadFrom(rst);
    Show(info);
    // The baseline is rebuilt from the widgets, not from info, so that IsChanged compares two
    // lines built the same way (the memo converted back to "\r\n" and so on). Loading and then
    // saving unchanged therefore never counts as a change.
    m_strLoaded = Info().BuildBaseInfoLine();
}

void CCompanyInfoDlg::Show(const CCompanyInfo& info) {
    m_pCheckDept->setText(Q(info.m_strCheckDept));
    m_pChecker->setText(Q(info.m_strChecker));
    m_pConfirmDept->setText(Q(info.m_strConfirmDept));
    m_pConfirmer->setText(Q(info.m_strConfirmer));
    m_pPcCount->setText(Q(info.m_strPcCount));
    m_pMemo->setPlainText(MemoForEdit(info.m_strMemo));
}

CCompanyInfo CCompanyInfoDlg::Info() const {
    CCompanyInfo info;
    info.m_strCheckDept = m_pCheckDept->text().toStdString();
    info.m_strChecker = m_pChecker->text().toStdString();
    info.m_strConfirmDept = m_pConfirmDept->text().toStdString();
    info.m_strConfirmer = m_pConfirmer->text().toStdString();
    info.m_strPcCount = m_pPcCount->text().toStdString();
    info.m_strMemo = MemoFromEdit(m_pMemo->toPlainText());
    return info;
}

bool CCompanyInfoDlg::Validate() {
    CCompanyInfo info = Info();
    std::string message;
    const CCompanyInfo::EField missing = info.Validate(message);
    if (missing == CCompanyInfo::kNone) {
        return true;
    }
    Show(info); // the trimmed names, so the user sees what counted as missing
    CMessageBox::Show(this, Q(message));
    // Indexed by the EField value, so the four name fields of CCompanyInfo must map to 0–3 in this
    // order.
    QLineEdit* fields[] = {m_pCheckDept, m_pChecker, m_pConfirmDept, m_pConfirmer};
    fields[missing]->setFocus();
    return false;
}
