// SPDX-License-Identifier: Apache-2.0
// Names from files and scanned systems shown as plain text: a message box or a list's info tip shows a
// name such as "<font size=7 color=red>" as it is written, never as markup.
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

#include "GuiTestSupport.h"
#include "core/CControlText.h"
#include "gui/CListCtrl.h"
#include "gui/CMessageBox.h"
#include "support/HostileValues.h"

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void messageBoxesShowNamesAsTheyAre();
    void infoTipsShowNamesAsTheyAre();
};

void TestPlainText::messageBoxesShowNamesAsTheyAre() {
    for (const SHostileValue& value : HostileValues()) {
        const QString name = QString::fromStdString(value.text);
        const QString text = name + QStringLiteral("가 생성되었습니다.");
        std::unique_ptr<QMessageBox> box =
            CMessageBox::MakeBox(nullptr, text, QMessageBox::Ok, QMessageBox::Information);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY2(label != nullptr, value.name);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), text);
    }
    // Shown, a markup name takes no more room than plain text of its length would.
    const QString markup = QStringLiteral("<font size=7 color=red>BIG</font>");
    std::unique_ptr<QMessageBox> hostile =
        CMessageBox::MakeBox(nullptr, markup, QMessageBox::Ok, QMessageBox::Warning);
    std::unique_ptr<QMessageBox> plain = CMessageBox::MakeBox(
        nullptr, QString(markup.size(), QLatin1Char('x')), QMessageBox::Ok, QMessageBox::Warning);
    QCOMPARE(hostile->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->sizeHint().height(),
             plain->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->sizeHint().height());
}

void TestPlainText::infoTipsShowNamesAsTheyAre() {
    CListCtrl list;
    list.SetColumns({{QStringLiteral("파일"), 100}});
    for (const SHostileValue& value : HostileValues()) {
        if (CControlText::HoldsControl(value.text)) continue;  // how a tip shows a control character is Qt's
        const QString name = QString::fromStdString(value.text);
        const int row = list.AppendItem({name});
        QCOMPARE(list.ItemText(row, 0), name);
        QTextDocument shown;
        shown.setHtml(list.item(row, 0)->toolTip());
        QCOMPARE(shown.toPlainText(), name);
    }
}

QTEST_MAIN(TestPlainText)
#include "test_plain_text.moc"
