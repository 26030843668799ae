// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "gui/CFormView.h"

class CCheckListFile;
class CIptFile;
class CListCtrl;
class IScanJob;
class IScanTarget;
class QComboBox;
class QPushButton;

// The scan view, the first view on screen: "점검시작" scans this computer or a Windows system offline (a
// folder chosen beside the buttons) through the user-information and progress dialogs and saves the IPT
// file; the list shows what the document's IPT object holds; "목록추가" adds an executable by hand to an
// open IPT file. Column clicks sort the list, a double click opens the folder of a finding.
class CSearchView : public CFormView {
    Q_OBJECT
public:
    enum EControl { kStartButton = 1001, kAddButton = 1003, kList = 1014 };
    enum EColumn { kNumber, kCategory, kCompany, kProduct, kVersion, kOriginalFile, kExeFile, kPath };

    // Makes the scan of a target into an IPT object. The program scans with CSearchThread; tests give
    // scans they can hold and stop.
    using JobFactory =
        std::function<std::unique_ptr<IScanJob>(const IScanTarget&, CIptFile&, const CCheckListFile&)>;
    // Opens the target of a scan: root empty for this computer, else an offline Windows system's folder.
    // nullptr with the reason in error when it cannot be opened.
    using TargetFactory = std::function<std::unique_ptr<IScanTarget>(const QString& root, std::string& error)>;

    explicit CSearchView(CVeskar5Doc& doc, QWidget* parent = nullptr);
    ~CSearchView() override;

    // Rebuilds the list from the document's IPT object: "#SWLIST", "#KEYLIST", "#ADDLIST" rows in this
    // order, numbered from 001.
    void FillList();

    void OnStart();
    void OnAddToList();
    void OnColumnClick(int column);
    void OnItemDblClick(int row);

    // The folder of the offline system to scan; empty for this computer.
    QString TargetFolder() const;
    void SetTargetFolder(const QString& root);
    // Asks for the folder of an offline system; a cancel keeps the current target.
    void OnChooseTarget();
    // Asks for a disk image file (raw, E01, VHD, VMDK) of a Windows PC; a cancel keeps the current target.
    void OnChooseImage();

    CListCtrl* List() const { return m_pList; }
    QPushButton* StartButton() const { return m_pStart; }
    QPushButton* AddButton() const { return m_pAdd; }
    QComboBox* TargetBox() const { return m_pTarget; }
    // The target of the last scan (for the folders of its findings); nullptr before the first scan.
    const IScanTarget* LastTarget() const { return m_pScanTarget.get(); }

    void SetJobFactory(JobFactory factory) { m_jobFactory = std::move(factory); }
    void SetTargetFactory(TargetFactory factory) { m_targetFactory = std::move(factory); }

    static constexpr const char* kThisComputer = "이 컴퓨터";

private:
    // Runs the progress dialog over a fresh scan; answers 1 (completed) or 2 (stopped).
    int RunScan(const IScanTarget& target, CIptFile& ipt, const CCheckListFile& checkList);
    void SelectByNumber(int listIndex);
    QString AddDialogFolder() const;

    CListCtrl* m_pList = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pAdd = nullptr;
    QComboBox* m_pTarget = nullptr;
    QPushButton* m_pChooseTarget = nullptr;
    QPushButton* m_pChooseImage = nullptr;
    // One direction for every column, kept as long as the program runs; successive clicks alternate.
    bool m_bSortFlag = true;
    std::unique_ptr<IScanTarget> m_pScanTarget;
    JobFactory m_jobFactory;
    TargetFactory m_targetFactory;
};
