// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "gui/CFormView.h"

class CListCtrl;
class QCheckBox;
class QProgressBar;
class QPushButton;

// The collection view: the IPT files of CheckOut/IPT with check boxes, "취합하기" that merges the ticked
// ones into a new TLS file, the program list of the collection, and "결과작성" that turns the ticked
// programs into a new result and hands it to the result view. The merge and the result are made by the
// same code as `veskar collect` and `veskar result make`, so both give the same files.
class CJoinView : public CFormView {
    Q_OBJECT
public:
    static constexpr int kChildId = 59649;
    enum EControl {
        kMakeResultButton = 1000,
        kCollectButton = 1015,
        kCheckAllBox = 1017,
        kIptList = 1019,
        kProgress = 1016,
        kProgramList = 1013,
    };
    enum EColumn { kNumber, kCompany, kProduct, kVersion, kOriginalFile, kCount, kKind, kRemark };

    explicit CJoinView(CVeskar5Doc& doc, QWidget* parent = nullptr);

    // The frame calls this each time the view is brought on screen: the IPT files of the work folder,
    // unticked, by name (as `veskar collect --all` takes them, so both make the same collection).
    void RefreshIptList() { FillIptList(); }
    void FillIptList();
    // Rebuilds the program list from the document's TLS object, numbered from 001 over all its lists.
    void FillProgramList();
    // After a collection, or a TLS file opened, a result can be made.
    void EnableMakeResult(bool enable);

    void OnCheckAll();
    void OnCheckAllPrograms();
    void OnCollect();
    void OnColumnClick(int column);
    void OnIptColumnClick(int column);
    void OnMakeResult();
    // "참조 데이터 초안...": drafts of checklist and filter rows for the ticked registry programs (kind 2)
    // that the reference data does not know, added to the plain files of a folder the user picks.
    void OnRefdataDraft();

    CListCtrl* IptList() const { return m_pIptList; }
    CListCtrl* ProgramList() const { return m_pProgramList; }
    QPushButton* CollectButton() const { return m_pCollect; }
    QPushButton* MakeResultButton() const { return m_pMakeResult; }
    QPushButton* RefdataDraftButton() const { return m_pRefdataDraft; }
    QCheckBox* CheckAllBox() const { return m_pCheckAll; }
    QCheckBox* CheckAllProgramsBox() const { return m_pCheckAllPrograms; }
    QProgressBar* Progress() const { return m_pProgress; }

private:
    void EnableCollectControls(bool enable);
    // Where files of the list are scans of one PC, asks whether to take the newest scan of each, every
    // file, or nothing; answers the files to merge (empty: cancelled).
    std::vector<std::string> ChooseScans(const std::vector<std::string>& paths);

    QPushButton* m_pMakeResult = nullptr;
    QPushButton* m_pCollect = nullptr;
    QPushButton* m_pRefdataDraft = nullptr;
    QCheckBox* m_pCheckAll = nullptr;
    QCheckBox* m_pCheckAllPrograms = nullptr;
    CListCtrl* m_pIptList = nullptr;
    QProgressBar* m_pProgress = nullptr;
    CListCtrl* m_pProgramList = nullptr;
    // One direction for every column; the first click on any column sorts descending.
    bool m_bSortFlag = true;
    bool m_bIptSortFlag = true; // the IPT list's, listed ascending by name at first
    // A whole collection is in the document (collected or opened): "결과작성" may be used.
    bool m_bHaveCollection = false;
};
