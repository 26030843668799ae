// SPDX-License-Identifier: Apache-2.0
#include "gui/CSettingDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CSetting.h"

// The three values are read from CSetting each time the dialog is made, so a new dialog shows what
// was last saved.
CSettingDlg::CSettingDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("환경설정"));
    m_nDetailSearch = CSetting::DetailSearch();
    m_nEndClose = CSetting::EndClose();
    m_nInstalledSearch = CSetting::InstalledSearch();

    auto* group = new QGroupBox(QStringLiteral("환경설정"), this);
    m_pEndClose = new QCheckBox(QStringLiteral("점검 완료 후 종료하기"), group);
    m_pEndClose->setObjectName("Check1012");
    m_pDetailSearch = new QCheckBox(QStringLiteral("정밀 점검"), group);
    m_pDetailSearch->setObjectName("Check1013");
    m_pInstalledSearch = new QCheckBox(QStringLiteral("설치 프로그램 목록 점검"), group);
    m_pInstalledSearch->setObjectName("CheckInstalledSearch");
    m_pInstalledSearch->setToolTip(
        QStringLiteral("레지스트리의 설치 프로그램 목록(사용자별 목록 포함)에 있는 프로그램도 점검합니다."));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_pEndClose);
    groupLayout->addWidget(m_pDetailSearch);
    groupLayout->addWidget(m_pInstalledSearch);

    m_pSave = new QPushButton(QStringLiteral("저 장"), this);
    m_pSave->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("취 소"), this);
    connect(m_pSave, &QPushButton::clicked, this, &CSettingDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CSettingDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pSave);
    buttons->addWidget(m_pCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // Any non-zero value counts as on, as the readers of these keys take it.
    m_pEndClose->setChecked(m_nEndClose != 0);
    m_pDetailSearch->setChecked(m_nDetailSearch != 0);
    m_pInstalledSearch->setChecked(m_nInstalledSearch != 0);
}

void CSettingDlg::accept() {
    // Each box is stored as exactly 1 or 0, so a stored value such as 2 is written back as 1 even
    // when its box was not touched.
    m_nEndClose = m_pEndClose->isChecked() ? 1 : 0;
    m_nDetailSearch = m_pDetailSearch->isChecked() ? 1 : 0;
    m_nInstalledSearch = m_pInstalledSearch->isChecked() ? 1 : 0;
    // A failed write is not reported: the next reader simply finds the old values.
    CSetting::Save(m_nDetailSearch, m_nEndClose);
    // The installed-program switch is written by a call of its own, after the other two keys.
    CSetting::SaveInstalledSearch(m_nInstalledSearch);
    // The base accept runs only after the writes, so exec returns Accepted once the values are
    // saved.
    QDialog::accept();
}
