// SPDX-License-Identifier: Apache-2.0
#include "gui/CJoinView.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CWorkFolders.h"
#include "collect/CCollector.h"
#include "collect/CRefdataDraft.h"
#include "collect/CSamePcScans.h"
#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CListCtrl.h"
#include "gui/CMainFrame.h"
#include "gui/CMessageBox.h"
#include "gui/CFileDialog.h"
#include "gui/CResultView.h"
#include "result/CResultMaker.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kMargin = 10;
// The IPT group is as wide as the form made it on Windows; the program list takes the rest.
constexpr int kIptGroupWidth = 220;

// The progress bar and the question box of a collection run in this view. The merge runs on the
// interface thread; the window repaints between files so the bar moves and the window never looks hung,
// while the user's input waits until the run is over.
class CViewCollectObserver : public ICollectObserver {
public:
    // The clock starts with the observer, so the first repaint waits 40 ms from construction.
    CViewCollectObserver(QWidget* view, QProgressBar* bar, std::function<void(bool)> enableControls)
        : m_pView(view), m_pBar(bar), m_enableControls(std::move(enableControls)) {
        m_clock.start();
    }

    void SetRange(int max) override { m_pBar->setRange(0, max); }
    void SetPosition(int pos) override {
        m_pBar->setValue(pos);
        // Repainting after every one of ten thousand files would cost more than the merge.
        if (m_clock.elapsed() >= 40) {
            // Only paint and other non-input events run here, so clicks wait until the merge is
            // over.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_clock.restart();
        }
    }
    ECollectAnswer OnFailure(const std::string& path) override {
        // The controls are turned on while the question is open. A yes stops the run and leaves
        // them on; a no turns them off again and the merge goes on.
        m_enableControls(true);
        const bool stop = CMessageBox::AskYesNo(m_pView, Q(CCollector::FailureQuestion(path)));
        if (stop) {
            return ECollectAnswer::kStop;
        }
        m_enableControls(false);
        return ECollectAnswer::kGoOn;
    }

private:
    QWidget* m_pView;
    QProgressBar* m_pBar;
    std::function<void(bool)> m_enableControls;
    QElapsedTimer m_clock;
};

// Copy of the text the list shows for a collection row of one kind.
QStringList ProgramRowTexts(const CMultiTable& table, int row, int number, const char* kind) {
    // Only the first character of kind matters: '0' is a package row, '1' a checklist row, and
    // anything else uses the plain columns.
    const bool package = kind[0] == '0';
    const bool checklist = kind[0] == '1';
    // Only checklist rows get a remark, built from their GUBUN, DB_ID and ORIGINAL_FILE cells.
    const std::string remark =
        checklist ? CUtility::GetCategoryLabel(table.GetCell(row, "GUBUN"), table.GetCell(row, "DB_ID"),
                                               table.GetCell(row, "ORIGINAL_FILE"))
                  : std::string();
    // The texts follow the list's column order, and package rows show "-" for version and original
    // file. The number is zero-padded to three digits: 7 gives "007" and 1234 stays "1234".
    return {QString::asprintf("%03d", number),
            Q(table.GetCell(row, checklist ? "DISP_COMPANY" : "COMPANY")),
            Q(table.GetCell(row, checklist ? "DISP_PRODUCT" : "PRODUCT")),
            package ? QStringLiteral("-") : Q(table.GetCell(row, "VERSION")),
            package ? QStringLiteral("-") : Q(table.GetCell(row, "ORIGINAL_FILE")),
            Q(table.GetCell(row, "COUNT")),
            QString::fromLatin1(kind),
            Q(remark)};
}

} // namespace

// The IPT group sits on the left at a fixed width, and the program group takes the rest of the
// row.
CJoinView::CJoinView(CVeskar5Doc& doc, QWidget* parent) : CFormView(doc, kJoinView, kChildId, parent) {
    setObjectName("JoinView");

    auto* iptGroup = new QGroupBox(QStringLiteral("IPT 파일목록"), this);
    iptGroup->setObjectName("Group1009");
    iptGroup->setFixedWidth(kIptGroupWidth);
    m_pMakeResult = new QPushButton(QStringLiteral("결과작성"), iptGroup);
    m_pMakeResult->setObjectName("Button1000");
    // The button stays off until a collection is loaded or made; EnableMakeResult turns it on.
    m_pMakeResult->setEnabled(false);
    m_pCollect = new QPushButton(QStringLiteral("취합하기"), iptGroup);
    m_pCollect->setObjectName("Button1015");
    m_pCheckAll = new QCheckBox(iptGroup);
    m_pCheckAll->setObjectName("Check1017");
    m_pCheckAll->setAccessibleName(QStringLiteral("IPT 파일 모두 선택"));
    m_pCheckAll->setToolTip(QStringLiteral("모든 IPT 파일을 선택하거나 선택을 해제합니다."));
    m_pIptList = new CListCtrl(iptGroup);
    m_pIptList->setObjectName("List1019");
    m_pIptList->setAccessibleName(QStringLiteral("IPT 파일 목록"));
    // The check boxes pick the files OnCollect merges.
    m_pIptList->SetCheckBoxes(true);
    m_pIptList->SetColumns({{QStringLiteral("파일명"), 110}});
    m_pIptList->horizontalHeader()->setSectionsClickable(true);
    m_pIptList->horizontalHeader()->setStretchLastSection(true);

    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_pCheckAll);
    checkRow->addWidget(m_pCollect, 1);
    auto* iptLayout = new QVBoxLayout(iptGroup);
    iptLayout->addWidget(m_pMakeResult);
    iptLayout->addLayout(checkRow);
    iptLayout->addWidget(m_pIptList, 1);

    auto* programGroup = new QGroupBox(QStringLiteral("프로그램 목록"), this);
    programGroup->setObjectName("Group1010");
    m_pProgress = new QProgressBar(programGroup);
    m_pProgress->setObjectName("Progress1016");
    m_pProgress->setAccessibleName(QStringLiteral("진행 상황"));
    // A 0..1 range at 0 shows an empty bar until a run sets the real range.
    m_pProgress->setRange(0, 1);
    m_pProgress->setValue(0);
    m_pProgramList = new CListCtrl(programGroup);
    m_pProgramList->setObjectName("List1013");
    m_pProgramList->setAccessibleName(QStringLiteral("프로그램 목록"));
    m_pProgramList->SetCheckBoxes(true);
    // The columns are in the order ProgramRowTexts returns. OnMakeResult and OnRefdataDraft read
    // the number and kind back from them through kNumber and kKind.
    m_pProgramList->SetColumns({{QStringLiteral("순번"), 60, true},
                                {QStringLiteral("저작권사"), 120},
                                {QStringLiteral("프로그램명"), 170},
                                {QStringLiteral("버전"), 70},
                                {QStringLiteral("원본파일명"), 85},
                                {QStringLiteral("설치갯수"), 65, true},
                                {QStringLiteral("구분"), 40},
                                {QStringLiteral("비고"), 60}});
    m_pProgramList->horizontalHeader()->setStretchLastSection(true);
    m_pCheckAllPrograms = new QCheckBox(QStringLiteral("모두 선택"), programGroup);
    m_pCheckAllPrograms->setObjectName("CheckAllPrograms");
    m_pCheckAllPrograms->setAccessibleName(QStringLiteral("프로그램 모두 선택"));
    m_pCheckAllPrograms->setToolTip(QStringLiteral("모든 프로그램을 선택하거나 선택을 해제합니다."));
    m_pRefdataDraft = new QPushButton(QStringLiteral("참조 데이터 초안..."), programGroup);
    m_pRefdataDraft->setObjectName("ButtonRefdataDraft");
    m_pRefdataDraft->setToolTip(
        QStringLiteral("선택한 레지스트리 프로그램(구분 2) 중 참조 데이터에 없는 것을 체크리스트와 필터의 초안으로 씁니다."));
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_pProgress, 1);
    progressRow->addWidget(m_pRefdataDraft);
    auto* checkAllRow = new QHBoxLayout;
    checkAllRow->addWidget(m_pCheckAllPrograms);
    checkAllRow->addStretch();
    auto* programLayout = new QVBoxLayout(programGroup);
    programLayout->addLayout(progressRow);
    programLayout->addLayout(checkAllRow);
    programLayout->addWidget(m_pProgramList, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(iptGroup);
    layout->addWidget(programGroup, 1);

    connect(m_pCheckAll, &QCheckBox::clicked, this, &CJoinView::OnCheckAll);
    connect(m_pCollect, &QPushButton::clicked, this, &CJoinView::OnCollect);
    connect(m_pMakeResult, &QPushButton::clicked, this, &CJoinView::OnMakeResult);
    connect(m_pCheckAllPrograms, &QCheckBox::clicked, this, &CJoinView::OnCheckAllPrograms);
    connect(m_pRefdataDraft, &QPushButton::clicked, this, &CJoinView::OnRefdataDraft);
    // A header click sorts only its own list, and each list has its own direction flag.
    connect(m_pProgramList, &CListCtrl::ColumnClicked, this, &CJoinView::OnColumnClick);
    connect(m_pIptList, &CListCtrl::ColumnClicked, this, &CJoinView::OnIptColumnClick);
}

// Ticks or unticks every row to match the box after the click.
void CJoinView::OnCheckAll() { m_pIptList->SetAllChecks(m_pCheckAll->isChecked()); }

void CJoinView::OnCheckAllPrograms() { m_pProgramList->SetAllChecks(m_pCheckAllPrograms->isChecked()); }

void CJoinView::OnIptColumnClick(int column) {
    // FillIptList sets the flag true, so the first click after a refill passes false.
    m_bIptSortFlag = !m_bIptSortFlag;
    CUtility::SortListByColumn(column, m_bIptSortFlag, 0, -1, *m_pIptList);
}

void CJoinView::FillIptList() {
    m_pCheckAll->setChecked(false);
    // The all box is cleared along with the rows it stood for.
    m_pIptList->DeleteAllItems();
    QDir folder(Q(CWorkFolders::Ipt()));
    // By the names' bytes, as the command line sorts them: the same files ticked here and collected with
    // `veskar collect --all` go in the same order and make the same collection.
    std::vector<std::string> names;
    // The entries are read unsorted; the sort below on std::string orders by bytes, so "B.ipt"
    // comes before "a.ipt".
    for (const QString& name : folder.entryList({QStringLiteral("*.ipt")}, QDir::Files, QDir::Unsorted)) {
        names.push_back(name.toStdString());
    }
    std::sort(names.begin(), names.end());
    // Painting is held off so the list is drawn once, not once per appended row.
    m_pIptList->setUpdatesEnabled(false);
    for (const std::string& name : names) {
        m_pIptList->AppendItem({Q(name)});
    }
    m_pIptList->setUpdatesEnabled(true);
    m_bIptSortFlag = true;
    // The list is back in name order, so no column shows a sort arrow.
    m_pIptList->horizontalHeader()->setSortIndicatorShown(false);
}

void CJoinView::EnableCollectControls(bool enable) {
    // m_bHaveCollection keeps Make Result off when re-enabling while no collection exists yet.
    m_pMakeResult->setEnabled(enable && m_bHaveCollection);
    m_pCollect->setEnabled(enable);
    m_pCheckAll->setEnabled(enable);
    m_pIptList->setEnabled(enable);
}

void CJoinView::EnableMakeResult(bool enable) {
    // The flag is recorded so that EnableCollectControls can restore the button after a run.
    m_bHaveCollection = enable;
    m_pMakeResult->setEnabled(enable);
}


void CJoinView::OnCollect() {
    CVeskar5Doc& doc = GetDocument();
    CPackageFile* package = doc.GetPackage();
    std::vector<std::string> names;
    // Names come from the text of column 0, so they follow the list's current order, sorted or
    // not.
    for (int row = 0; row < m_pIptList->ItemCount(); ++row) {
        if (m_pIptList->GetCheck(row)) {
            names.push_back(m_pIptList->Text(row, 0));
        }
    }
    // Both refusals come before any dialog, so nothing is asked or cleared when there is no
    // package or no file ticked.
    switch (CCollector::Check(package, names.size())) {
    case ECollectResult::kNoPackage:
        CMessageBox::Show(this, Q(CCollector::kNoPackageMessage));
        return;
    case ECollectResult::kNothingToCollect:
        CMessageBox::Show(this, Q(CCollector::kNothingToCollectMessage));
        return;
    default:
        break;
    }

    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) {
        paths.push_back(CWorkFolders::Ipt() + "/" + name);
    }
    // This may drop older scans of the same PC; an empty list means the user cancelled.
    paths = ChooseScans(paths);
    if (paths.empty()) {
        return;
    }

    // The proposed name is a timestamp with ".tls", in the folder that MadeOrProgramFolder gives
    // for TLS files.
    const QString proposed = Q(CWorkFolders::MadeOrProgramFolder(CWorkFolders::Tls())) + "/" + Q(CUtility::GetTimeStamp(true)) + ".tls";
    const QString path = CFileDialog::GetSaveFileName(this, QStringLiteral("취합 파일 저장"), proposed,
                                                      QStringLiteral("TLS 문서 (*.tls)"), QStringLiteral("tls"));
    if (path.isEmpty()) {
        return;
    }
    const QString fileName = QFileInfo(path).fileName();

    // From here the old collection is gone: the list is cleared and the document's TLS released
    // before the run, so a stopped run leaves nothing listed.
    m_pProgramList->DeleteAllItems();
    auto* frame = qobject_cast<CMainFrame*>(window());
    doc.ReleaseTls();
    // The object the collector fills is the one GetTls returns after the release.
    CTlsFile* tls = doc.GetTls();
    // The flag is cleared first so that OnFailure's re-enabling during the run keeps Make Result
    // off.
    m_bHaveCollection = false;
    EnableCollectControls(false);
    if (frame) {
        frame->SetBusy(true);
    }
    // The callback lets the observer's question box turn these same controls on and off.
    CViewCollectObserver observer(this, m_pProgress, [this](bool enable) { EnableCollectControls(enable); });
    CCollector collector;
    const ECollectResult result = collector.Run(*tls, package, paths, path.toStdString(), observer);
    if (frame) {
        frame->SetBusy(false);
    }
    // The controls come back on for every outcome, before the outcome is reported.
    EnableCollectControls(true);

    switch (result) {
    case ECollectResult::kSaved:
        CMessageBox::Show(this, Q(CCollector::CreatedMessage(fileName.toStdString())), QMessageBox::Ok,
                          QMessageBox::Information);
        // The title takes the new file name in the same form File Open uses.
        window()->setWindowTitle(fileName + " - " + Q(CUtility::LoadText(CUtility::kIdsAppTitle)));
        FillProgramList();
        EnableMakeResult(true);
        return;
    case ECollectResult::kSaveFailed:
        // The collection is complete in memory: it is listed, and can still become a result.
        CMessageBox::Show(this, Q(CCollector::SaveFailedMessage(fileName.toStdString())));
        FillProgramList();
        EnableMakeResult(true);
        return;
    default: // stopped at a failure: nothing saved, nothing listed
        return;
    }
}

std::vector<std::string> CJoinView::ChooseScans(const std::vector<std::string>& paths) {
    // Groups the paths whose scans are of one PC. When there is no group, no question is asked.
    const std::vector<CSamePcScans::SGroup> samePc = CSamePcScans::Find(paths);
    if (samePc.empty()) {
        return paths;
    }
    const QString text = QStringLiteral("같은 PC를 여러 번 점검한 파일이 있습니다. 모두 취합하면 그 PC와 설치된 "
                                        "프로그램이 중복으로 집계됩니다.\n\n%1\nPC마다 가장 최근에 점검한 파일만 "
                                        "취합하시겠습니까?")
                             .arg(Q(CSamePcScans::Describe(samePc)));
    switch (CMessageBox::Ask(this, text,
                             {{QMessageBox::Yes, QStringLiteral("최신 점검만 취합")},
                              {QMessageBox::No, QStringLiteral("모두 취합")},
                              {QMessageBox::Cancel, QStringLiteral("취소")}})) {
    case QMessageBox::Yes:
        return CSamePcScans::KeepNewest(paths, samePc);
    case QMessageBox::No:
        return paths;
    // Cancel, or closing the box, returns an empty list, which OnCollect takes as a cancel.
    default:
        return {};
    }
}

void CJoinView::FillProgramList() {
    m_pCheckAllPrograms->setChecked(false);
    m_pProgramList->DeleteAllItems();
    // Reads the document's current TLS, whether it was just made by a run or opened from a file.
    const CTlsFile* tls = GetDocument().GetTls();
    // The four tables are listed in this order and numbered in one run from 1: 2 packages and 3
    // products make the first registry row number 6.
    const std::pair<const CMultiTable*, const char*> tables[] = {{tls->GetPackageTable(), "0"},
                                                                  {tls->GetSwTable(), "1"},
                                                                  {tls->GetKeyTable(), "2"},
                                                                  {tls->GetAddTable(), "3"}};
    int number = 0;
    m_pProgramList->setUpdatesEnabled(false);
    for (const auto& [table, kind] : tables) {
        for (int row = 0; row < table->GetCount(); ++row) {
            m_pProgramList->AppendItem(ProgramRowTexts(*table, row, ++number, kind));
        }
    }
    m_pProgramList->setUpdatesEnabled(true);
}

// Each click turns the one direction flag: the first click on any column sorts descending.
void CJoinView::OnColumnClick(int column) {
    m_bSortFlag = !m_bSortFlag;
    CUtility::SortListByColumn(column, m_bSortFlag, 0, -1, *m_pProgramList);
}

void CJoinView::OnMakeResult() {
    // Number and kind are read from the row's texts, not its position, so a sorted list still
    // names the right programs.
    std::vector<SProgramRow> chosen;
    for (int row = 0; row < m_pProgramList->ItemCount(); ++row) {
        if (m_pProgramList->GetCheck(row)) {
            chosen.push_back({CUtility::ToInt(m_pProgramList->Text(row, kNumber)),
                              m_pProgramList->Text(row, kKind)});
        }
    }
    if (chosen.empty()) {
        CMessageBox::Show(this, Q(CResultMaker::kNothingChosen));
        return;
    }
    auto* frame = qobject_cast<CMainFrame*>(window());
    CResultView* resultView = frame ? frame->FindView<CResultView>() : nullptr;
    // A result with edits not yet saved is not thrown away without asking.
    if (resultView && !resultView->ConfirmDiscard()) {
        return;
    }

    CVeskar5Doc& doc = GetDocument();
    // Both buttons are off during the run, and the progress callback lets only non-input events
    // through.
    m_pMakeResult->setEnabled(false);
    m_pCollect->setEnabled(false);
    // The old result is released only after the user agreed to discard it.
    doc.ReleaseRst();
    CRstFile* rst = doc.GetRst();
    // The bar counts the chosen programs: 12 ticked rows give a 0..12 range, which the callback
    // moves to the number done.
    m_pProgress->setRange(0, static_cast<int>(chosen.size()));
    m_pProgress->setValue(0);
    QElapsedTimer clock;
    clock.start();
    CResultMaker::Make(*doc.GetTls(), chosen, *rst, [this, &clock](int done) {
        m_pProgress->setValue(done);
        // Uses the same 40 ms throttle as the collection observer.
        if (clock.elapsed() >= 40) {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            clock.restart();
        }
    });
    m_pMakeResult->setEnabled(true);
    m_pCollect->setEnabled(true);
    if (frame) {
        // The result view pointer was taken before the switch and is refilled after it.
        frame->SwitchView(kResultView);
    }
    if (resultView) {
        resultView->ShowResult();
    }
}

void CJoinView::OnRefdataDraft() {
    CVeskar5Doc& doc = GetDocument();
    CTlsFile* tls = doc.GetTls();
    // The list numbers packages, products, registry programs and added programs in one run.
    const int keyBase = tls->GetPackageTable()->GetCount() + tls->GetSwTable()->GetCount();
    std::vector<int> rows;
    for (int row = 0; row < m_pProgramList->ItemCount(); ++row) {
        // Only rows of kind "2" count; ticked rows of other kinds are ignored.
        if (m_pProgramList->GetCheck(row) && m_pProgramList->Text(row, kKind) == "2") {
            // List numbers start at 1, so number − 1 − keyBase is the row in the key table: with 3
            // packages and 5 products, number 9 gives row 0.
            rows.push_back(CUtility::ToInt(m_pProgramList->Text(row, kNumber)) - 1 - keyBase);
        }
    }
    if (rows.empty()) {
        CMessageBox::Show(this, QStringLiteral("초안을 만들 레지스트리 프로그램(구분 2)을 선택해 주세요."));
        return;
    }
    const CCheckListFile* checkList = doc.GetCheckList();
    // Stops before the folder question when the document has no checklist.
    if (!checkList) {
        CMessageBox::Show(this, QStringLiteral("체크리스트 파일이 없습니다.\n체크리스트 파일을 갱신해 주십시요(CTRL+U)"));
        return;
    }
    const QString folder = CFileDialog::GetExistingFolder(this, QStringLiteral("참조 데이터 초안을 쓸 폴더"),
                                                          Q(TheUtility().GetProgramFolder()));
    if (folder.isEmpty()) {
        return;
    }
    const std::string plainDir = folder.toStdString();
    CRefdataDraft draft;
    draft.SetReference(checkList, doc.GetFilter(), doc.GetPackage());
    std::vector<std::string> checkLines, filterLines;
    // The chosen folder's existing checklist.txt and filter.txt lines go into the draft before the
    // TLS rows.
    CRefdataDraft::ReadPlainLines(plainDir + "/checklist.txt", checkLines);
    CRefdataDraft::ReadPlainLines(plainDir + "/filter.txt", filterLines);
    draft.AddPlainRows(checkLines, filterLines);
    // Only the chosen key-table rows are added.
    draft.AddTls(*tls, &rows);
    const std::vector<CRefdataDraft::SProgram> programs = draft.Programs();
    std::string error;
    // With no programs, written is true without calling WriteFiles, so nothing is written and the
    // first message is shown.
    const bool written = programs.empty() ||
                         CRefdataDraft::WriteFiles(plainDir, programs, *checkList, doc.GetFilter(), doc.GetPackage(), error);
    // The filter is released on every outcome once a folder has been chosen.
    doc.ReleaseFilter();
    if (programs.empty()) {
        CMessageBox::Show(this, QStringLiteral("선택한 프로그램은 모두 체크리스트나 필터에 있습니다."), QMessageBox::Ok,
                          QMessageBox::Information);
    } else if (!written) {
        CMessageBox::Show(this, QStringLiteral("참조 데이터 초안을 쓰지 못했습니다.\n") + Q(error));
    } else {
        // %2 is the folder as chosen, used in both file paths shown.
        CMessageBox::Show(this,
                          QStringLiteral("프로그램 %1개의 초안을 추가했습니다.\n%2/checklist.txt\n%2/filter.txt")
                              .arg(programs.size())
                              .arg(folder),
                          QMessageBox::Ok, QMessageBox::Information);
    }
}
