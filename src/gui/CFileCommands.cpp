// SPDX-License-Identifier: Apache-2.0
#include "gui/CFileCommands.h"

#include <QFileInfo>
#include <memory>

#include "app/CWorkFolders.h"
#include "core/CFileLock.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "report/CInstallationExport.h"
#include "report/CWorkbookExport.h"
#include "gui/CFileDialog.h"
#include "gui/CFormView.h"
#include "gui/CJoinView.h"
#include "gui/CMainFrame.h"
#include "gui/CMessageBox.h"
#include "gui/CResultView.h"
#include "gui/CSearchView.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Linux file systems tell "a.IPT" from "a.ipt"; the dialog shows both, as Windows would.
const char* const kOpenFilter = "All File (*.ipt *.tls *.rst *.IPT *.TLS *.RST);;IPT File (*.ipt *.IPT);;"
                                "TLS File (*.tls *.TLS);;RST File (*.rst *.RST)";
// The default suffix starts as xls, and choosing another type switches it in CFileDialog: picking
// CSV turns a typed "report" into "report.csv".
const char* const kExportFilter = "Excel 문서 (*.xls);;TEXT 문서 (*.txt);;Excel 통합 문서 (*.xlsx);;CSV (*.csv)";
// Offered on the result view only: one row per installation instead of one per program.
const char* const kInstallationsFilter = "설치 내역 (*.xlsx)";

void ShowNotLoaded(QWidget* parent) {
    CMessageBox::Show(parent, Q(CUtility::LoadText(CUtility::kIdsFileNotLoaded)));
}

// Loads into a fresh object first: a file that does not load leaves the document's current one, and
// with it whatever the views show, as it was.
template <class T>
std::unique_ptr<T> LoadFresh(const QString& path) {
    // T must be default-constructible and offer a Load(std::string) that returns success.
    auto file = std::make_unique<T>();
    if (!file->Load(path.toStdString())) {
        return nullptr;
    }
    return file;
}

} // namespace

// The object is parented to the frame, so Qt deletes it with the frame, and the this captured by
// the handlers lives as long as they do.
CFileCommands::CFileCommands(CMainFrame& frame, CVeskar5Doc& doc) : QObject(&frame), m_frame(frame), m_doc(doc) {}

void CFileCommands::Install() {
    m_frame.SetCommandHandler(CMainFrame::kFileOpen, [this] { OnFileOpen(); });
    // Export also gets an enable test, so its menu item follows CanExport.
    m_frame.SetCommandHandler(CMainFrame::kFileExport, [this] { OnExport(); }, [this] { return CanExport(); });
}

void CFileCommands::OnFileOpen() {
    // The chooser starts in the check-out folder, with both letter cases of each extension
    // offered.
    const QString path = CFileDialog::GetOpenFileName(&m_frame, QStringLiteral("열기"), Q(CWorkFolders::CheckOut()),
                                                      QString::fromUtf8(kOpenFilter));
    if (!path.isEmpty()) {
        OpenFile(path);
    }
}

bool CFileCommands::OpenFile(const QString& path) {
    // The extension is lowercased, so "A.RST" takes the ".rst" branch.
    const QString extension = Q(CUtility::GetExtension(path.toStdString())).toLower();
    if (extension == ".ipt") {
        auto ipt = LoadFresh<CIptFile>(path);
        if (!ipt) {
            ShowNotLoaded(&m_frame);
            return false;
        }
        // Each branch loads before touching the view or document. Only a file that loaded switches
        // views and replaces the document's object.
        m_frame.SwitchView(CFormView::kSearchView);
        m_doc.SetIpt(std::move(ipt));
        if (auto* view = m_frame.FindView<CSearchView>()) {
            view->FillList();
        }
    } else if (extension == ".tls") {
        auto tls = LoadFresh<CTlsFile>(path);
        if (!tls) {
            ShowNotLoaded(&m_frame);
            return false;
        }
        m_frame.SwitchView(CFormView::kJoinView);
        m_doc.SetTls(std::move(tls));
        if (auto* view = m_frame.FindView<CJoinView>()) {
            view->FillProgramList();
            view->EnableMakeResult(true);
        }
    } else if (extension == ".rst") {
        // The result view is looked up before the lock, so unsaved edits are confirmed before
        // anything is read.
        auto* view = m_frame.FindView<CResultView>();
        if (view && !view->ConfirmDiscard()) {
            return false;
        }
        // Read under the file's lock, so that a command saving it meanwhile is either before or after.
        CFileLock lock;
        // Only kBusy stops here; any other outcome of Lock goes on to load.
        if (lock.Lock(path.toStdString(), CResultView::kLockWaitMs) == CFileLock::kBusy) {
            CMessageBox::Show(&m_frame, CResultView::BusyMessage(path));
            return false;
        }
        auto rst = LoadFresh<CRstFile>(path);
        if (!rst) {
            ShowNotLoaded(&m_frame);
            return false;
        }
        m_frame.SwitchView(CFormView::kResultView);
        m_doc.SetRst(std::move(rst));
        if (view) {
            view->ShowResult();
            // The path and the lock's identity go to the view together with the freshly shown
            // result.
            view->RememberLoadedFile(path.toStdString(), lock.Identity());
        }
    } else if (extension != ".itv" && extension != ".rpt") {
        // Files of the two older kinds are accepted but hold nothing this program shows.
        CMessageBox::Show(&m_frame, QString::fromUtf8(kUnknownFormat));
        return false;
    }
    // ".itv" and ".rpt" also reach this point: they load nothing but still set the title and
    // report success.
    SetTitle(path);
    // Command states are refreshed because Export's availability depends on the view and document
    // just changed.
    m_frame.UpdateCommandStates();
    return true;
}

void CFileCommands::SetTitle(const QString& path) {
    // The title is the bare file name, then " - ", then the application title text.
    m_frame.setWindowTitle(QFileInfo(path).fileName() + " - " + Q(CUtility::LoadText(CUtility::kIdsAppTitle)));
}

bool CFileCommands::CanExport() const {
    const CFormView* view = m_frame.GetActiveView();
    if (!view) {
        return false;
    }
    // A search view counts only once its IPT reports IsLoaded. For the other two views it is
    // enough that the object exists.
    switch (view->ViewCode()) {
    case CFormView::kSearchView:
        return m_doc.PeekIpt() && m_doc.PeekIpt()->IsLoaded();
    case CFormView::kJoinView:
        return m_doc.PeekTls() != nullptr;
    case CFormView::kResultView:
        return m_doc.PeekRst() != nullptr;
    default:
        return false;
    }
}

void CFileCommands::OnExport() {
    // The test is repeated here so that a direct call does nothing when there is no file to write.
    if (!CanExport()) {
        return;
    }
    // The proposed name is the check-out folder, a timestamp and ".xls", matching the first filter
    // and the default suffix.
    const QString proposed = Q(CWorkFolders::CheckOut()) + "/" + Q(CUtility::GetTimeStamp(false)) + ".xls";
    const bool result = m_frame.GetActiveView() && m_frame.GetActiveView()->ViewCode() == CFormView::kResultView;
    QString filter = QString::fromUtf8(kExportFilter);
    // The installations type is appended last, and only for the result view.
    if (result) filter += ";;" + QString::fromUtf8(kInstallationsFilter);
    QString chosenFilter;
    const QString path = CFileDialog::GetSaveFileName(&m_frame, QString::fromUtf8(kExportTitle), proposed, filter,
                                                      QStringLiteral("xls"), &chosenFilter);
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // chosenFilter holds the filter's full text, so it is compared with kInstallationsFilter
    // itself. The result test keeps every other view on ExportTo.
    if (result && chosenFilter == QString::fromUtf8(kInstallationsFilter)) {
        if (!ExportInstallationsTo(path, error)) {
            CMessageBox::Show(&m_frame, QStringLiteral("내보내기에 실패하였습니다.\n%1\n%2").arg(path, error));
        }
        return;
    }
    if (!ExportTo(path, error)) {
        CMessageBox::Show(&m_frame, QStringLiteral("내보내기에 실패하였습니다.\n%1\n%2").arg(path, error));
    }
}

CDataFile* CFileCommands::ScreenFile() const {
    // With no active view the switch sees 0, which matches no view code, so the result is nullptr.
    switch (m_frame.GetActiveView() ? m_frame.GetActiveView()->ViewCode() : 0) {
    case CFormView::kSearchView:
        return m_doc.GetIpt();
    case CFormView::kJoinView:
        return m_doc.GetTls();
    case CFormView::kResultView:
        return m_doc.GetRst();
    default:
        return nullptr;
    }
}

bool CFileCommands::ExportTo(const QString& path, QString& error) {
    CDataFile* file = ScreenFile();
    if (!file) {
        // error is left untouched when there is no file.
        return false;
    }
    const std::string target = path.toStdString();
    std::string reason;
    bool written = false;
    // Workbook paths go to CWorkbookExport for every file kind; other paths go by the file's
    // dynamic type.
    if (CWorkbookExport::IsWorkbookPath(target)) {
        // A workbook holds the same cells as the text export of the file on screen.
        written = CWorkbookExport::Write(*file, target, reason);
    } else if (auto* ipt = dynamic_cast<CIptFile*>(file)) {
        written = ipt->ExportText(target);
        reason = ipt->GetErrorText();
    } else if (auto* tls = dynamic_cast<CTlsFile*>(file)) {
        written = tls->ExportExcel(target);
        reason = tls->GetErrorText();
    } else if (auto* rst = dynamic_cast<CRstFile*>(file)) {
        written = rst->Export(target);
        reason = rst->GetErrorText();
    }
    // reason is copied whether or not the write succeeded. A file of none of the three kinds
    // leaves written false and error empty.
    error = Q(reason);
    return written;
}

bool CFileCommands::ExportInstallationsTo(const QString& path, QString& error) {
    const CRstFile* shown = m_doc.PeekRst();
    // The rows come from the saved file, read whole: the result in memory may hold its history in the
    // file or in the collection's lines rather than in its table.
    if (!shown || !shown->IsSaved() || shown->GetPath().empty()) {
        // A result that was never saved, or was saved without a path, is refused rather than
        // exported from memory.
        error = QString::fromUtf8(kSaveFirst);
        return false;
    }
    // A second CRstFile is used, so reading it leaves the result on screen unchanged.
    CRstFile rst;
    if (!rst.Load(shown->GetPath())) {
        error = Q(CUtility::LoadText(CUtility::kIdsFileNotLoaded));
        return false;
    }
    std::string target = path.toStdString();
    // A path that IsWorkbookPath rejects gets ".xlsx" appended, so "list.txt" becomes
    // "list.txt.xlsx".
    if (!CWorkbookExport::IsWorkbookPath(target)) target += ".xlsx";
    std::string reason;
    const bool written = CInstallationExport(rst).Write(target, reason);
    error = Q(reason);
    return written;
}
