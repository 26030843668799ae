// SPDX-License-Identifier: Apache-2.0
#include "gui/CUserInfoDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/CMessageBox.h"

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

CUserInfoDlg::CUserInfoDlg(const CUserInfo& info, QWidget* parent) : QDialog(parent), m_info(info) {
    setObjectName("UserInfoDlg");
    setWindowTitle(QStringLiteral("사용자 정보를 입력하세요."));
    // The file name always starts from DefaultFileName, whatever name the caller's info held.
    m_info.m_strFileName = m_info.DefaultFileName();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("OS 명 :"), AddReadOnly(Q(m_info.m_strOsName)));
    form->addRow(QStringLiteral("PC 기종 :"), AddReadOnly(Q(m_info.m_strCpuName)));
    form->addRow(QStringLiteral("컴퓨터명 :"), AddReadOnly(Q(m_info.m_strComputerName)));
    form->addRow(QStringLiteral("사용자명 :"), AddReadOnly(Q(m_info.m_strUserName)));

    // The caller proposes the last scan's group: a company audits its PCs one after another.
    m_pGroup = new QLineEdit(Q(m_info.m_strGroupName), this);
    m_pGroup->setObjectName("Edit1009");
    // Typing stops at the group name length limit that CUserInfo defines.
    m_pGroup->setMaxLength(CUserInfo::kMaxGroupName);
    form->addRow(QStringLiteral("회사(그룹)명 :"), m_pGroup);

    m_pFile = new QLineEdit(Q(m_info.m_strFileName), this);
    m_pFile->setObjectName("Edit1014");
    // The extension stands in its own label beside the edit, so the user types only the base name.
    m_pFile->setAlignment(Qt::AlignRight);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pFile);
    fileRow->addWidget(new QLabel(QStringLiteral(".ipt"), this));
    form->addRow(QStringLiteral("결과파일명 :"), fileRow);

    m_pBrandPc = new QRadioButton(QStringLiteral("브랜드 PC"), this);
    m_pBrandPc->setObjectName("Radio1016");
    m_pAssembledPc = new QRadioButton(QStringLiteral("조립 PC"), this);
    m_pAssembledPc->setObjectName("Radio1017");
    m_pPcKind = new QButtonGroup(this);
    // The button ids are CUserInfo's kind values, so checkedId() in accept maps straight onto
    // m_nPcKind.
    m_pPcKind->addButton(m_pBrandPc, CUserInfo::kBrandPc);
    m_pPcKind->addButton(m_pAssembledPc, CUserInfo::kAssembledPc);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(m_pBrandPc);
    kindRow->addWidget(m_pAssembledPc);
    kindRow->addStretch();
    form->addRow(QStringLiteral("PC 종류 :"), kindRow);
    // button() returns null for an id not in the group (for example -1), and then neither radio is
    // checked.
    if (QAbstractButton* proposed = m_pPcKind->button(m_info.m_nPcKind)) {
        proposed->setChecked(true);
    }

    m_pOk = new QPushButton(QStringLiteral("확 인"), this);
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("취 소"), this);
    connect(m_pOk, &QPushButton::clicked, this, &CUserInfoDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CUserInfoDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    // The focus starts on the group name, the first field the user has to fill in.
    m_pGroup->setFocus();
}

// With ClickFocus, Tab skips the read-only rows, but a click still lets the user select and copy
// their text.
QLineEdit* CUserInfoDlg::AddReadOnly(const QString& value) {
    auto* edit = new QLineEdit(value, this);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    return edit;
}

void CUserInfoDlg::accept() {
    m_info.m_strGroupName = m_pGroup->text().toStdString();
    m_info.m_strFileName = m_pFile->text().toStdString();
    m_info.m_nPcKind = m_pPcKind->checkedId(); // -1 while neither is chosen

    // Check reports only the first failing field with its message; each case shows the message,
    // moves the focus and keeps the dialog open.
    const CUserInfo::SCheck check = m_info.Check();
    switch (check.field) {
    case CUserInfo::kNone:
        break;
    case CUserInfo::kGroupName:
        CMessageBox::Show(this, Q(check.message));
        m_pGroup->setFocus();
        return;
    case CUserInfo::kPcKind:
        CMessageBox::Show(this, Q(check.message));
        // Focus goes to the first radio of the pair when no PC kind is chosen.
        m_pBrandPc->setFocus();
        return;
    case CUserInfo::kFileName:
        CMessageBox::Show(this, Q(check.message));
        // An empty name gets the offered one back, so OK works again at once.
        if (m_pFile->text().trimmed().isEmpty()) {
            // Only a blank name is reset; a name that is wrong in another way stays, so the user
            // can correct it.
            m_info.m_strFileName = m_info.DefaultFileName();
            m_pFile->setText(Q(m_info.m_strFileName));
        }
        m_pFile->setFocus();
        return;
    }
    // When an IPT file already exists under the chosen path, answering No keeps the dialog open
    // with the input as typed.
    if (QFileInfo::exists(Q(m_info.IptPath())) && !CMessageBox::AskYesNo(this, Q(m_info.ReplaceQuestion()))) {
        return;
    }
    // This is the only path to Accepted, so after exec the caller's Info() holds values that
    // passed Check.
    QDialog::accept();
}
