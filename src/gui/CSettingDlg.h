// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// The settings dialog: the scan switches of VskSetting.ini. "저 장" writes every key, "취 소"
// writes nothing. The values are read when the dialog is made, so it always shows what is on disk.
class CSettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingDlg(QWidget* parent = nullptr);

    QCheckBox* EndCloseBox() const { return m_pEndClose; }
    QCheckBox* DetailSearchBox() const { return m_pDetailSearch; }
    QCheckBox* InstalledSearchBox() const { return m_pInstalledSearch; }
    QPushButton* SaveButton() const { return m_pSave; }
    QPushButton* CancelButton() const { return m_pCancel; }

    void accept() override;

private:
    int m_nEndClose = 0;
    int m_nDetailSearch = 0;
    int m_nInstalledSearch = 0;
    QCheckBox* m_pEndClose = nullptr;
    QCheckBox* m_pDetailSearch = nullptr;
    QCheckBox* m_pInstalledSearch = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pCancel = nullptr;
};
