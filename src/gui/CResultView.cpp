// SPDX-License-Identifier: Apache-2.0
#include "gui/CResultView.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/CWorkFolders.h"
#include "core/CFileLock.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "gui/CFileDialog.h"
#include "gui/CMessageBox.h"
#include "gui/result/CCompanyInfoDlg.h"
#include "gui/result/CInstallListModel.h"
#include "gui/result/CProgramListModel.h"
#include "gui/result/CQuantityListCtrl.h"
#include "result/CQuantityRules.h"
#include "result/CResultTotals.h"
#include "result/CRstFile.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kMargin = 10;

// Sets widths on columns 0, 1, 2… in list order. Columns past the end of the list keep their
// default width.
void SetWidths(QTableView* view, std::initializer_list<int> widths) {
    int column = 0;
    for (int width : widths) {
        view->setColumnWidth(column++, width);
    }
}

// The parent widget takes ownership of the button, so the caller never deletes it.
QPushButton* Button(QWidget* parent, const QString& text, const char* objectName) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

} // namespace

// Builds the whole view at once. The program list takes edits only in the installed and genuine
// columns, and each edit is checked by ValidateQuantity. The installation list starts hidden. The
// totals label is filled at the end, before any result exists.
CResultView::CResultView(CVeskar5Doc& doc, QWidget* parent) : CFormView(doc, kResultView, kChildId, parent) {
    setObjectName("ResultView");

    m_pPanel = new CCompanyInfoDlg(this);

    m_pGroup = new QGroupBox(QStringLiteral("프로그램 정보"), this);
    m_pGroup->setObjectName("Group1026");
    m_pProgramModel = new CProgramListModel(this);
    m_pProgramList = new CQuantityListCtrl(m_pGroup);
    m_pProgramList->setObjectName("List1009");
    m_pProgramList->setAccessibleName(QStringLiteral("프로그램 목록"));
    m_pProgramList->setModel(m_pProgramModel);
    m_pProgramList->SetEditableColumn(CProgramListModel::kInstalled, true);
    m_pProgramList->SetEditableColumn(CProgramListModel::kGenuine, true);
    // The list calls this before it accepts a typed value. Returning false with a message refuses
    // the value.
    m_pProgramList->SetValidator([this](int row, int column, const QString& text, QString& message) {
        return ValidateQuantity(row, column, text, message);
    });
    SetWidths(m_pProgramList, {60, 110, 160, 70, 90, 70, 70, 70, 100, 40, 60});

    m_pInstallModel = new CInstallListModel(this);
    m_pInstallList = new QTableView(m_pGroup);
    m_pInstallList->setObjectName("List1001");
    m_pInstallList->setAccessibleName(QStringLiteral("설치 정보 목록"));
    m_pInstallList->setModel(m_pInstallModel);
    m_pInstallList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pInstallList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pInstallList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pInstallList->setWordWrap(false);
    m_pInstallList->verticalHeader()->hide();
    // Rows are the font height plus 6 pixels, so the rows stay compact and wrapping is turned off.
    m_pInstallList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_pInstallList->horizontalHeader()->setStretchLastSection(true);
    SetWidths(m_pInstallList, {80, 120, 120, 100, 100, 150});
    // Hidden at start. ShowInstallInfo ignores selections until the toggle button shows the list.
    m_pInstallList->hide();

    m_pTotals = new QLabel(m_pGroup);
    m_pTotals->setObjectName("Totals");
    m_pTotals->setAccessibleName(QStringLiteral("합계"));
    m_pTotals->setWordWrap(true);
    m_pTotals->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* groupLayout = new QVBoxLayout(m_pGroup);
    groupLayout->addWidget(m_pProgramList, 1);
    groupLayout->addWidget(m_pInstallList, 1);
    groupLayout->addWidget(m_pTotals);

    m_pDelete = Button(this, QStringLiteral("목록삭제"), "Button4");
    m_pSave = Button(this, QStringLiteral("저장"), "Button1023");
    m_pCompanyToggle = Button(this, QStringLiteral("업체정보 숨기기"), "Button1002");
    m_pInstallToggle = Button(this, QStringLiteral("설치정보 보이기"), "Button1011");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_pDelete, m_pSave, m_pCompanyToggle, m_pInstallToggle}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(m_pPanel);
    layout->addWidget(m_pGroup, 1);
    layout->addLayout(buttons);

    connect(m_pDelete, &QPushButton::clicked, this, &CResultView::OnDeletePrograms);
    connect(m_pSave, &QPushButton::clicked, this, &CResultView::OnSave);
    connect(m_pCompanyToggle, &QPushButton::clicked, this, &CResultView::OnToggleCompany);
    connect(m_pInstallToggle, &QPushButton::clicked, this, &CResultView::OnToggleInstall);
    connect(m_pProgramList->horizontalHeader(), &QHeaderView::sectionClicked, this, &CResultView::OnColumnClick);
    // The selected row becomes a program index through ProgramOf, because sorting can make the row
    // order differ from the program order. A row with no program gives -1, which empties the
    // installation list.
    connect(m_pProgramList, &CQuantityListCtrl::RowSelected, this,
            [this](int row) { ShowInstallInfo(m_pProgramModel->ProgramOf(row)); });
    // With no result yet, PeekRst gives null and the label says that no result file exists.
    UpdateTotals();
}

CResultView::~CResultView() = default;

// New rules are built over the current result before the installation model takes a pointer to
// their history, so the model never holds the history of the replaced rules. The remembered path
// and identity are cleared here, so a caller that read the result from a file must call
// RememberLoadedFile after this.
void CResultView::ShowResult() {
    CRstFile* rst = GetDocument().GetRst();
    m_pRules = std::make_unique<CQuantityRules>(*rst);
    m_pInstallModel->SetResult(rst, &m_pRules->History());
    m_bModified = false;
    m_strLoadedPath.clear();
    m_loadedIdentity = {};
    LoadCompanyInfo();
    FillProgramList();
}

QString CResultView::BusyMessage(const QString& path) {
    return QStringLiteral("%1 파일을 다른 프로그램(veskar 명령이나 다른 창)이 고치고 있습니다.\n끝난 뒤에 다시 해 "
                          "주십시오.")
        .arg(path);
}

QString CResultView::ChangedMessage(const QString& path) {
    return QStringLiteral("%1 파일은 이 결과를 연 뒤에 다른 프로그램이 바꾸었습니다.\n여기에 저장하면 그 변경이 "
                          "사라집니다. 다른 이름으로 저장하시겠습니까?")
        .arg(path);
}

// Traced cases. Cancel returns empty. A name with no file returns that name with the lock still
// empty. An existing file that stays busy past kLockWaitMs returns empty after a message. Picking
// the file the result was read from, after another program saved over it, releases the lock and
// asks; Yes proposes a new timestamped name and loops.
QString CResultView::ChooseSaveTarget(CFileLock& lock) {
    QString proposed = Q(CWorkFolders::MadeOrProgramFolder(CWorkFolders::Rst())) + "/" +
                       Q(CUtility::GetTimeStamp(true)) + ".rst";
    for (;;) {
        const QString path = CFileDialog::GetSaveFileName(this, QStringLiteral("결과 저장"), proposed,
                                                          QStringLiteral("RST 문서 (*.rst)"), QStringLiteral("rst"));
        if (path.isEmpty()) {
            return {};
        }
        const std::string target = path.toStdString();
        if (!CUtility::IsFile(target)) {
            return path;
        }
        if (lock.Lock(target, kLockWaitMs) == CFileLock::kBusy) {
            CMessageBox::Show(this, BusyMessage(path));
            return {};
        }
        // The name the result was read from now leads to the file locked (so it is that name), and that
        // file is not the one read: someone saved over it since.
        const bool changed = !m_strLoadedPath.empty() && CFileIdentity::Of(m_strLoadedPath) == lock.Identity() &&
                             lock.Identity() != m_loadedIdentity;
        if (!changed) {
            return path;
        }
        lock.Release();
        if (!CMessageBox::AskYesNo(this, ChangedMessage(path))) {
            return {};
        }
        proposed = Q(CWorkFolders::MadeOrProgramFolder(CWorkFolders::Rst())) + "/" +
                   Q(CUtility::GetTimeStamp(true)) + ".rst";
    }
}

void CResultView::LoadCompanyInfo() { m_pPanel->LoadFrom(*GetDocument().GetRst()); }

// The open editor forgets its cell before the model is reset, so a pending edit cannot land on a
// row that no longer exists. The installation list and m_nShownProgram are cleared to match.
void CResultView::FillProgramList() {
    if (m_pProgramList->Editor()) {
        m_pProgramList->Editor()->Forget();
    }
    m_pProgramModel->SetResult(GetDocument().GetRst());
    m_pInstallModel->ShowProgram(-1);
    m_nShownProgram = -1;
    UpdateTotals();
}

// Passing -1 clears the list only if something is shown. An index is skipped while the list is
// hidden or already showing that program, which avoids reloading the same rows.
void CResultView::ShowInstallInfo(int index) {
    if (index == -1) {
        if (m_nShownProgram != -1) {
            m_pInstallModel->ShowProgram(-1);
            m_nShownProgram = -1;
        }
        return;
    }
    if (m_pInstallList->isHidden() || index == m_nShownProgram) {
        return;
    }
    m_pInstallModel->ShowProgram(index);
    m_nShownProgram = index;
}

bool CResultView::ValidateQuantity(int row, int column, const QString& text, QString& message) {
    const int program = m_pProgramModel->ProgramOf(row);
    // Values pass unchecked when no result has been shown yet (no rules), the row maps to no
    // program, or the column is not an editable one.
    if (!m_pRules || program < 0 || !CProgramListModel::IsEditable(column)) {
        return true;
    }
    const bool installed = column == CProgramListModel::kInstalled;
    const SQuantityEdit edit =
        m_pRules->Apply(program, installed ? CQuantityRules::kInstalled : CQuantityRules::kGenuine, text.toStdString());
    if (!edit.accepted) {
        message = Q(edit.message);
        return false;
    }
    // A value equal to the current one is accepted without marking the result modified.
    if (!edit.changed) {
        return true;
    }
    m_bModified = true;
    m_pProgramModel->ProgramChanged(program);
    UpdateTotals();
    if (installed) {
        // The removal marks were drawn afresh: show what is left of the program's installations.
        m_nShownProgram = -1;
        ShowInstallInfo(program);
    }
    return true;
}

// Uses PeekRst, which may return null here, where other methods use GetRst. The accessible
// description repeats the text, so both stay in step.
void CResultView::UpdateTotals() {
    CRstFile* rst = GetDocument().PeekRst();
    if (!rst) {
        m_pTotals->setText(QStringLiteral("결과 파일이 없습니다."));
        m_pTotals->setAccessibleDescription(m_pTotals->text());
        return;
    }
    const SResultTotals totals = CResultTotals::Compute(*rst->GetSwTable(), *rst->GetUserTable(), true);
    m_pTotals->setText(QStringLiteral("합계: PC %1대, 프로그램 %2종 — 설치 %3, 정품 %4, 복제 %5, 불법복제율 %6%, "
                                      "미보유 금액 %7원")
                           .arg(totals.pcs)
                           .arg(totals.programs)
                           .arg(totals.installed)
                           .arg(totals.genuine)
                           .arg(totals.copies)
                           .arg(totals.copyRate)
                           .arg(Q(CUtility::GroupThousands(totals.unlicensedAmount))));
    // The name says what the line is; screen readers read the figures from the description.
    m_pTotals->setAccessibleDescription(m_pTotals->text());
}

// A pending edit is committed first; if it is refused, nothing is deleted. Only ticked programs
// are removed, and the list is refilled from the result afterwards.
void CResultView::OnDeletePrograms() {
    if (!CommitPendingEdit()) {
        return;
    }
    const std::vector<int> programs = m_pProgramModel->CheckedPrograms();
    if (programs.empty()) {
        CMessageBox::Show(this, QString::fromUtf8(kNothingToDelete));
        return;
    }
    GetDocument().GetRst()->DeletePrograms(programs);
    m_bModified = true;
    FillProgramList();
}

void CResultView::OnToggleCompany() {
    // The captions are the ones auditors know from the Windows clients, read as "state of the panel".
    if (!m_pPanel->isHidden()) {
        m_pPanel->hide();
        m_pCompanyToggle->setText(QStringLiteral("업체정보 숨기기"));
    } else {
        m_pPanel->show();
        m_pCompanyToggle->setText(QStringLiteral("업체정보 보이기"));
    }
}

void CResultView::OnToggleInstall() {
    if (!m_pInstallList->isHidden()) {
        m_pInstallList->hide();
        m_pInstallToggle->setText(QStringLiteral("설치정보 보이기"));
    } else {
        m_pInstallList->show();
        m_pInstallToggle->setText(QStringLiteral("설치정보 숨기기"));
    }
}

// One flag serves every column and flips on every click. It starts true, so the first click on
// column 3 sorts descending, and a later click on column 5 sorts ascending.
void CResultView::OnColumnClick(int column) {
    if (!CommitPendingEdit()) {
        return;
    }
    m_bSortFlag = !m_bSortFlag;
    m_pProgramModel->Sort(column, m_bSortFlag);
    m_pProgramList->horizontalHeader()->setSortIndicatorShown(true);
    m_pProgramList->horizontalHeader()->setSortIndicator(column, m_bSortFlag ? Qt::AscendingOrder : Qt::DescendingOrder);
}


// Runs the list's commit. It returns false when the value was refused, and callers then stop.
bool CResultView::CommitPendingEdit() { return m_pProgramList->CommitEdit(); }

// The order matters. The pending edit is committed, the panel is shown so its validation can point
// at a field, and then a target is chosen that stays locked through the write. The save button is
// disabled while message boxes run, which prevents a second save.
bool CResultView::CheckAndSave() {
    if (!CommitPendingEdit()) {
        return false;
    }
    CVeskar5Doc& doc = GetDocument();
    CRstFile* rst = doc.GetRst();
    if (!rst->IsLoaded()) {
        CMessageBox::Show(this, QString::fromUtf8(kNoOpenFile));
        return false;
    }
    if (m_pPanel->isHidden()) {
        OnToggleCompany();
    }
    if (!m_pPanel->Validate()) {
        return false;
    }
    CFileLock lock;
    const QString path = ChooseSaveTarget(lock);
    if (path.isEmpty()) {
        return false;
    }
    m_pSave->setEnabled(false);
    // The header and base-info rows are appended only now, so the file carries the panel's values
    // as they are at save time.
    rst->GetHeaderTable()->AddRowText(CUtility::LoadText(CUtility::kIdsHeaderVersion), "\t");
    rst->GetBaseInfoTable()->AddRowText(m_pPanel->BuildBaseInfoLine(), "\t");
    if (!rst->Save(path.toStdString())) {
        // The tables are whole and the file on disk is the previous one: the result stays open, so it
        // can be saved elsewhere instead of being lost with the failed file.
        rst->SetLoaded(true);
        CMessageBox::Show(this, QString::fromUtf8(kSaveFailed));
        m_pSave->setEnabled(true);
        return false;
    }
    const QString fileName = QFileInfo(path).fileName();
    CMessageBox::Show(this, fileName + "가 생성되었습니다.", QMessageBox::Ok, QMessageBox::Information);

    // Read back what was written: deleted rows are gone and the programs are numbered without gaps.
    // A file that does not read back leaves an empty result on screen; the file itself is whole. The
    // saved file is read under its own lock, so what is remembered is what was read.
    lock.Release();
    // The return value of Lock is not checked. IsLocked further down decides whether the file's
    // identity is remembered.
    CFileLock saved;
    saved.Lock(path.toStdString(), kLockWaitMs);
    // The current result is dropped and the document's result is read again from the file just
    // written.
    doc.ReleaseRst();
    doc.GetRst()->Load(path.toStdString());
    window()->setWindowTitle(fileName + " - " + Q(CUtility::LoadText(CUtility::kIdsAppTitle)));
    if (m_pPanel->isHidden()) {
        m_pPanel->show();
        m_pCompanyToggle->setText(QStringLiteral("업체정보 보이기"));
    }
    // ShowResult clears the remembered file, so RememberLoadedFile has to come after it. Otherwise
    // the remembered path would be lost.
    ShowResult();
    if (saved.IsLocked()) {
        RememberLoadedFile(path.toStdString(), saved.Identity());
    }
    m_pSave->setEnabled(true);
    return true;
}

// Returns false when there is no result or it is not loaded. Otherwise it returns true for list
// edits or deletions, a result never saved, or changed panel fields.
bool CResultView::HasUnsavedChanges() const {
    const CRstFile* rst = GetDocument().PeekRst();
    return rst && rst->IsLoaded() && (m_bModified || !rst->IsSaved() || m_pPanel->IsChanged());
}

// A refused pending edit answers false before anything is asked. Yes returns the save's outcome,
// No returns true, and Cancel returns false.
bool CResultView::ConfirmDiscard() {
    if (!CommitPendingEdit()) {
        return false;
    }
    if (!HasUnsavedChanges()) {
        return true;
    }
    const CMessageBox::Button answer =
        CMessageBox::Show(this, QString::fromUtf8(kAskSave), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                          QMessageBox::Question);
    if (answer == QMessageBox::Yes) {
        return CheckAndSave();
    }
    return answer == QMessageBox::No;
}
