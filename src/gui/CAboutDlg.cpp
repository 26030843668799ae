// SPDX-License-Identifier: Apache-2.0
#include "gui/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/CProgramInfo.h"
#include "core/CUtility.h"
#include "gui/CPictures.h"

namespace {

// Builds the QString from the view's length, so the text needs no terminating zero.
QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    // The title comes from the string resources and is reused in both the window title and the
    // text.
    QString title = QString::fromStdString(CUtility::LoadText(CUtility::kIdsAppTitle));
    setWindowTitle(title + QStringLiteral(" 정보"));

    auto* picture = new QLabel(this);
    // Takes the fourth frame (index 3) of the scan button strip: it starts at x = 3 * kFrameWidth
    // and is one frame wide and tall.
    picture->setPixmap(CPictures::ButtonStrip(CPictures::kScan).copy(
        3 * CPictures::kFrameWidth, 0, CPictures::kFrameWidth, CPictures::kFrameHeight));
    auto* text = new QLabel(title + QStringLiteral(" 버전 ") + FromView(CProgramInfo::Version()) +
                                QStringLiteral("\n소프트웨어 라이선스 점검 도구\n\n라이선스: Apache License 2.0 (") +
                                FromView(CProgramInfo::Licence()) + QStringLiteral(")"),
                            this);
    text->setObjectName(QStringLiteral("aboutText"));
    // Lets the user select and copy the version text with the mouse.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    // Stretch 1 gives any extra width to the text, while the picture keeps its own size.
    row->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    // An ActionRole button does not close the dialog when clicked.
    m_pLibraries = buttons->addButton(QStringLiteral("사용한 라이브러리(&L)..."), QDialogButtonBox::ActionRole);
    m_pLibraries->setAccessibleName(QStringLiteral("사용한 라이브러리와 라이선스"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Each click builds a fresh dialog. exec blocks until it is closed, and WA_DeleteOnClose then
    // deletes it.
    connect(m_pLibraries, &QPushButton::clicked, this, [this] {
        QDialog* libraries = MakeLibrariesDialog(this);
        libraries->setAttribute(Qt::WA_DeleteOnClose);
        libraries->exec();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

// The dialog is parented to parent, so Qt deletes it with its parent unless the caller deletes it
// first.
QDialog* CAboutDlg::MakeLibrariesDialog(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("사용한 라이브러리와 라이선스"));
    auto* list = new QTextBrowser(dialog);
    list->setObjectName(QStringLiteral("thirdPartyList"));
    list->setAccessibleName(QStringLiteral("사용한 라이브러리와 라이선스 목록"));
    // Links inside the notices are not opened outside the program.
    list->setOpenExternalLinks(false);
    list->setMarkdown(FromView(CProgramInfo::ThirdPartyNotices()));
    auto* intro = new QLabel(QStringLiteral("Veskar가 사용하는 라이브러리와 도구, 그 라이선스입니다(&T):"), dialog);
    // The buddy makes the &T mnemonic in the label move focus to the list.
    intro->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("닫기"));
    // The Close button has the reject role, so clicking it rejects the dialog and ends exec.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(intro);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog->resize(900, 600);
    return dialog;
}
