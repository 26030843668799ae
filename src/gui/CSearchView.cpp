// SPDX-License-Identifier: Apache-2.0
#include "gui/CSearchView.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CSetting.h"
#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CFileDialog.h"
#include "gui/CListCtrl.h"
#include "gui/CMessageBox.h"
#include "gui/CSearchProgressDlg.h"
#include "gui/CSearchThreadJob.h"
#include "gui/CShell.h"
#include "gui/CUserInfoDlg.h"
#include "platform/CLiveTarget.h"
#include "platform/CImageTarget.h"
#include "platform/COfflineTarget.h"
#include "scan/CIptFile.h"
#include "scan/CScanSession.h"
#include "scan/CUserInfo.h"

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8, so the Korean table cells
// and messages keep their characters.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The list's margin inside the view, on the left, right and bottom.
constexpr int kListMargin = 10;

// Pads to at least three digits: 7 becomes "007" and 45 becomes "045", while 1234 stays "1234"
// because %03d sets only a minimum width.
QString Number(int oneBased) { return QString::asprintf("%03d", oneBased); }

// One list row from a table row: category "1" shows the checklist's display names, the others their own.
QStringList RowTexts(const CDataTable& table, int row, int number, const char* category) {
    // Only the first character is tested; the callers pass "1", "2" or "3", and only "1" switches
    // to the DISP_ columns.
    const bool checklist = category[0] == '1';
    // The order of these eight texts must match EColumn, because OnItemDblClick reads the path
    // back by kPath and SelectByNumber reads the number by kNumber.
    return {Number(number),
            QString::fromLatin1(category),
            Q(table.GetCell(row, checklist ? "DISP_COMPANY" : "COMPANY")),
            Q(table.GetCell(row, checklist ? "DISP_PRODUCT" : "PRODUCT")),
            Q(table.GetCell(row, "VERSION")),
            Q(table.GetCell(row, "ORIGINAL_FILE")),
            Q(table.GetCell(row, "EXE_FILE")),
            Q(table.GetCell(row, "PATH"))};
}

// An empty root means the running computer, and that branch has no failure path here; the other
// two branches may return nullptr with the reason left in error.
std::unique_ptr<IScanTarget> OpenTarget(const QString& root, std::string& error) {
    if (root.isEmpty()) {
        return std::make_unique<CLiveTarget>();
    }
    // A file is a disk image; a folder is the system drive of an offline system.
    if (QFileInfo(root).isFile()) return CImageTarget::Open(root.toStdString(), 0, error);
    return COfflineTarget::Open(root.toStdString(), error);
}

} // namespace

// m_targetFactory starts as OpenTarget and can be replaced with SetTargetFactory; m_jobFactory
// stays empty, so RunScan builds a CSearchThreadJob unless a factory is set.
CSearchView::CSearchView(CVeskar5Doc& doc, QWidget* parent)
    : CFormView(doc, kSearchView, kFirstPaneId, parent), m_targetFactory(OpenTarget) {
    setObjectName("SearchView");

    m_pStart = new QPushButton(QStringLiteral("점검시작"), this);
    // The object names carry the EControl ids (1001, 1003, 1014), so a control can be found by
    // name.
    m_pStart->setObjectName("Button1001");
    m_pAdd = new QPushButton(QStringLiteral("목록추가"), this);
    m_pAdd->setObjectName("Button1003");
    m_pTarget = new QComboBox(this);
    m_pTarget->setObjectName("TargetBox");
    m_pTarget->setAccessibleName(QStringLiteral("점검 대상"));
    // The first entry's data is an empty string, and TargetFolder returns the data rather than the
    // label, so this entry selects the live computer.
    m_pTarget->addItem(QString::fromUtf8(kThisComputer), QString());
    m_pTarget->setMinimumContentsLength(24);
    m_pTarget->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pChooseTarget = new QPushButton(QStringLiteral("폴더 선택..."), this);
    m_pChooseTarget->setObjectName("ChooseTarget");
    m_pChooseTarget->setToolTip(QStringLiteral("오프라인 Windows 시스템(마운트한 C: 드라이브, Wine 접두사 폴더나 그 drive_c)을 점검합니다."));
    m_pChooseImage = new QPushButton(QStringLiteral("이미지 선택..."), this);
    m_pChooseImage->setObjectName("ChooseImage");
    m_pChooseImage->setToolTip(QStringLiteral("Windows PC의 디스크 이미지(raw, E01, VHD, VMDK)를 마운트하지 않고 그대로 점검합니다."));

    m_pList = new CListCtrl(this);
    m_pList->setObjectName("List1014");
    m_pList->setAccessibleName(QStringLiteral("점검 결과 목록"));
    m_pList->SetColumns({{QStringLiteral("순번"), 50, true},
                         {QStringLiteral("구분"), 50},
                         {QStringLiteral("저작권사"), 120},
                         {QStringLiteral("프로그램명"), 170},
                         {QStringLiteral("버전"), 70},
                         {QStringLiteral("원본파일명"), 100},
                         {QStringLiteral("실행파일명"), 110},
                         {QStringLiteral("파일경로"), 200}});
    // The path is the longest text and the last column: it takes whatever width the window has left.
    m_pList->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pStart);
    buttons->addWidget(m_pAdd);
    buttons->addStretch();
    buttons->addWidget(new QLabel(QStringLiteral("점검 대상 :"), this));
    buttons->addWidget(m_pTarget);
    buttons->addWidget(m_pChooseTarget);
    buttons->addWidget(m_pChooseImage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
    layout->addLayout(buttons);
    // The stretch factor 1 gives the list all the height the button row does not use.
    layout->addWidget(m_pList, 1);

    connect(m_pStart, &QPushButton::clicked, this, &CSearchView::OnStart);
    connect(m_pAdd, &QPushButton::clicked, this, &CSearchView::OnAddToList);
    connect(m_pChooseTarget, &QPushButton::clicked, this, &CSearchView::OnChooseTarget);
    connect(m_pChooseImage, &QPushButton::clicked, this, &CSearchView::OnChooseImage);
    connect(m_pList, &CListCtrl::ColumnClicked, this, &CSearchView::OnColumnClick);
    connect(m_pList, &CListCtrl::ItemDoubleClicked, this, &CSearchView::OnItemDblClick);
}

CSearchView::~CSearchView() = default;

// Returns the current entry's data: empty for "이 컴퓨터", otherwise a folder or image path as
// SetTargetFolder stored it.
QString CSearchView::TargetFolder() const { return m_pTarget->currentData().toString(); }

void CSearchView::SetTargetFolder(const QString& root) {
    // The entry is looked up by its data, so choosing the same folder or image again selects the
    // existing entry instead of adding a duplicate.
    int index = m_pTarget->findData(root);
    if (index < 0) {
        m_pTarget->addItem(root, root);
        index = m_pTarget->count() - 1;
    }
    m_pTarget->setCurrentIndex(index);
}

void CSearchView::OnChooseTarget() {
    // A live target has no folder to start from, so the dialog opens in the home folder.
    const QString start = TargetFolder().isEmpty() ? QDir::homePath() : TargetFolder();
    const QString root =
        CFileDialog::GetExistingFolder(this, QStringLiteral("점검할 시스템의 폴더 (C: 드라이브 또는 Wine 접두사)"), start);
    if (!root.isEmpty()) {
        // cleanPath drops trailing separators and "." parts, so "/mnt/c/" and "/mnt/c" become the
        // same path and the findData lookup matches.
        SetTargetFolder(QDir::cleanPath(root));
    }
}

void CSearchView::OnChooseImage() {
    const QFileInfo current(TargetFolder());
    // The dialog starts beside the current image; a folder target or the live computer starts in
    // the home folder.
    const QString start = current.isFile() ? current.absolutePath() : QDir::homePath();
    const QString image = CFileDialog::GetOpenFileName(
        this, QStringLiteral("점검할 디스크 이미지"), start,
        QStringLiteral("디스크 이미지 (*.img *.raw *.dd *.001 *.E01 *.e01 *.vhd *.vmdk);;모든 파일 (*)"));
    if (!image.isEmpty()) {
        SetTargetFolder(QDir::cleanPath(image));
    }
}

// The steps run in this order: check the checklist, open the target, ask for user information,
// clear the old results, scan, save, then store the settings and either close or show the list.
void CSearchView::OnStart() {
    CVeskar5Doc& doc = GetDocument();
    const CCheckListFile* checkList = doc.GetCheckList();
    if (!checkList) {
        CMessageBox::Show(this, Q(CScanSession::kNoCheckList));
        return;
    }
    std::string error;
    // The target is opened before the user dialog so the dialog can be prefilled with its OS, CPU,
    // computer and user names; a failure stops here and the old results stay in place.
    std::unique_ptr<IScanTarget> target = m_targetFactory(TargetFolder(), error);
    if (!target) {
        CMessageBox::Show(this, QStringLiteral("점검 대상을 열 수 없습니다.\n") + TargetFolder() +
                                    QStringLiteral("\nWindows 시스템 드라이브(C:)나 Wine 접두사 폴더를 고르십시오.\n(") +
                                    Q(error) + ")");
        return;
    }

    CUserInfo asked;
    asked.m_strOsName = target->OsName();
    asked.m_strCpuName = target->CpuName();
    asked.m_strComputerName = target->ComputerName();
    asked.m_strUserName = target->UserName();
    // Group name and PC kind come from the last successful scan, because SaveLastScan below runs
    // only on that path.
    asked.m_strGroupName = CSetting::LastGroupName();
    asked.m_nPcKind = CSetting::LastPcKind();
    CUserInfoDlg userDlg(asked, this);
    // A cancel returns before anything is cleared, so the list, the IPT object and the previous
    // target stay as they were.
    if (userDlg.exec() != QDialog::Accepted) {
        return;
    }
    const CUserInfo info = userDlg.Info();

    m_pList->DeleteAllItems();
    doc.ReleaseIpt();
    CIptFile* ipt = doc.GetIpt();
    CScanSession::AddHeaderRow(*ipt);
    // The new target replaces the previous scan's target only at this point, after the user
    // accepted, and it is kept for OnAddToList and OnItemDblClick.
    m_pScanTarget = std::move(target);

    // Any result other than completed releases the IPT object again, so no partial rows are kept;
    // the list was already cleared above.
    if (RunScan(*m_pScanTarget, *ipt, *checkList) != CSearchProgressDlg::kCompleted) {
        doc.ReleaseIpt();
        CMessageBox::Show(this, Q(CScanSession::kScanStopped), QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    // When saving fails, neither the last group nor the PC kind is stored, and the list is not
    // filled.
    if (!CScanSession::Complete(*ipt, info)) {
        CMessageBox::Show(this, Q(CScanSession::kSaveFailed));
        return;
    }
    CSetting::SaveLastScan(info.m_strGroupName, info.m_nPcKind);
    // With the end-close setting on, the window closes at once, without the done message and
    // without filling the list.
    if (CSetting::EndClose() != 0) {
        window()->close();
        return;
    }
    CMessageBox::Show(this, Q(CScanSession::kScanDone), QMessageBox::Ok, QMessageBox::Information);
    // The title becomes the saved file name, " - ", and the application title.
    window()->setWindowTitle(Q(info.m_strFileName + " - " + CUtility::LoadText(CUtility::kIdsAppTitle)));
    FillList();
}

int CSearchView::RunScan(const IScanTarget& target, CIptFile& ipt, const CCheckListFile& checkList) {
    // The job lives until this function returns, which covers the whole exec of the progress
    // dialog that holds a reference to it.
    std::unique_ptr<IScanJob> job = m_jobFactory ? m_jobFactory(target, ipt, checkList)
                                                 : std::make_unique<CSearchThreadJob>(GetDocument(), target, ipt,
                                                                                      checkList);
    CSearchProgressDlg progress(*job, this);
    return progress.exec();
}

// Numbers run on across the three tables: with 3 "1" rows and 2 "2" rows, the "2" rows are 004 and
// 005 and the "3" rows start at 006.
void CSearchView::FillList() {
    m_pList->DeleteAllItems();
    const CIptFile* ipt = GetDocument().GetIpt();
    int number = 1;
    const std::pair<const CMultiTable*, const char*> tables[] = {
        {ipt->GetSwTable(), "1"}, {ipt->GetKeyTable(), "2"}, {ipt->GetAddTable(), "3"}};
    // Repainting is off while rows are appended, so the list is drawn once at the end rather than
    // after each row.
    m_pList->setUpdatesEnabled(false);
    for (const auto& [table, category] : tables) {
        for (int row = 0; row < table->GetCount(); ++row) {
            m_pList->AppendItem(RowTexts(*table, row, number++, category));
        }
    }
    m_pList->setUpdatesEnabled(true);
}

void CSearchView::OnAddToList() {
    CIptFile* ipt = GetDocument().GetIpt();
    // Adding needs a loaded IPT object; it may come from a scan or from a file opened elsewhere.
    if (!ipt->IsLoaded()) {
        CMessageBox::Show(this, Q(CScanSession::Message(CScanSession::kNoOpenFile)));
        return;
    }
    const QString path = CFileDialog::GetOpenFileName(this, QStringLiteral("목록추가"), AddDialogFolder(),
                                                      QStringLiteral("Execute File (*.exe *.EXE)"));
    if (path.isEmpty()) {
        return;
    }
    // The last scan's target stores the folder as that system names it (C:\...), as its scanned rows do.
    const CScanSession::SAddResult added = CScanSession::AddProgram(*ipt, path.toStdString(), m_pScanTarget.get());
    switch (added.result) {
    case CScanSession::kAdded: {
        const CMultiTable* add = ipt->GetAddTable();
        // The new program is the add table's last row, and its number follows the list's current
        // count: with 12 items it gets "013".
        const int row = m_pList->AppendItem(RowTexts(*add, add->GetCount() - 1, m_pList->ItemCount() + 1, "3"));
        m_pList->SelectItem(row);
        return;
    }
    case CScanSession::kAlreadyListed:
        CMessageBox::Show(this, Q(CScanSession::Message(added.result)));
        // listIndex is zero-based and is turned into the number shown in the list by
        // SelectByNumber.
        SelectByNumber(added.listIndex);
        return;
    case CScanSession::kRowRefused: // logged, nothing to show
        return;
    default:
        CMessageBox::Show(this, Q(CScanSession::Message(added.result)));
        return;
    }
}

// The numbers travel with the items, so the program is found by its number wherever a sort put it.
void CSearchView::SelectByNumber(int listIndex) {
    // The search is linear and compares the number minus one: listIndex 4 matches the row showing
    // "005". When no row matches, nothing is selected.
    for (int row = 0; row < m_pList->ItemCount(); ++row) {
        if (CUtility::ToInt(m_pList->Text(row, kNumber)) - 1 == listIndex) {
            m_pList->SelectItem(row);
            return;
        }
    }
}

// Where the executables of the scanned system are: its Program Files when it is an offline system.
QString CSearchView::AddDialogFolder() const {
    // Only a target that has a registry, no Files() and a host folder for C:\Program Files gets
    // that folder; every other case falls back to the home folder.
    std::string host;
    if (m_pScanTarget && m_pScanTarget->Registry() && !m_pScanTarget->Files() &&
        m_pScanTarget->HostPath("C:\\Program Files", host)) {
        return Q(host);
    }
    return QDir::homePath();
}

// Each click turns the one direction flag and sorts the whole list by the clicked column.
void CSearchView::OnColumnClick(int column) {
    // The flag flips before the sort; it starts true, so the first click sorts with false.
    m_bSortFlag = !m_bSortFlag;
    CUtility::SortListByColumn(column, m_bSortFlag, 0, -1, *m_pList);
}

// A finding of an offline system names its folder as that system does ("C:\Program Files\App"); the
// target of the last scan turns it into the folder on this host.
void CSearchView::OnItemDblClick(int row) {
    // A negative row means no item was hit.
    if (row < 0) {
        return;
    }
    const QString stored = m_pList->ItemText(row, kPath);
    QString folder = stored;
    std::string host;
    // The stored path is tried first as a host folder; only when it is not one, and the target is
    // not file-based, is it mapped through HostPath.
    if (!QFileInfo(stored).isDir() && m_pScanTarget && !m_pScanTarget->Files() &&
        m_pScanTarget->HostPath(stored.toStdString(), host)) {
        folder = Q(host);
    }
    // A folder inside a disk image, or of a PC whose drive is not here, has nothing to open on this host.
    if (!QFileInfo(folder).isDir()) {
        // The message tells the two cases apart: an image-based target whose stored path is not a
        // host folder, and any other path that cannot be found.
        const bool inImage = m_pScanTarget && m_pScanTarget->Files() && !QFileInfo(stored).isDir();
        CMessageBox::Show(this, (inImage ? QStringLiteral("디스크 이미지 안의 폴더는 열 수 없습니다.\n%1")
                                         : QStringLiteral("폴더를 찾을 수 없습니다.\n%1"))
                                    .arg(stored));
        return;
    }
    // The folder goes through CShell, so in scripted mode it is recorded instead of opened.
    CShell::Explore(folder);
}
