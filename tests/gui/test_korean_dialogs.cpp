// SPDX-License-Identifier: Apache-2.0
// Qt's own dialogs speak Korean once the program has installed the system's qtbase catalogue: the
// standard buttons of a question box, the file picker and the page setup (pictures of the first two with
// VESKAR_SHOT_DIR, see SaveShot).
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include "GuiTestSupport.h"
#include "gui/CQtTranslation.h"

namespace {

bool HasHangul(const QString& text) { return text.contains(QRegularExpression("[\\x{AC00}-\\x{D7A3}]")); }

// No English word left on a button (mnemonics and the ampersand aside).
bool IsKoreanButton(const QString& text) {
    return HasHangul(text) && !text.contains(QRegularExpression("\\b(OK|Yes|No|Cancel|Open|Save|Close)\\b"));
}

} // namespace

class TestKoreanDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void questionBoxButtons();
    void fileDialog();
    void pageSetupAndButtonBoxes();
};

void TestKoreanDialogs::initTestCase() {
    QVERIFY2(CQtTranslation::InstallKorean(*QCoreApplication::instance()) != nullptr,
             "the qtbase_ko catalogue (qt6-translations-l10n) did not load");
}

void TestKoreanDialogs::questionBoxButtons() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Veskar4"), QStringLiteral("저장하시겠습니까?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const QMessageBox::StandardButton buttons[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    for (QMessageBox::StandardButton which : buttons) {
        const QString text = box.button(which)->text();
        QVERIFY2(IsKoreanButton(text), qPrintable(text));
    }
    QMessageBox ok(QMessageBox::Information, QStringLiteral("Veskar4"), QStringLiteral("점검을 완료했습니다."),
                   QMessageBox::Ok);
    QVERIFY2(IsKoreanButton(ok.button(QMessageBox::Ok)->text()), qPrintable(ok.button(QMessageBox::Ok)->text()));
    SaveShot(box, "korean-question.png");
}

void TestKoreanDialogs::fileDialog() {
    // Qt's own dialog, as the program gets on a desktop without a platform file picker.
    QFileDialog dialog(nullptr, QStringLiteral("열기"), QDir::tempPath(), QStringLiteral("IPT File (*.ipt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(box);
    for (QAbstractButton* button : box->buttons()) QVERIFY2(IsKoreanButton(button->text()), qPrintable(button->text()));
    // The labels of the dialog ("Look in:", "File name:", "Files of type:") are translated too.
    int labels = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        QVERIFY2(HasHangul(label->text()), qPrintable(label->text()));
        ++labels;
    }
    QVERIFY(labels >= 3);
    dialog.resize(720, 420);
    SaveShot(dialog, "korean-file-dialog.png");
}

void TestKoreanDialogs::pageSetupAndButtonBoxes() {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close |
                         QDialogButtonBox::Save);
    for (QAbstractButton* button : box.buttons()) QVERIFY2(IsKoreanButton(button->text()), qPrintable(button->text()));
    QPrinter printer;
    QPageSetupDialog setup(&printer);
    QVERIFY2(HasHangul(setup.windowTitle()), qPrintable(setup.windowTitle()));
}

QTEST_MAIN(TestKoreanDialogs)
#include "test_korean_dialogs.moc"
