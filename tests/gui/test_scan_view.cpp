// SPDX-License-Identifier: Apache-2.0
// The scan view: its list of findings, sorting, adding by hand, opening a folder, and whole scans
// through its dialogs (a real one of an offline system, and held ones that stop, close or fail).
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <filesystem>

#include "GuiTestSupport.h"
#include "ScanTestSupport.h"
#include "core/CIniFile.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CListCtrl.h"
#include "gui/CSearchProgressDlg.h"
#include "gui/CSearchView.h"
#include "gui/CUserInfoDlg.h"
#include "platform/CPeWriter.h"
#include "scan/CIptFile.h"

namespace {

// A minimal checklist: a header with one value, then one tab-separated entry with id 101 whose
// fields match the Acme rows the tests put into the IPT object.
const char* const kCheckList =
    "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n"
    "101\tAcme\tAcme Writer\t5\tWRITER.EXE\twriter.exe\tAcme Soft\tWriter 5\t1000\n"
    "#CHECKLIST_END\n";

// The timestamp part of the offered file name, computed the same way the dialog does, so names can
// be predicted for today.
QString Today() { return QString::fromStdString(CUtility::GetTimeStamp(false)); }

// Creates the parent folders first, since the writer only writes the file itself.
void WriteExe(const std::string& path, const std::string& company, const std::string& product,
              const std::string& version, const std::string& originalFile) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // QVERIFY returns from this helper only: a failed write is recorded, but the calling test goes
    // on.
    QVERIFY(CPeWriter().SetVersion(SVersionSpec::Simple(company, product, version, originalFile)).Write(path));
}

// Answers the user-information dialog with a group and the assembled-PC kind, keeping the offered name.
void AnswerUserInfo(const QString& group = "영업부") {
    // Registered before the action that opens the dialog, because OnStart returns only after the
    // scan's dialogs have closed.
    OnNextDialog<CUserInfoDlg>([group](CUserInfoDlg& dialog) {
        dialog.GroupEdit()->setText(group);
        dialog.AssembledPcButton()->setChecked(true);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
}

} // namespace

class TestScanView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listShowsTheIptObjectNumberedInTableOrder();
    void headerClicksSortEveryColumnWithOneAlternatingFlag();
    void addingByHandChecksDuplicatesAfterASortAndCommits();
    void addingByHandNeedsAnOpenFileAndVersionInformation();
    void doubleClickOpensTheFolderOfTheFinding();
    void wholeScanOfAnOfflineSystem();
    void stoppedScanDiscardsTheIptAndWritesNothing();
    void cancelledUserInformationChangesNothing();
    void withoutChecklistNoScanStarts();
    void endCloseSavesAndClosesWithoutAMessage();
    void failedSaveKeepsTheIptAndSaysSo();
    void unreadableTargetIsReported();
    void chosenImageFileIsOpenedAsADiskImage();

private:
    // The helpers below look the view, document and list up again on each call, so they always
    // reach the objects of the current m_run.
    CSearchView& View() { return *m_run->Frame().FindView<CSearchView>(); }
    CVeskar5Doc& Doc() { return *m_run->app->GetDocument(); }
    CListCtrl& List() { return *View().List(); }
    // Texts of one column in the list's current display order, which is what the sorting checks
    // compare.
    QStringList Column(int column) {
        QStringList texts;
        for (int row = 0; row < List().ItemCount(); ++row) texts << List().ItemText(row, column);
        return texts;
    }
    // Joins a relative name onto the temporary home folder of this run.
    std::string Home(const std::string& name) const { return m_run->home / name; }
    // A scan the test holds: reports, then writes one row into the IPT object when it ends.
    void UseHeldScan(std::function<void(CHeldScan&)> whileOpen);

    // Built anew in init() and dropped in cleanup(), so no test sees another test's application,
    // files or settings.
    std::unique_ptr<SRunningApp> m_run;
};

void TestScanView::init() {
    m_run = std::make_unique<SRunningApp>();
    QVERIFY(m_run->started);
    // Every scan needs the checklist file; the test that checks the missing case removes it.
    m_run->home.Write("checklist.dat", ReferenceBytes(kCheckList));
}

void TestScanView::cleanup() { m_run.reset(); }

void TestScanView::UseHeldScan(std::function<void(CHeldScan&)> whileOpen) {
    // Replaces the view's scan job, so OnStart runs a held scan instead of a real one.
    View().SetJobFactory([whileOpen](const IScanTarget&, CIptFile& ipt, const CCheckListFile&) {
        auto scan = std::make_unique<CHeldScan>();
        // The IPT object is captured by reference, so this callback relies on the object given to
        // the factory outliving the scan; the row it adds is the checklist entry 101 found in
        // C:\Acme.
        scan->m_onEnd = [&ipt] {
            ipt.GetSwTable()->AddRowText("101\tAcme\tAcme Writer\t5\tWRITER.EXE\twriter.exe\tAcme Soft\tWriter 5\t"
                                         "1000\tC:\\Acme",
                                         "\t");
        };
        CHeldScan* held = scan.get();
        // Registered when the job is built, which is before the progress dialog opens; the handler
        // waits for the first report so that whileOpen acts on a running scan.
        OnNextDialog<CSearchProgressDlg>([held, whileOpen](CSearchProgressDlg&) {
            QTRY_VERIFY(held->m_bReported);
            whileOpen(*held);
        });
        return scan;
    });
}

void TestScanView::listShowsTheIptObjectNumberedInTableOrder() {
    QStringList captions;
    for (int column = 0; column < List().columnCount(); ++column) {
        // Header captions in column order.
        captions << List().horizontalHeaderItem(column)->text();
    }
    QCOMPARE(captions, QStringList({"순번", "구분", "저작권사", "프로그램명", "버전", "원본파일명", "실행파일명",
                                    "파일경로"}));
    // Only the program-name column's width is fixed by the test.
    QCOMPARE(List().columnWidth(3), 170);
    QCOMPARE(List().selectionMode(), QAbstractItemView::SingleSelection);

    CIptFile* ipt = Doc().GetIpt();
    // An OS row: id 0, with "-" in the checklist fields and the company and OS name as display
    // names.
    ipt->GetSwTable()->AddRowText("0\t-\t-\t-\t-\t-\tMicrosoft\tWindowsXP(Pro)\t405000\tC:\\WINDOWS", "\t");
    ipt->GetSwTable()->AddRowText("101\tAcme\tAcme Writer\t5\tWRITER.EXE\twriter.exe\tAcme Soft\tWriter 5\t1000\t"
                                  "C:\\Program Files\\Acme",
                                  "\t");
    ipt->GetKeyTable()->AddRowText("Gana Co\tGana\t3\tgana.exe\tgana.exe\tC:\\Program Files\\Gana", "\t");
    ipt->GetAddTable()->AddRowText("Hand Co\tHand\t1\thand.exe\thand.exe\t/opt/hand", "\t");
    // FillList rebuilds the list from the IPT object; rows added to the tables are not shown
    // before it is called.
    View().FillList();
    QCOMPARE(List().ItemCount(), 4);
    // The second column gives the table a row came from: 1 for the software table, 2 for the key
    // table, 3 for the added table; the OS row shows "-" for version and file names.
    QCOMPARE(List().RowTexts(0), QStringList({"001", "1", "Microsoft", "WindowsXP(Pro)", "-", "-", "-", "C:\\WINDOWS"}));
    // Checklist rows show the display names; the others their own.
    QCOMPARE(List().RowTexts(1), QStringList({"002", "1", "Acme Soft", "Writer 5", "5", "WRITER.EXE", "writer.exe",
                                              "C:\\Program Files\\Acme"}));
    QCOMPARE(List().RowTexts(2), QStringList({"003", "2", "Gana Co", "Gana", "3", "gana.exe", "gana.exe",
                                              "C:\\Program Files\\Gana"}));
    QCOMPARE(List().RowTexts(3),
             QStringList({"004", "3", "Hand Co", "Hand", "1", "hand.exe", "hand.exe", "/opt/hand"}));

    // "%03d" is a minimum width: the thousandth finding has four digits.
    for (int i = 0; i < 997; ++i) {
        // 997 more key rows bring the total to 1001, so the numbering reaches four digits.
        ipt->GetKeyTable()->AddRowText("K\tP" + std::to_string(i) + "\t1\tk.exe\tk.exe\tC:\\K", "\t");
    }
    View().FillList();
    QCOMPARE(List().ItemCount(), 1001);
    // Row 998 is the 999th finding and row 999 the thousandth, numbered "1000".
    QCOMPARE(List().ItemText(998, 0), QString("999"));
    QCOMPARE(List().ItemText(999, 0), QString("1000"));
    QCOMPARE(List().ItemText(1000, 1), QString("3")); // the hand-added row stays last
}

void TestScanView::headerClicksSortEveryColumnWithOneAlternatingFlag() {
    CIptFile* ipt = Doc().GetIpt();
    ipt->GetKeyTable()->AddRowText("B Co\tBeta\t10\tb.exe\tb.exe\tC:\\B", "\t");
    ipt->GetKeyTable()->AddRowText("A Co\tAlpha\t9\ta.exe\ta.exe\tC:\\A", "\t");
    ipt->GetKeyTable()->AddRowText("C Co\tGamma\t2\tc.exe\tc.exe\tC:\\C", "\t");
    View().FillList();
    // Clicks go to the header's viewport at a point inside the section, as a user's click would.
    QHeaderView* header = List().horizontalHeader();
    auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    click(3); // the flag starts set: the first click sorts descending
    QCOMPARE(Column(3), QStringList({"Gamma", "Beta", "Alpha"}));
    QVERIFY(header->isSortIndicatorShown()); // the arrow marks the sorted column and its direction
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // "003" was the third row added (Gamma), so each number stays with the row it was given when
    // the list was filled.
    QCOMPARE(Column(0), QStringList({"003", "001", "002"})); // numbers travel with their rows
    click(4); // the same flag, now ascending, for another column; versions sort as texts
    // As texts, "10" < "2" < "9".
    QCOMPARE(Column(4), QStringList({"10", "2", "9"}));
    QCOMPARE(header->sortIndicatorSection(), 4);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The other columns follow the rows: sorted by version, Beta (10), Gamma (2), Alpha (9).
    QCOMPARE(Column(3), QStringList({"Beta", "Gamma", "Alpha"}));
    // The same column clicked again flips to descending.
    click(4);
    QCOMPARE(Column(4), QStringList({"9", "2", "10"}));
    // The flag flips again, so column 0 sorts ascending and the original numbering order returns.
    click(0);
    QCOMPARE(Column(0), QStringList({"001", "002", "003"}));
    // Alpha was the second row added, so after sorting by number it is back in row 1 with "002".
    QCOMPARE(List().RowTexts(1), QStringList({"002", "2", "A Co", "Alpha", "9", "a.exe", "a.exe", "C:\\A"}));
}

void TestScanView::addingByHandChecksDuplicatesAfterASortAndCommits() {
    CIptFile* ipt = Doc().GetIpt();
    ipt->GetSwTable()->AddRowText("0\t-\t-\t-\t-\t-\tMicrosoft\tWindowsXP(Pro)\t405000\tC:\\WINDOWS", "\t");
    ipt->GetKeyTable()->AddRowText("Gana Co\tGana\t3\tgana.exe\tgana.exe\tC:\\Gana", "\t");
    // Saving under a bare name puts the file under CheckOut/IPT in the home folder, as the Load
    // below shows; adding by hand needs such a saved file.
    QVERIFY(ipt->Save("영업부_pc.ipt"));
    View().FillList();
    const std::string tool = Home("progs/tool.exe");
    WriteExe(tool, "Tool Co", "Tool", "2, 5, 0, 1", "TOOL.EXE");

    // The scripted file dialog returns this path for the next open request.
    CFileDialog::SetNextFileName(QString::fromStdString(tool));
    View().AddButton()->click();
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
    QCOMPARE(CFileDialog::LastRequest().kind, QString("open"));
    QVERIFY(CFileDialog::LastRequest().filter.contains("*.exe"));
    QCOMPARE(List().ItemCount(), 3);
    // The version shown is "2", not the resource's "2, 5, 0, 1"; the path column holds the folder
    // of the executable, not the file.
    QCOMPARE(List().RowTexts(2), QStringList({"003", "3", "Tool Co", "Tool", "2", "TOOL.EXE", "tool.exe",
                                              QString::fromStdString(Home("progs"))}));
    // The new row is selected and is written to the saved file at once, as the reload below shows.
    QCOMPARE(List().SelectedItem(), 2);
    CIptFile saved;
    QVERIFY(saved.Load(Home("CheckOut/IPT/영업부_pc.ipt")));
    QCOMPARE(saved.GetAddTable()->GetCount(), 1);
    QCOMPARE(saved.GetAddTable()->GetCell(0, "PRODUCT"), std::string("Tool"));

    // After a sort the duplicate is still found, by the number it carries.
    View().OnColumnClick(3); // the first click sorts descending
    QCOMPARE(Column(3), QStringList({"WindowsXP(Pro)", "Tool", "Gana"}));
    List().SelectItem(0);
    const std::string copy = Home("other/TOOL2.EXE");
    // Company and product differ from the listed Tool only in case, the version is "2.9" and the
    // original file name differs in case; the test expects this to count as the listed program.
    WriteExe(copy, "TOOL CO", "tool", "2.9", "tool.exe");
    CFileDialog::SetNextFileName(QString::fromStdString(copy));
    View().OnAddToList();
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"이미 등록되어 있습니다."}));
    QCOMPARE(List().ItemCount(), 3);
    // The selection moves to the listed row, now row 1 after the descending sort, found by its
    // number "003" and not by its old position.
    QCOMPARE(List().SelectedItem(), 1);
    QCOMPARE(List().ItemText(1, 0), QString("003"));

    // A program the registry phase listed counts as listed too.
    const std::string gana = Home("other/gana.exe");
    // The listed Gana row came from the key table; the same case and version differences again
    // count as listed.
    WriteExe(gana, "gana co", "GANA", "3.1", "gana.exe");
    CFileDialog::SetNextFileName(QString::fromStdString(gana));
    View().OnAddToList();
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"이미 등록되어 있습니다."}));
    QCOMPARE(List().ItemText(List().SelectedItem(), 0), QString("002"));
    // Neither refused duplicate reached the added table, which still holds only Tool.
    QCOMPARE(Doc().GetIpt()->GetAddTable()->GetCount(), 1);
}

void TestScanView::addingByHandNeedsAnOpenFileAndVersionInformation() {
    View().OnAddToList();
    // With no IPT file open, the message comes before any file dialog.
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"Open된 IPT 파일이 없습니다."}));
    QCOMPARE(CFileDialog::LastRequest().kind, QString()); // asked before any file dialog

    QVERIFY(Doc().GetIpt()->Save("영업부_pc.ipt"));
    CFileDialog::SetNextFileName(QString()); // cancelled
    View().OnAddToList();
    // A cancelled file dialog adds nothing and shows no message.
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
    QCOMPARE(CFileDialog::LastRequest().kind, QString("open"));

    // A file that is not a valid executable with version resources gives the file-information
    // message.
    m_run->home.Write("progs/plain.exe", "MZ but no resources");
    CFileDialog::SetNextFileName(QString::fromStdString(Home("progs/plain.exe")));
    View().OnAddToList();
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"파일 정보가 없습니다."}));

    // The file was cut behind the program's back: the row stays in memory, the list does not show it.
    m_run->home.Write("CheckOut/IPT/영업부_pc.ipt", "x");
    const std::string tool = Home("progs/tool.exe");
    WriteExe(tool, "Tool Co", "Tool", "2", "tool.exe");
    CFileDialog::SetNextFileName(QString::fromStdString(tool));
    View().OnAddToList();
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"목록추가(저장) 실패"}));
    // The row that failed to save is still in the added table, which now counts one.
    QCOMPARE(Doc().GetIpt()->GetAddTable()->GetCount(), 1);
    QCOMPARE(List().ItemCount(), 0);
}

void TestScanView::doubleClickOpensTheFolderOfTheFinding() {
    // The path is the home folder itself, so opening it can be compared with a known URL.
    Doc().GetIpt()->GetAddTable()->AddRowText("Hand Co\tHand\t1\thand.exe\thand.exe\t" + m_run->home.Path(), "\t");
    View().FillList();
    // Clears what earlier actions opened, so only the double-click's request is compared.
    CShell::TakeOpened();
    const QRect cell = List().visualRect(List().model()->index(0, 2));
    // A single click first selects the row; the double-click then opens the folder as a file URL.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(CShell::TakeOpened(), QStringList({QUrl::fromLocalFile(QString::fromStdString(m_run->home.Path())).toString()}));
}

void TestScanView::wholeScanOfAnOfflineSystem() {
    TempDir prefix;
    // A Wine-style prefix: drive_c with a system32 folder, and system.reg from the test data next
    // to it.
    std::filesystem::create_directories(prefix / "drive_c/windows/system32");
    std::filesystem::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", prefix / "system.reg");
    WriteExe(prefix / "drive_c/Program Files/Acme/writer.exe", "Acme", "Acme Writer", "5.0.2", "WRITER.EXE");
    // The same product also under the Windows folder, which the scan is expected not to walk, so
    // it is listed once.
    WriteExe(prefix / "drive_c/windows/writer.exe", "Acme", "Acme Writer", "5.0.2", "WRITER.EXE");
    WriteExe(prefix / "drive_c/Program Files/Gana/gana.exe", "Gana Soft", "Gana", "3.0", "gana.exe");

    // The prefix folder itself, as users name a Wine prefix; its drive_c is drive C:.
    CFileDialog::SetNextFileName(QString::fromStdString(prefix.Path()));
    // The scripted file dialog picks the prefix folder, which becomes the target and the target
    // box's current entry.
    View().OnChooseTarget();
    QCOMPARE(View().TargetFolder(), QString::fromStdString(prefix.Path()));
    QCOMPARE(View().TargetBox()->currentText(), QString::fromStdString(prefix.Path()));

    QStringList machine;
    // Records the read-only machine fields the dialog shows for the offline system, then answers
    // with a group and the brand PC kind.
    OnNextDialog<CUserInfoDlg>([&machine](CUserInfoDlg& dialog) {
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            if (edit->isReadOnly()) machine << edit->text();
        }
        dialog.GroupEdit()->setText("영업부");
        dialog.BrandPcButton()->setChecked(true);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(View().StartButton(), Qt::LeftButton);

    QCOMPARE(CMessageBox::TakeShown(), QStringList({"점검을 완료했습니다."}));
    // The first read-only field is the OS name and the third the computer name, as in the dialog
    // test.
    QCOMPARE(machine.mid(0, 1), QStringList({"WindowsXP(Pro)"}));
    QCOMPARE(machine.value(2), QString("WINEPC"));
    const QString name = "WINEPC_" + Today();
    // The window title takes the name of the saved scan.
    QCOMPARE(m_run->Frame().windowTitle(), name + " - Veskar4");
    // The OS row, the product once (the copy under the Windows folder is not walked), the App Paths
    // program that is not in the checklist.
    QCOMPARE(Column(0), QStringList({"001", "002", "003"}));
    QCOMPARE(Column(1), QStringList({"1", "1", "2"}));
    QCOMPARE(Column(3), QStringList({"WindowsXP(Pro)", "Writer 5", "Gana"}));
    // The path column shows the offline system's Windows path, not the host path.
    QCOMPARE(List().ItemText(1, 7), QString("C:\\Program Files\\Acme"));

    CIptFile saved;
    // The file name is the group, an underscore and the offered name.
    QVERIFY(saved.Load(Home("CheckOut/IPT/영업부_" + name.toStdString() + ".ipt")));
    // The software table holds the OS row and the checklist product; Gana, not in the checklist,
    // is not among them.
    QCOMPARE(saved.GetSwTable()->GetCount(), 2);
    QCOMPARE(saved.GetUserTable()->GetCell(0, "PC_NAME"), std::string("WINEPC"));
    // The brand PC kind is stored as "0".
    QCOMPARE(saved.GetUserTable()->GetCell(0, "PC_KINDS"), std::string("0"));
    QCOMPARE(saved.GetHeaderTable()->GetCell(0, "VeskarVer"), std::string("1"));
    QVERIFY(Doc().GetIpt()->IsLoaded()); // ready for programs added by hand

    // The finding's folder is the offline system's folder on this host.
    CShell::TakeOpened();
    // The stored Windows path is mapped back into the prefix's drive_c on this host before
    // opening.
    View().OnItemDblClick(1);
    const QStringList opened = CShell::TakeOpened();
    QCOMPARE(opened.size(), 1);
    QVERIFY2(opened[0].endsWith("/drive_c/Program Files/Acme"), qPrintable(opened[0]));
    // A folder this host does not have is said so, not opened.
    CMessageBox::TakeShown();
    List().item(1, 7)->setText("C:\\Gone");
    View().OnItemDblClick(1);
    QCOMPARE(CShell::TakeOpened(), QStringList());
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"폴더를 찾을 수 없습니다.\nC:\\Gone"}));
    // Restores the cell so the list matches the IPT object again for the steps below.
    List().item(1, 7)->setText("C:\\Program Files\\Acme");

    // A program added by hand on the offline system is stored under its Windows path, as the findings.
    WriteExe(prefix / "drive_c/Tools/tool.exe", "Tool Co", "Tool", "2.0", "TOOL.EXE");
    CFileDialog::SetNextFileName(QString::fromStdString(prefix / "drive_c/Tools/tool.exe"));
    View().OnAddToList();
    // The new row is last and shows the Windows path, not the host path under the prefix.
    QCOMPARE(List().ItemText(List().ItemCount() - 1, 7), QString("C:\\Tools"));
    CIptFile withAdded;
    QVERIFY(withAdded.Load(Home("CheckOut/IPT/영업부_" + name.toStdString() + ".ipt")));
    // The saved file stores the same Windows path.
    QCOMPARE(withAdded.GetAddTable()->GetCell(0, "PATH"), std::string("C:\\Tools"));

    // The path column takes the width the others leave.
    QVERIFY(List().horizontalHeader()->stretchLastSection());

    // The next scan proposes this scan's group and PC kind.
    QString proposedGroup;
    bool proposedBrand = false;
    OnNextDialog<CUserInfoDlg>([&](CUserInfoDlg& dialog) {
        proposedGroup = dialog.GroupEdit()->text();
        proposedBrand = dialog.BrandPcButton()->isChecked();
        // Cancelling ends the second start without a scan; only the proposed values are checked.
        dialog.CancelButton()->click();
    });
    QTest::mouseClick(View().StartButton(), Qt::LeftButton);
    QCOMPARE(proposedGroup, QString("영업부"));
    QVERIFY(proposedBrand);
}

void TestScanView::stoppedScanDiscardsTheIptAndWritesNothing() {
    // An earlier finding, so the test can show that a stopped scan clears the list.
    Doc().GetIpt()->GetKeyTable()->AddRowText("Old\tOld\t1\told.exe\told.exe\tC:\\Old", "\t");
    View().FillList();
    UseHeldScan([](CHeldScan&) {
        // The handler runs while the progress dialog is the active modal widget and presses its
        // Stop button.
        auto* dialog = qobject_cast<CSearchProgressDlg*>(QApplication::activeModalWidget());
        QTest::mouseClick(dialog->StopButton(), Qt::LeftButton);
    });
    // Both handlers are registered before OnStart, which runs the user dialog, the scan and the
    // progress dialog in turn.
    AnswerUserInfo();
    View().OnStart();
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"점검을 완료하지 못했습니다."}));
    QCOMPARE(List().ItemCount(), 0);
    QCOMPARE(Doc().GetIpt()->GetSwTable()->GetCount(), 0); // a fresh object: the stopped one was dropped
    QCOMPARE(Doc().GetIpt()->GetHeaderTable()->GetCount(), 0);
    QVERIFY(!Doc().GetIpt()->IsLoaded());
    // No file was written, and the window title has no scan name.
    QVERIFY(QDir(QString::fromStdString(Home("CheckOut/IPT"))).isEmpty());
    QCOMPARE(m_run->Frame().windowTitle(), QString("Veskar4"));
}

void TestScanView::cancelledUserInformationChangesNothing() {
    CIptFile* before = Doc().GetIpt();
    before->GetKeyTable()->AddRowText("Old\tOld\t1\told.exe\told.exe\tC:\\Old", "\t");
    View().FillList();
    bool scanned = false;
    // The flag shows whether the factory is ever called; cancelling must stop OnStart before any
    // job is built.
    View().SetJobFactory([&scanned](const IScanTarget&, CIptFile&, const CCheckListFile&) {
        scanned = true;
        return std::make_unique<CHeldScan>();
    });
    OnNextDialog<CUserInfoDlg>([](CUserInfoDlg& dialog) { dialog.CancelButton()->click(); });
    View().OnStart();
    QVERIFY(!scanned);
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
    // The same IPT object, not a new one, with its row still in the table and in the list.
    QCOMPARE(Doc().GetIpt(), before);
    QCOMPARE(before->GetKeyTable()->GetCount(), 1);
    QCOMPARE(Column(3), QStringList({"Old"}));
}

void TestScanView::withoutChecklistNoScanStarts() {
    std::filesystem::remove(Home("checklist.dat"));
    View().OnStart();
    QCOMPARE(CMessageBox::TakeShown(),
             QStringList({"체크리스트 파일이 없습니다.\n체크리스트 파일을 갱신해 주십시요(CTRL+U)"}));
    // No dialog is left open after the message.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestScanView::endCloseSavesAndClosesWithoutAMessage() {
    // With EndClose set, a completed scan saves and closes the main window instead of showing the
    // completion message.
    CIniFile::WriteString(Home("VskSetting.ini"), "Setting", "EndClose", "7");
    UseHeldScan([](CHeldScan& scan) { scan.Finish(); });
    AnswerUserInfo();
    QVERIFY(m_run->Frame().isVisible());
    View().OnStart();
    QCOMPARE(CMessageBox::TakeShown(), QStringList());
    QVERIFY(!m_run->Frame().isVisible());
    const QStringList files = QDir(QString::fromStdString(Home("CheckOut/IPT"))).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The offered name ends in today's timestamp, followed by the suffix.
    QVERIFY(files[0].startsWith("영업부_") && files[0].endsWith(Today() + ".ipt"));
    CIptFile saved;
    QVERIFY(saved.Load(Home("CheckOut/IPT/" + files[0].toStdString())));
    // The one row is the one the held scan's end added.
    QCOMPARE(saved.GetSwTable()->GetCount(), 1);
}

void TestScanView::failedSaveKeepsTheIptAndSaysSo() {
    // A plain file where the output folder should be makes the save fail.
    m_run->home.Write("CheckOut/IPT", "a file where the folder should be");
    UseHeldScan([](CHeldScan& scan) { scan.Finish(); });
    AnswerUserInfo();
    View().OnStart();
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"파일저장실패"}));
    // The scan's rows and the user row stay in memory, but the object is not marked loaded.
    QCOMPARE(Doc().GetIpt()->GetSwTable()->GetCount(), 1);
    QCOMPARE(Doc().GetIpt()->GetUserTable()->GetCount(), 1);
    QVERIFY(!Doc().GetIpt()->IsLoaded());
}

void TestScanView::unreadableTargetIsReported() {
    TempDir empty;
    // An empty folder has no system to read, so the start is refused with a message that begins
    // with the target path.
    View().SetTargetFolder(QString::fromStdString(empty.Path()));
    View().OnStart();
    const QStringList shown = CMessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith("점검 대상을 열 수 없습니다.\n" + QString::fromStdString(empty.Path())),
             qPrintable(shown[0]));
    QVERIFY(!QApplication::activeModalWidget());
    // The choice is kept among the targets; this computer stays the first.
    QCOMPARE(View().TargetBox()->itemText(0), QString("이 컴퓨터"));
    // The failed target is kept in the box after "이 컴퓨터", two entries in all.
    QCOMPARE(View().TargetBox()->count(), 2);
}

void TestScanView::chosenImageFileIsOpenedAsADiskImage() {
    TempDir dir;
    // A file with the image suffix but not image contents.
    const std::string file = dir.Write("pc.vhd", "not a disk at all\n");
    CFileDialog::SetNextFileName(QString::fromStdString(file));
    // The image button is found by its object name and asks for an open file with a filter of
    // image types.
    QTest::mouseClick(View().findChild<QPushButton*>("ChooseImage"), Qt::LeftButton);
    QCOMPARE(CFileDialog::LastRequest().kind, QString("open"));
    QVERIFY2(CFileDialog::LastRequest().filter.contains("*.vmdk"), qPrintable(CFileDialog::LastRequest().filter));
    // A file, not a folder, becomes the target.
    QCOMPARE(View().TargetFolder(), QString::fromStdString(file));

    // A file goes to the image reader, which says what it is not (a folder would be read as a system drive).
    View().OnStart();
    const QStringList shown = CMessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    // The reader's message says the file is not a disk image, and it is the only message shown.
    QVERIFY2(shown[0].contains("not a disk image"), qPrintable(shown[0]));
}

QTEST_MAIN(TestScanView)
#include "test_scan_view.moc"
