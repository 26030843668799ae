// SPDX-License-Identifier: Apache-2.0
// The collection view and the file commands: collecting ticked IPT files (with a file that cannot be
// merged), the program list's numbering after a sort, making a result from ticked rows, File Open of
// every kind, and Export with its menu state.
#include <QAction>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GuiTestSupport.h"
#include "ScanTestSupport.h"
#include "app/CWorkFolders.h"
#include "cli/CliCommand.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CFileCommands.h"
#include "gui/CJoinView.h"
#include "gui/CListCtrl.h"
#include "gui/CResultView.h"
#include "gui/CSearchView.h"
#include "gui/result/CCompanyInfoDlg.h"
#include "gui/result/CProgramListModel.h"
#include <QLineEdit>

namespace {

const char* const kPackages = "#HEADER_START\n1\n#HEADER_END\n"
                              "#PACKAGE_START\n900\tMicrosoft\tOffice Suite\t11;12;\n#PACKAGE_END\n"
                              "#SUB_START\n900\tStandard\t450000\t11;12;\n#SUB_END\n";

// One PC's IPT file as the scan writes it: CP949, CR CR LF. pcKind "0" is a brand PC.
std::string IptBytes(const std::string& pc, const std::string& pcKind, const std::vector<std::string>& sw,
                     const std::vector<std::string>& key = {}, const std::vector<std::string>& add = {},
                     const std::string& scanTime = "20240102_030405") {
    std::string text = "#HEADER_START\n1\t" + scanTime + "\t-\n#HEADER_END\n";
    text += "#USERINFO_START\n본사\t" + pc + "\t사용자\tIntel\tWindows XP\t" + pcKind + "\t-\n#USERINFO_END\n";
    auto section = [&text](const char* name, const std::vector<std::string>& rows) {
        text += std::string(name) + "_START\n";
        for (const std::string& row : rows) text += row + "\n";
        text += std::string(name) + "_END\n";
    };
    section("#SWLIST", sw);
    section("#KEYLIST", key);
    section("#ADDLIST", add);
    std::string bytes;
    for (char c : Utf8ToCp949(text)) {
        if (c == '\n') bytes += "\r\r";
        bytes += c;
    }
    return bytes;
}

// DB_ID COMPANY PRODUCT VERSION ORIGINAL_FILE EXE_FILE DISP_COMPANY DISP_PRODUCT PRICE PATH
std::string Sw(const std::string& dbId, const std::string& product, const std::string& file = "app.exe") {
    return dbId + "\tAcme\t" + product + "\t1\t" + file + "\t" + file + "\tAcme\t" + product + "\t1000\tC:\\Acme";
}
std::string Os() { return "0\t-\t-\t-\t-\t-\tMicrosoft\tWindows XP\t150000\tC:\\WINDOWS"; }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int RunCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CCliIo io{out, err};
    return VeskarMain(args, io);
}

} // namespace

class TestJoinView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void iptListIsRebuiltOnEverySwitchAndCheckAllTicksEveryFile();
    void collectWithADamagedMiddleFileGoesOnOrStops();
    void collectionAndResultEqualTheCommandLines();
    void scansOfOnePcAskWhichToTake();
    void numbersMapToTheirRowsAfterASort();
    void refusalsBeforeAnythingChanges();
    void fileOpenLoadsEachKindIntoItsView();
    void exportFollowsTheViewOnScreen();

private:
    CMainFrame& Frame() { return m_run->Frame(); }
    CJoinView& View() { return *Frame().FindView<CJoinView>(); }
    CVeskar5Doc& Doc() { return *m_run->app->GetDocument(); }
    CFileCommands& Files() { return *m_run->app->GetFileCommands(); }
    std::string Home(const std::string& name) const { return m_run->home / name; }
    void WriteIpt(const std::string& name, const std::string& bytes) {
        m_run->home.Write("CheckOut/IPT/" + name, bytes);
    }
    // Shows the collection view with its IPT list freshly read; ticks the files named.
    void Tick(const QStringList& names) {
        Frame().SwitchView(CFormView::kSearchView);
        Frame().SwitchView(CFormView::kJoinView);
        CListCtrl& list = *View().IptList();
        for (int row = 0; row < list.ItemCount(); ++row) {
            list.SetCheck(row, names.contains(list.ItemText(row, 0)));
        }
    }
    QStringList Column(CListCtrl& list, int column) {
        QStringList texts;
        for (int row = 0; row < list.ItemCount(); ++row) texts << list.ItemText(row, column);
        return texts;
    }

    std::unique_ptr<SRunningApp> m_run;
};

void TestJoinView::init() {
    m_run = std::make_unique<SRunningApp>();
    QVERIFY(m_run->started);
    m_run->home.Write("package.dat", ReferenceBytes(kPackages));
    CMessageBox::TakeShown();
}

void TestJoinView::cleanup() { m_run.reset(); }

void TestJoinView::iptListIsRebuiltOnEverySwitchAndCheckAllTicksEveryFile() {
    WriteIpt("a.ipt", IptBytes("PC-A", "0", {Os()}));
    WriteIpt("b.ipt", IptBytes("PC-B", "1", {Os()}));
    m_run->home.Write("CheckOut/IPT/notes.txt", "x");
    Tick({});
    QStringList names = Column(*View().IptList(), 0);
    names.sort();
    QCOMPARE(names, QStringList({"a.ipt", "b.ipt"}));

    QTest::mouseClick(View().CheckAllBox(), Qt::LeftButton);
    QCOMPARE(View().IptList()->CheckedCount(), 2);
    QTest::mouseClick(View().CheckAllBox(), Qt::LeftButton);
    QCOMPARE(View().IptList()->CheckedCount(), 0);

    // A file written meanwhile shows after the next switch; the check-all box starts cleared.
    View().CheckAllBox()->setChecked(true);
    WriteIpt("c.ipt", IptBytes("PC-C", "1", {Os()}));
    Tick({});
    QCOMPARE(View().IptList()->ItemCount(), 3);
    QVERIFY(!View().CheckAllBox()->isChecked());
}

void TestJoinView::collectWithADamagedMiddleFileGoesOnOrStops() {
    WriteIpt("1.ipt", IptBytes("PC-1", "0", {Os(), Sw("11", "Writer")}));
    WriteIpt("2.ipt", "#HEADER_START\r\r\n1\r\r\n");
    WriteIpt("3.ipt", IptBytes("PC-3", "1", {Os(), Sw("12", "Sheet")}));

    struct SCase {
        const char* name;
        QMessageBox::StandardButton answer;
    };
    for (const SCase& test : {SCase{"go on", QMessageBox::No}, SCase{"stop", QMessageBox::Yes}}) {
        const std::string target = Home("CheckOut/TLS/run.tls");
        m_run->home.Write("CheckOut/TLS/run.tls", "previous");
        // The list is the folder's order; tick the three and keep their order by name for the run.
        Tick({"1.ipt", "2.ipt", "3.ipt"});
        CUtility::SortListByColumn(0, true, 0, -1, *View().IptList());
        CFileDialog::SetNextFileName(QString::fromStdString(target));
        CMessageBox::SetNextAnswer(test.answer);
        View().OnCollect();
        const QStringList shown = CMessageBox::TakeShown();
        QVERIFY2(shown.size() >= 1, test.name);
        QVERIFY2(shown[0].contains("2.ipt 파일을 취합할 수 없습니다. 중지하시겠습니까?"), test.name);
        QVERIFY(View().CollectButton()->isEnabled());
        QVERIFY(View().IptList()->isEnabled());
        if (test.answer == QMessageBox::No) {
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown[1], QString("run.tls가 생성되었습니다."));
            QCOMPARE(View().Progress()->maximum(), 4);
            QCOMPARE(View().Progress()->value(), 3); // set back to 0 at the failure
            QCOMPARE(Doc().GetTls()->GetUserTable()->GetCount(), 2);
            QVERIFY(ReadAll(target) != "previous");
            QCOMPARE(Column(*View().ProgramList(), CJoinView::kProduct).size(), 3);
            QVERIFY(View().MakeResultButton()->isEnabled());
            QCOMPARE(Frame().windowTitle(), QString("run.tls - Veskar4"));
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(ReadAll(target), std::string("previous"));
            QCOMPARE(View().ProgramList()->ItemCount(), 0);
            QVERIFY(!View().MakeResultButton()->isEnabled());
        }
    }
}

// The view and the command line share one merge and one result maker: the same inputs give the same
// bytes, whatever the scan time in the file names.
void TestJoinView::collectionAndResultEqualTheCommandLines() {
    // Written in an order the folder need not keep; both sides take the files by name.
    WriteIpt("2.ipt", IptBytes("PC-2", "1", {Os(), Sw("11", "Writer")}, {"Gana\tGana Tool\t3\tg.exe\tg.exe\tC:\\G"}));
    WriteIpt("10.ipt", IptBytes("PC-10", "1", {Os(), Sw("12", "Sheet")}));
    WriteIpt("1.ipt", IptBytes("PC-1", "0", {Os(), Sw("11", "Writer"), Sw("12", "Sheet")}));
    WriteIpt("B.ipt", IptBytes("PC-B", "1", {Os()}));
    const std::string guiTls = Home("CheckOut/TLS/gui.tls");
    Tick({});
    QCOMPARE(Column(*View().IptList(), 0), QStringList({"1.ipt", "10.ipt", "2.ipt", "B.ipt"}));
    QTest::mouseClick(View().CheckAllBox(), Qt::LeftButton);
    CFileDialog::SetNextFileName(QString::fromStdString(guiTls));
    View().OnCollect();

    const std::string cliTls = Home("CheckOut/TLS/cli.tls");
    QCOMPARE(RunCli({"--home", m_run->home.Path(), "collect", "--all", "-o", cliTls}), 0);
    QCOMPARE(ReadAll(guiTls), ReadAll(cliTls));

    // The file name header sorts the list both ways.
    View().OnIptColumnClick(0);
    QCOMPARE(Column(*View().IptList(), 0), QStringList({"B.ipt", "2.ipt", "10.ipt", "1.ipt"}));
    View().OnIptColumnClick(0);
    QCOMPARE(Column(*View().IptList(), 0).first(), QString("1.ipt"));

    // Every program ticked (the list's own check-all box), in list order, makes the same result as
    // "result make" of every program.
    QTest::mouseClick(View().CheckAllProgramsBox(), Qt::LeftButton);
    QCOMPARE(View().ProgramList()->CheckedCount(), View().ProgramList()->ItemCount());
    View().OnMakeResult();
    QCOMPARE(Frame().GetActiveView()->ViewCode(), int(CFormView::kResultView));
    CRstFile* rst = Doc().GetRst();
    QVERIFY(rst->IsLoaded());
    QVERIFY(!rst->IsSaved());
    // Brand PC-1 brings a licence for its Windows.
    bool osSeen = false;
    for (int row = 0; row < rst->GetSwTable()->GetCount(); ++row) {
        if (rst->GetSwTable()->GetCell(row, "PRODUCT") == "Windows XP") {
            QCOMPARE(QString::fromStdString(rst->GetSwTable()->GetCell(row, "RIGHT_CNT")), QString("1"));
            osSeen = true;
        }
    }
    QVERIFY(osSeen);
    // Saved through the view with the same names as the command gets.
    CCompanyInfoDlg& panel = *Frame().FindView<CResultView>()->CompanyPanel();
    panel.CheckDeptEdit()->setText("감사팀");
    panel.CheckerEdit()->setText("홍길동");
    panel.ConfirmDeptEdit()->setText("전산실");
    panel.ConfirmerEdit()->setText("김철수");
    const std::string guiRst = Home("gui.rst");
    CFileDialog::SetNextFileName(QString::fromStdString(guiRst));
    QVERIFY(Frame().FindView<CResultView>()->CheckAndSave());
    const std::string cliRst = Home("cli.rst");
    QCOMPARE(RunCli({"--home", m_run->home.Path(), "result", "make", cliTls, "-o", cliRst, "--check-dept", "감사팀",
                     "--checker", "홍길동", "--confirm-dept", "전산실", "--confirmer", "김철수"}),
             0);
    QCOMPARE(ReadAll(guiRst), ReadAll(cliRst));
}

// Two files of one PC: the view names the PC and its files, and takes the newest scan, every file, or
// nothing, as answered; nothing is asked or written before that.
void TestJoinView::scansOfOnePcAskWhichToTake() {
    WriteIpt("a-2024.ipt", IptBytes("PC-A", "0", {Os(), Sw("11", "Writer")}));
    WriteIpt("a-2025.ipt", IptBytes("pc-a", "0", {Os()}, {}, {}, "20250301_090000"));
    WriteIpt("b.ipt", IptBytes("PC-B", "0", {Os()}));
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        int pcs; // -1: nothing collected
    } cases[] = {{"newest", QMessageBox::Yes, 2}, {"every scan", QMessageBox::No, 3}, {"cancel", QMessageBox::Cancel, -1}};
    for (const auto& c : cases) {
        const std::string target = Home("CheckOut/TLS/run.tls");
        std::filesystem::remove(target);
        Tick({"a-2024.ipt", "a-2025.ipt", "b.ipt"});
        if (c.pcs >= 0) CFileDialog::SetNextFileName(QString::fromStdString(target));
        CMessageBox::SetNextAnswer(c.answer);
        View().OnCollect();
        const QStringList shown = CMessageBox::TakeShown();
        QVERIFY2(!shown.isEmpty() && shown[0].contains("pc-a\n  a-2025.ipt (2025-03-01 09:00:00)\n  a-2024.ipt"), c.name);
        QVERIFY2(!shown[0].contains("PC-B"), c.name);
        if (c.pcs < 0) {
            QVERIFY2(!std::filesystem::exists(target), c.name);
            QCOMPARE(shown.size(), 1);
            continue;
        }
        QCOMPARE(Doc().GetTls()->GetUserTable()->GetCount(), c.pcs);
        // The newest scan of PC-A has no "Writer".
        const CMultiTable& sw = *Doc().GetTls()->GetSwTable();
        bool writer = false;
        for (int row = 0; row < sw.GetCount(); ++row) writer = writer || sw.GetCell(row, "DB_ID") == "11";
        QCOMPARE(writer, c.answer == QMessageBox::No);
    }
}

void TestJoinView::numbersMapToTheirRowsAfterASort() {
    // Two packages, five products, one registry program, one added by hand: 001-002, 003-007, 008, 009.
    CTlsFile* tls = Doc().GetTls();
    tls->GetPackageTable()->AddRowText("900\tMicrosoft\tOffice A\t450000\t2", "\t");
    tls->GetPackageTable()->AddRowText("901\tMicrosoft\tOffice B\t650000\t1", "\t");
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        tls->GetSwTable()->AddRowText("1" + n + "\t1\tAcme\tP" + n + "\t1\tp" + n + ".exe\tAcme\tProduct " + n +
                                          "\t100\t" + std::to_string(5 - i),
                                      "\t");
    }
    tls->GetKeyTable()->AddRowText("Gana\tKey\t1\tk.exe\t1", "\t");
    tls->GetAddTable()->AddRowText("Hand\tAdded\t1\ta.exe\t1", "\t");
    tls->GetUserTable()->AddRowText("본사\tPC-1\tkim\tIntel\tWindows XP\t1\t-", "\t");
    View().FillProgramList();
    CListCtrl& list = *View().ProgramList();
    QCOMPARE(Column(list, CJoinView::kNumber),
             QStringList({"001", "002", "003", "004", "005", "006", "007", "008", "009"}));
    QCOMPARE(Column(list, CJoinView::kKind), QStringList({"0", "0", "1", "1", "1", "1", "1", "2", "3"}));
    QCOMPARE(list.RowTexts(0)[CJoinView::kVersion], QString("-"));

    // First click on a column sorts descending, the next ascending.
    View().OnColumnClick(CJoinView::kProduct);
    QCOMPARE(list.ItemText(0, CJoinView::kProduct), QString("Product 4"));
    View().OnColumnClick(CJoinView::kProduct);
    QCOMPARE(list.ItemText(0, CJoinView::kProduct), QString("Added"));

    for (int row = 0; row < list.ItemCount(); ++row) {
        list.SetCheck(row, list.ItemText(row, CJoinView::kNumber) == "005");
    }
    View().OnMakeResult();
    CRstFile* rst = Doc().GetRst();
    QCOMPARE(rst->GetSwTable()->GetCount(), 1);
    QCOMPARE(QString::fromStdString(rst->GetSwTable()->GetCell(0, "PRODUCT")), QString("Product 2"));
    QCOMPARE(rst->GetUserTable()->GetCount(), 1);
    // The result view shows the new result at once.
    QCOMPARE(Frame().FindView<CResultView>()->ProgramModel()->rowCount(), 1);
}

void TestJoinView::refusalsBeforeAnythingChanges() {
    WriteIpt("1.ipt", IptBytes("PC-1", "0", {Os()}));
    Tick({});
    View().OnCollect();
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"취합할 대상이 없습니다."}));
    View().OnMakeResult();
    QCOMPARE(CMessageBox::TakeShown(), QStringList({"선택된 항목이 없습니다."}));

    std::filesystem::remove(Home("package.dat"));
    Doc().ReleasePackage();
    Tick({"1.ipt"});
    View().OnCollect();
    QCOMPARE(CMessageBox::TakeShown(),
             QStringList({"패키지 파일이 없습니다.\n패키지파일을 갱신해 주십시요(CTRL+U)"}));
    QVERIFY(!std::filesystem::exists(Home("CheckOut/TLS")) || std::filesystem::is_empty(Home("CheckOut/TLS")));
}

void TestJoinView::fileOpenLoadsEachKindIntoItsView() {
    WriteIpt("pc.IPT", IptBytes("PC-1", "0", {Os(), Sw("11", "Writer")}));
    QVERIFY(Files().OpenFile(QString::fromStdString(Home("CheckOut/IPT/pc.IPT"))));
    QCOMPARE(Frame().GetActiveView()->ViewCode(), int(CFormView::kSearchView));
    QCOMPARE(Frame().FindView<CSearchView>()->List()->ItemCount(), 2);
    QCOMPARE(Frame().windowTitle(), QString("pc.IPT - Veskar4"));

    QCOMPARE(RunCli({"--home", m_run->home.Path(), "collect", Home("CheckOut/IPT/pc.IPT"), "-o",
                     Home("c.tls")}),
             0);
    QVERIFY(Files().OpenFile(QString::fromStdString(Home("c.tls"))));
    QCOMPARE(Frame().GetActiveView()->ViewCode(), int(CFormView::kJoinView));
    QCOMPARE(View().ProgramList()->ItemCount(), 2);
    QVERIFY(View().MakeResultButton()->isEnabled());

    QCOMPARE(RunCli({"--home", m_run->home.Path(), "result", "make", Home("c.tls"), "-o", Home("r1.rst"),
                     "--check-dept", "a", "--checker", "b", "--confirm-dept", "c", "--confirmer", "d"}),
             0);
    QVERIFY(Files().OpenFile(QString::fromStdString(Home("r1.rst"))));
    QCOMPARE(Frame().GetActiveView()->ViewCode(), int(CFormView::kResultView));
    QCOMPARE(Frame().FindView<CResultView>()->ProgramModel()->rowCount(), 2);
    QCOMPARE(Frame().windowTitle(), QString("r1.rst - Veskar4"));
    CMessageBox::TakeShown();

    // Damaged, missing and foreign files: a message, and the document, the view on screen and the title
    // stay as they were.
    m_run->home.Write("bad.tls", "#HEADER_START\r\r\nnot a collection");
    CTlsFile* before = Doc().GetTls();
    struct SCase {
        const char* file;
        const char* message;
    };
    for (const SCase& test : {SCase{"bad.tls", "해당 파일이 존재하지 않거나 손상되었습니다."},
                              SCase{"gone.rst", "해당 파일이 존재하지 않거나 손상되었습니다."},
                              SCase{"notes.doc", "알수없는 포맷입니다."}}) {
        QVERIFY(!Files().OpenFile(QString::fromStdString(Home(test.file))));
        QCOMPARE(CMessageBox::TakeShown(), QStringList({QString::fromUtf8(test.message)}));
        QCOMPARE(Frame().windowTitle(), QString("r1.rst - Veskar4"));
        QCOMPARE(Frame().GetActiveView()->ViewCode(), int(CFormView::kResultView));
    }
    QCOMPARE(Doc().GetTls(), before);
    QCOMPARE(View().ProgramList()->ItemCount(), 2);
    QCOMPARE(Frame().FindView<CResultView>()->ProgramModel()->rowCount(), 2);
    SaveShot(Frame(), "open-refused.png");

    // The two older kinds pass and only name the window.
    QVERIFY(Files().OpenFile(QString::fromStdString(Home("old.rpt"))));
    QCOMPARE(Frame().windowTitle(), QString("old.rpt - Veskar4"));
}

void TestJoinView::exportFollowsTheViewOnScreen() {
    QAction* exportItem = Frame().FindAction(CMainFrame::kFileExport);
    auto enabled = [&] {
        Frame().UpdateCommandStates();
        return exportItem->isEnabled();
    };
    // The scan view needs an IPT file that was loaded or written, not just an IPT object.
    Doc().GetIpt();
    QVERIFY(!enabled());
    WriteIpt("pc.ipt", IptBytes("PC-1", "0", {Os(), Sw("11", "Writer")}));
    QVERIFY(Files().OpenFile(QString::fromStdString(Home("CheckOut/IPT/pc.ipt"))));
    QVERIFY(enabled());
    Frame().SwitchView(CFormView::kJoinView);
    QVERIFY(!enabled());
    Doc().GetTls();
    QVERIFY(enabled());
    Frame().SwitchView(CFormView::kResultView);
    QVERIFY(!enabled());

    Frame().SwitchView(CFormView::kSearchView);
    const std::string out = Home("CheckOut/out.txt");
    CFileDialog::SetNextFileName(QString::fromStdString(out));
    Frame().OnCommand(CMainFrame::kFileExport);
    const CFileDialog::SRequest asked = CFileDialog::LastRequest();
    QCOMPARE(asked.caption, QString("내보내기"));
    QVERIFY(asked.folder.endsWith("/CheckOut/" + QString::fromStdString(CUtility::GetTimeStamp(false)) + ".xls"));
    QCOMPARE(asked.filter, QString("Excel 문서 (*.xls);;TEXT 문서 (*.txt);;Excel 통합 문서 (*.xlsx);;CSV (*.csv)"));
    QVERIFY(Cp949ToUtf8(ReadAll(out)).find("Writer") != std::string::npos);
    // ".xlsx" in any letter case is a workbook (a zip archive), the rest text.
    const std::string book = Home("CheckOut/out.XLSX");
    CFileDialog::SetNextFileName(QString::fromStdString(book));
    Frame().OnCommand(CMainFrame::kFileExport);
    QCOMPARE(ReadAll(book).substr(0, 2), std::string("PK"));

    // A folder that cannot be written: the reason is shown and no file is left under the name.
    if (geteuid() != 0) {
        std::filesystem::create_directories(Home("locked"));
        std::filesystem::permissions(Home("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    const std::string blocked = geteuid() == 0 ? Home("no/such/folder/out.xls") : Home("locked/out.xls");
    CFileDialog::SetNextFileName(QString::fromStdString(blocked));
    CMessageBox::TakeShown();
    Frame().OnCommand(CMainFrame::kFileExport);
    const QStringList shown = CMessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].startsWith("내보내기에 실패하였습니다."));
    QVERIFY(!std::filesystem::exists(blocked));
}

QTEST_MAIN(TestJoinView)
#include "test_join_view.moc"
