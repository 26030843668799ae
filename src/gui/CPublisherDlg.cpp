// SPDX-License-Identifier: Apache-2.0
#include "gui/CPublisherDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CPublisherDlg::CPublisherDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("제작사 정보"));
    auto* text = new QLabel(QStringLiteral("Veskar 개발팀\n\n"
                                           "Veskar는 기관의 PC에 설치된 소프트웨어를 점검하고\n"
                                           "보유한 라이선스 수량과 비교하는 도구입니다."),
                            this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The OK caption is set here directly, independent of any installed Qt translation.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    // Only accepted is connected. The layout created with this dialog as its parent becomes the
    // dialog's layout.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}
