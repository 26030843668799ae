// SPDX-License-Identifier: Apache-2.0
// The collection view's "참조 데이터 초안...": the ticked registry programs that the reference data does
// not know become draft rows in the plain files of the folder chosen, as "veskar refdata suggest" makes them.
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

#include "GuiTestSupport.h"
#include "ScanTestSupport.h"
#include "core/CTextCodec.h"
#include "gui/CFileDialog.h"
#include "gui/CJoinView.h"
#include "gui/CListCtrl.h"
#include "gui/CMessageBox.h"

namespace {

// The checklist knows one program, code 11. The draft row expected in checklist.txt takes code 12,
// one past it.
const char* const kCheckList =
    "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n"
    "11\tAcme\tWriter\t1\tw.exe\tw.exe\tAcme\tWriter\t1000\n#CHECKLIST_END\n";
// The filter already lists Free Co Viewer. filter.txt is expected to keep that row and append
// Cloud Sync after it, with no second Viewer row.
const char* const kFilter =
    "#HEADER_START\n1\n#HEADER_END\n#SWLIST_START\nFree Co\tViewer\t2\t-\n#SWLIST_END\n";
const char* const kPackages =
    "#HEADER_START\n1\n#HEADER_END\n#PACKAGE_START\n900\tNobody\tSuite\t99998;99999;\n#PACKAGE_END\n"
    "#SUB_START\n900\tStd\t0\t99998;99999;\n#SUB_END\n";

// Ipt writes the collected file of one PC. Each entry in keys becomes one line of its KEYLIST
// section, and the whole text is converted to CP949 by Utf8ToCp949.
std::string Ipt(const std::string& pc, const std::vector<std::string>& keys) {
    std::string text =
        "#HEADER_START\n1\t20240102_030405\t-\n#HEADER_END\n#USERINFO_START\n본사\t" + pc +
        "\t사용자\tIntel\tWindowsXP(Pro)\t0\t-\n#USERINFO_END\n#SWLIST_START\n"
        "0\t-\t-\t-\t-\t-\tMicrosoft\tWindowsXP(Pro)\t405000\tC:\\WINDOWS\n#SWLIST_END\n#KEYLIST_START\n";
    for (const std::string& key : keys) text += key + "\n";
    return Utf8ToCp949(text + "#KEYLIST_END\n#ADDLIST_START\n#ADDLIST_END\n");
}

}  // namespace

class TestRefdataDraft : public QObject {
    Q_OBJECT
private slots:
    void tickedRegistryProgramsBecomeDrafts();
};

void TestRefdataDraft::tickedRegistryProgramsBecomeDrafts() {
    SRunningApp run;
    QVERIFY(run.started);
    run.home.Write("checklist.dat", ReferenceBytes(kCheckList));
    run.home.Write("filter.dat", ReferenceBytes(kFilter));
    run.home.Write("package.dat", ReferenceBytes(kPackages));
    run.home.Write("CheckOut/IPT/1.ipt",
                   Ipt("PC-1", {"Cloud Co\tCloud Sync\t3\t-\tcs.exe\t-", "Free Co\tViewer\t2\t-\t-\t-"}));
    run.home.Write("CheckOut/IPT/2.ipt",
                   Ipt("PC-2", {"Cloud Co\tCloud Sync\t3\t-\t-\t-", "Ink\tSketch\t1\t-\t-\t-"}));
    CMainFrame& frame = run.Frame();
    frame.SwitchView(CFormView::kJoinView);
    CJoinView& view = *frame.FindView<CJoinView>();
    QCOMPARE(view.RefdataDraftButton()->text(), QString("참조 데이터 초안..."));
    // Every file is ticked and collected into all.tls, which fills the view's program list. The
    // collection's messages are dropped on the next line.
    view.CheckAllBox()->click();
    CFileDialog::SetNextFileName(QString::fromStdString(run.home / "CheckOut/TLS/all.tls"));
    view.OnCollect();
    CMessageBox::TakeShown();

    // Nothing of kind 2 ticked: said, nothing asked.
    view.RefdataDraftButton()->click();
    QCOMPARE(CMessageBox::TakeShown(),
             QStringList{"초안을 만들 레지스트리 프로그램(구분 2)을 선택해 주세요."});

    // Ticked: the two Cloud Sync rows' program and the filtered viewer; Sketch is not ticked.
    CListCtrl& list = *view.ProgramList();
    for (int row = 0; row < list.ItemCount(); ++row) {
        const QString product = list.ItemText(row, CJoinView::kProduct);
        // Cloud Sync, Viewer and the WindowsXP(Pro) row are ticked, Sketch is not. Only one draft
        // is expected: Cloud Sync, found on both PCs, which neither reference file knows.
        list.SetCheck(row, product == "Cloud Sync" || product == "Viewer" || product == "WindowsXP(Pro)");
    }
    SaveShot(frame, "refdata-draft.png");
    const std::string plain = run.home / "plain";
    CFileDialog::SetNextFileName(QString::fromStdString(plain));
    view.RefdataDraftButton()->click();
    // The destination is asked for as a folder, not as a file. Both checklist.txt and filter.txt
    // are written inside it.
    QCOMPARE(CFileDialog::LastRequest().kind, QString("folder"));
    const QStringList shown = CMessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith("프로그램 1개의 초안을 추가했습니다."), qPrintable(shown[0]));
    // The draft's code 12 follows the checklist's 11. Its last columns come from the key line's
    // maker and product, the product with its version, "Cloud Sync 3".
    QVERIFY(ReadFileBytes(plain + "/checklist.txt")
                .find("\n12\tCloud Co\tCloud Sync\t3\t-\tcs.exe\tCloud Co\tCloud Sync 3\t0\n") !=
            std::string::npos);
    QVERIFY(
        ReadFileBytes(plain + "/filter.txt").find("Free Co\tViewer\t2\t-\nCloud Co\tCloud Sync\t3\t-\n") !=
        std::string::npos);

    // Asked again for the same folder: its files know them now.
    CFileDialog::SetNextFileName(QString::fromStdString(plain));
    // The same folder is chosen again. Its text files now hold Cloud Sync, so every ticked program
    // is known and nothing is added.
    view.RefdataDraftButton()->click();
    QCOMPARE(CMessageBox::TakeShown(), QStringList{"선택한 프로그램은 모두 체크리스트나 필터에 있습니다."});
}

QTEST_MAIN(TestRefdataDraft)
#include "test_refdata_draft.moc"
