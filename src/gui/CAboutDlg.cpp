#include "gui/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/CUtility.h"
#include "gui/CPictures.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    QString title = QString::fromStdString(CUtility::LoadText(CUtility::kIdsAppTitle));
    setWindowTitle(title + QStringLiteral(" 정보"));

    auto* picture = new QLabel(this);
    picture->setPixmap(CPictures::ButtonStrip(CPictures::kScan).copy(
        3 * CPictures::kFrameWidth, 0, CPictures::kFrameWidth, CPictures::kFrameHeight));
    auto* text = new QLabel(title + QStringLiteral(" 버전 4.0\n소프트웨어 라이선스 점검 도구"), this);

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}
