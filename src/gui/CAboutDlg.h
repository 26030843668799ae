#pragma once
#include <QDialog>

// "Veskar4 정보": the program's picture, name and version, and an OK button.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
