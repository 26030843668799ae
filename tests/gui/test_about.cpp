// SPDX-License-Identifier: Apache-2.0
// The About box: version and licence, and the list of the libraries used with their licences.
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/CProgramInfo.h"
#include "gui/CAboutDlg.h"

// The About box needs no started program, so the seams are scripted once for the whole case; no
// real dialog or browser can open while the tests run.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ScriptAllSeams(); }
    void showsVersionAndLicence();
    void buttonListsTheLibrariesWithTheirLicences();
};

void TestAbout::showsVersionAndLicence() {
    CAboutDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Veskar4 정보"));
    auto* text = dialog.findChild<QLabel*>(QStringLiteral("aboutText"));
    QVERIFY(text != nullptr);
    QVERIFY2(text->text().contains(QStringLiteral("버전 4.0")), qPrintable(text->text()));
    QVERIFY2(text->text().contains(QStringLiteral("Apache-2.0")), qPrintable(text->text()));
    // The version is also checked at its source, so the label and the program information cannot
    // drift apart unnoticed.
    QCOMPARE(CProgramInfo::Version(), std::string_view("4.0"));
    SaveShot(dialog, "gui-about.png");
}

void TestAbout::buttonListsTheLibrariesWithTheirLicences() {
    CAboutDlg dialog;
    dialog.show();
    QPushButton* button = dialog.GetLibrariesButton();
    QVERIFY(!button->accessibleName().isEmpty());
    QString shown;
    bool opened = false;
    // Nothing processes events between the click and the check below, so this zero-delay timer can
    // only fire inside the libraries box's own modal loop; a modal widget that is still the About
    // box means no second box opened, and opened stays false.
    QTimer::singleShot(0, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == &dialog) return;
        opened = true;
        auto* list = modal->findChild<QTextBrowser*>(QStringLiteral("thirdPartyList"));
        if (list != nullptr) {
            shown = list->toPlainText();
            // A list without an accessible name counts as empty, so every name check below fails
            // too.
            if (list->accessibleName().isEmpty()) shown.clear();
        }
        SaveShot(*modal, "gui-about-libraries.png");
        modal->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(opened);
    // Markdown rendered as a table: a name, its licence, no raw table syntax.
    for (const char* wanted : {"libxlsxwriter", "BSD-2-Clause", "Qt 6", "LGPL-3.0", "hivex", "libcurl",
                               "The Sleuth Kit", "CPL-1.0", "GoogleTest"}) {
        QVERIFY2(shown.contains(QString::fromUtf8(wanted)), wanted);
    }
    QVERIFY(!shown.contains(QStringLiteral("|---|")));
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
