// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QGroupBox>

#include "result/CCompanyInfo.h"

class CRstFile;
class QLineEdit;
class QPlainTextEdit;

// The company information panel at the top of the result view: who checked, who confirmed, the number of
// PCs (read only) and a memo. The fields travel to and from the result's "#BASEINFO" row through
// CCompanyInfo, so the command line and the panel store the same line. Enter stays in the panel: it
// starts a new line in the memo and does nothing in the names.
class CCompanyInfoDlg : public QGroupBox {
    Q_OBJECT
public:
    explicit CCompanyInfoDlg(QWidget* parent = nullptr);

    // The fields of the result's "#BASEINFO" row, or, for a result never saved, empty names and the
    // number of its PCs.
    void LoadFrom(CRstFile& rst);
    // The fields as typed.
    CCompanyInfo Info() const;
    // The four names must be given: the first missing one is named in a message and gets the focus.
    bool Validate();
    // The fields differ from what LoadFrom showed.
    bool IsChanged() const { return Info().BuildBaseInfoLine() != m_strLoaded; }
    // The 21-value "#BASEINFO" line of the fields.
    std::string BuildBaseInfoLine() const { return Info().BuildBaseInfoLine(); }

    QLineEdit* CheckDeptEdit() const { return m_pCheckDept; }
    QLineEdit* CheckerEdit() const { return m_pChecker; }
    QLineEdit* ConfirmDeptEdit() const { return m_pConfirmDept; }
    QLineEdit* ConfirmerEdit() const { return m_pConfirmer; }
    QLineEdit* PcCountEdit() const { return m_pPcCount; }
    QPlainTextEdit* MemoEdit() const { return m_pMemo; }

private:
    void Show(const CCompanyInfo& info);

    QLineEdit* m_pCheckDept = nullptr;
    QLineEdit* m_pChecker = nullptr;
    QLineEdit* m_pConfirmDept = nullptr;
    QLineEdit* m_pConfirmer = nullptr;
    QLineEdit* m_pPcCount = nullptr;
    QPlainTextEdit* m_pMemo = nullptr;
    std::string m_strLoaded; // the fields' line as loaded
};
