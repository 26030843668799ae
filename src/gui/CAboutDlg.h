// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>

class QPushButton;

// "Veskar4 정보": the program's picture, name, version and licence, a button that lists the libraries
// the program uses with their licences, and an OK button.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QPushButton* GetLibrariesButton() const { return m_pLibraries; }
    // The list of the libraries and their licences (THIRD-PARTY.md), in a window of its own.
    static QDialog* MakeLibrariesDialog(QWidget* parent);

private:
    QPushButton* m_pLibraries = nullptr;
};
