// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>

#include "scan/CUserInfo.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "사용자 정보를 입력하세요.": who and what the scanned PC is, and the name its IPT file is saved under.
// The machine's four values are shown read-only; OK checks the input in CUserInfo's order, puts the focus
// where the first problem is, and asks before an existing file would be replaced. After OK the caller
// reads Info().
class CUserInfoDlg : public QDialog {
    Q_OBJECT
public:
    // info holds the OS name, PC model, computer and user name of the target; the rest is asked here.
    explicit CUserInfoDlg(const CUserInfo& info, QWidget* parent = nullptr);

    const CUserInfo& Info() const { return m_info; }

    QLineEdit* GroupEdit() const { return m_pGroup; }
    QLineEdit* FileEdit() const { return m_pFile; }
    QRadioButton* BrandPcButton() const { return m_pBrandPc; }
    QRadioButton* AssembledPcButton() const { return m_pAssembledPc; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

    void accept() override;

private:
    QLineEdit* AddReadOnly(const QString& value);

    CUserInfo m_info;
    QLineEdit* m_pGroup = nullptr;
    QLineEdit* m_pFile = nullptr;
    QButtonGroup* m_pPcKind = nullptr;
    QRadioButton* m_pBrandPc = nullptr;
    QRadioButton* m_pAssembledPc = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
