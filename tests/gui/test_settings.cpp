// SPDX-License-Identifier: Apache-2.0
// The settings dialog: what it shows, what "저 장" writes and that "취 소" writes nothing.
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/CSetting.h"
#include "core/CIniFile.h"
#include "core/CUtility.h"
#include "gui/CSettingDlg.h"

namespace {

// Reads the setting path on every call, so it always follows the home folder of the TempDir that
// is alive at the time.
std::string Ini() { return TheUtility().GetSettingPath(); }
// Falls back to "<absent>" when the file or key is missing, so a test can tell a key that was
// never written from one written as "0".
std::string Key(const char* key) { return CIniFile::GetString(Ini(), "Setting", key, "<absent>"); }

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test function, so every dialog below is built with the seams
    // already scripted.
    void initTestCase() { ScriptAllSeams(); }
    void boxesShowTheFile_data();
    void boxesShowTheFile();
    void saveWritesEveryKeyAsZeroOrOne();
    void cancelWritesNothing();
    void menuItemOpensTheDialogModally();
};

// Each row gives the file text and the three ticks the dialog should show. A null QString means no
// file. A value counts as on when it reads as a non-zero number, as "7" does. "yes" counts as off,
// and so does a key under a section other than [Setting].
void TestSettings::boxesShowTheFile_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("endClose");
    QTest::addColumn<bool>("detail");
    QTest::addColumn<bool>("installed");
    QTest::newRow("no file") << QString() << false << false << false;
    QTest::newRow("both on") << "[Setting]\r\nDetailSearch=1\r\nEndClose=1\r\n" << true << true << false;
    QTest::newRow("hand-edited 7 counts as on") << "[Setting]\r\nEndClose=7\r\n" << true << false << false;
    QTest::newRow("not a number is off") << "[Setting]\r\nDetailSearch=yes\r\n" << false << false << false;
    QTest::newRow("other section only") << "[Other]\r\nEndClose=1\r\n" << false << false << false;
    QTest::newRow("installed lists on") << "[Setting]\r\nInstalledSearch=1\r\n" << false << false << true;
}

void TestSettings::boxesShowTheFile() {
    QFETCH(QString, content);
    QFETCH(bool, endClose);
    QFETCH(bool, detail);
    QFETCH(bool, installed);
    TempDir home(true);
    // Only a null content skips the write. An empty but non-null string would still create an
    // empty VskSetting.ini.
    if (!content.isNull()) {
        home.Write("VskSetting.ini", content.toStdString());
    }
    // The dialog reads the file when it is built, so the file has to be written before this line.
    CSettingDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("환경설정"));
    QCOMPARE(dialog.EndCloseBox()->text(), QString("점검 완료 후 종료하기"));
    QCOMPARE(dialog.DetailSearchBox()->text(), QString("정밀 점검"));
    QCOMPARE(dialog.EndCloseBox()->isChecked(), endClose);
    QCOMPARE(dialog.DetailSearchBox()->isChecked(), detail);
    QCOMPARE(dialog.InstalledSearchBox()->text(), QString("설치 프로그램 목록 점검"));
    QCOMPARE(dialog.InstalledSearchBox()->isChecked(), installed);
    SaveShot(dialog, "settings.png");
}

void TestSettings::saveWritesEveryKeyAsZeroOrOne() {
    TempDir home(true);
    {
        // The inner scope destroys the dialog before the file is read, so the checks see only what
        // the Save click put on disk.
        CSettingDlg dialog;
        dialog.DetailSearchBox()->setChecked(true);
        QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Saving creates the missing file and writes all three keys, unticked ones as "0" rather than
    // leaving them out.
    QVERIFY(FileExists(Ini()));
    QCOMPARE(Key("DetailSearch"), std::string("1"));
    QCOMPARE(Key("EndClose"), std::string("0"));
    QCOMPARE(Key("InstalledSearch"), std::string("0"));
    // CSetting already returns the saved value, with no reload in between.
    QCOMPARE(CSetting::DetailSearch(), 1);

    // A hand-edited 7 that stays ticked is written back as 1.
    CIniFile::WriteString(Ini(), "Setting", "EndClose", "7");
    // This dialog opens on EndClose=7, which shows as ticked. The untouched box is then saved back
    // as "1", not as the original 7.
    CSettingDlg dialog;
    dialog.DetailSearchBox()->setChecked(false);
    dialog.InstalledSearchBox()->setChecked(true);
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(Key("DetailSearch"), std::string("0"));
    QCOMPARE(Key("EndClose"), std::string("1"));
    QCOMPARE(Key("InstalledSearch"), std::string("1"));
    QCOMPARE(CSetting::InstalledSearch(), 1);
}

// Two ways of cancelling are tried. The button, with no file present, must not create one. Escape,
// with a file present, must leave its bytes exactly as they were.
void TestSettings::cancelWritesNothing() {
    TempDir home(true);
    {
        CSettingDlg dialog;
        dialog.EndCloseBox()->setChecked(true);
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QVERIFY(!FileExists(Ini()));

    // With these unusual line endings, any rewrite of the file would change its bytes, even one
    // that kept the same values.
    std::string before = "[Setting]\r\r\nDetailSearch=1\r\r\nEndClose=0\r\r\n";
    home.Write("VskSetting.ini", before);
    CSettingDlg dialog;
    dialog.EndCloseBox()->setChecked(true);
    dialog.DetailSearchBox()->setChecked(false);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(ReadFileBytes(Ini()), before);
}

void TestSettings::menuItemOpensTheDialogModally() {
    SRunningApp run;
    bool seen = false;
    // The zero-delay timer fires inside the modal dialog's own event loop. It finds the dialog as
    // the active modal widget, ticks EndClose and saves.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (!dialog) {
            return;
        }
        dialog->EndCloseBox()->setChecked(true);
        QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
    });
    // Because the dialog is modal, trigger returns only after the timer's click has closed it, so
    // seen and the file can be checked straight away.
    run.Frame().FindAction(32774)->trigger();
    QVERIFY(seen);
    QCOMPARE(Key("EndClose"), std::string("1"));
    // DetailSearch was never touched, so it is written as its default "0".
    QCOMPARE(Key("DetailSearch"), std::string("0"));
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
