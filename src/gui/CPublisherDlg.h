// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>

// The publisher information box: fixed text about who publishes the program, and an OK button.
class CPublisherDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPublisherDlg(QWidget* parent = nullptr);
};
