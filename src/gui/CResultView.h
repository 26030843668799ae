// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QString>
#include <memory>

#include "core/CFileIdentity.h"
#include "gui/CFormView.h"

class CCompanyInfoDlg;
class CFileLock;
class CInstallListModel;
class CProgramListModel;
class CQuantityListCtrl;
class CQuantityRules;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

// The result view: the programs of the document's result with their installed and genuine counts
// (edited in place), copies and illegal-copy rate, the totals under the list, the installations of the
// selected program, the company panel, and the buttons that delete ticked programs, save the result and
// show or hide the panel and the installation list. The view holds no copy of the result; its lists are
// models over the result's own tables.
class CResultView : public CFormView {
    Q_OBJECT
public:
    static constexpr int kChildId = 59650;
    enum EControl {
        kDeleteButton = 4,
        kSaveButton = 1023,
        kCompanyToggle = 1002,
        kInstallToggle = 1011,
        kProgramList = 1009,
        kInstallList = 1001,
    };
    static constexpr const char* kNoOpenFile = "Open된 RST 파일이 없습니다.";
    static constexpr const char* kSaveFailed = "결과저장에 실패하였습니다.";
    static constexpr const char* kNothingToDelete = "삭제할 대상이 없습니다.";
    static constexpr const char* kAskSave = "저장하시겠습니까?";

    explicit CResultView(CVeskar5Doc& doc, QWidget* parent = nullptr);
    ~CResultView() override;

    // Shows the document's current result: the program list, the company panel, the totals. Called
    // after a result was made, opened or loaded for printing.
    void ShowResult();
    // The file the result on screen was read from, as it was then (taken under the file's lock): a save
    // over it checks that nobody saved it meanwhile. ShowResult forgets it (a new result has none).
    void RememberLoadedFile(const std::string& path, const CFileIdentity& identity) {
        m_strLoadedPath = path;
        m_loadedIdentity = identity;
    }
    static constexpr int kLockWaitMs = 2000;
    // "%1 파일을 다른 프로그램이 고치고 있습니다. ..."
    static QString BusyMessage(const QString& path);
    // "%1 파일은 연 뒤에 다른 프로그램이 바꾸었습니다. ..."
    static QString ChangedMessage(const QString& path);
    // The panel's input checked, then the save dialog and the save, as the "저장" button does. FALSE when
    // the input was refused, the dialog cancelled or the save failed (the user has been told).
    bool CheckAndSave();
    // Before the result is replaced or the program ends: a result with unsaved changes asks
    // "저장하시겠습니까?"; Yes saves (FALSE when that fails or is cancelled), No discards, Cancel answers FALSE.
    bool ConfirmDiscard();
    // The result holds edits or deletions, changed company fields, or was made and never saved.
    bool HasUnsavedChanges() const;
    // Applies a quantity still open in the list before a command acts on the result. FALSE when it was
    // refused (the user has been told, the editor is back on the cell): the command must not go on.
    bool CommitPendingEdit();

    void FillProgramList();
    void LoadCompanyInfo();
    // Shows the installations of "#SWLIST" row index while the list is shown; -1 empties it.
    void ShowInstallInfo(int index);
    void OnSave() { CheckAndSave(); }
    void OnDeletePrograms();
    void OnToggleCompany();
    void OnToggleInstall();
    void OnColumnClick(int column);

    CQuantityListCtrl* ProgramList() const { return m_pProgramList; }
    CProgramListModel* ProgramModel() const { return m_pProgramModel; }
    QTableView* InstallList() const { return m_pInstallList; }
    CInstallListModel* InstallModel() const { return m_pInstallModel; }
    CCompanyInfoDlg* CompanyPanel() const { return m_pPanel; }
    QPushButton* DeleteButton() const { return m_pDelete; }
    QPushButton* SaveButton() const { return m_pSave; }
    QPushButton* CompanyToggle() const { return m_pCompanyToggle; }
    QPushButton* InstallToggle() const { return m_pInstallToggle; }
    QLabel* TotalsLabel() const { return m_pTotals; }
    int ShownProgram() const { return m_nShownProgram; }

private:
    bool ValidateQuantity(int row, int column, const QString& text, QString& message);
    // Asks for the file to save to until it is one that can be written without losing another
    // program's changes, and holds it locked (lock stays empty for a new file). Empty: cancelled.
    QString ChooseSaveTarget(CFileLock& lock);
    void UpdateTotals();

    CCompanyInfoDlg* m_pPanel = nullptr;
    QGroupBox* m_pGroup = nullptr;
    CQuantityListCtrl* m_pProgramList = nullptr;
    CProgramListModel* m_pProgramModel = nullptr;
    QTableView* m_pInstallList = nullptr;
    CInstallListModel* m_pInstallModel = nullptr;
    QLabel* m_pTotals = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pCompanyToggle = nullptr;
    QPushButton* m_pInstallToggle = nullptr;
    std::unique_ptr<CQuantityRules> m_pRules;
    int m_nShownProgram = -1;
    // One direction for every column; the first click on any column sorts descending.
    bool m_bSortFlag = true;
    bool m_bModified = false;
    std::string m_strLoadedPath;
    CFileIdentity m_loadedIdentity;
};
