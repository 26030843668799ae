// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "report/CReportWriter.h"

class CDataFile;
class QComboBox;
class QPrinter;
class QTextBrowser;

// The print dialog: one report page of the result in memory at a time, written to the result folder
// and shown from that file; printed, set up and previewed through the given printer, so the choices of
// print setup and page setup carry over between openings. "인쇄" keeps the dialog open; only "닫기"
// (or Esc, its key) and the close box close it.
class CReportPrintDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kPageFailed = "인쇄 페이지 생성에 실패하였습니다.";

    CReportPrintDlg(CDataFile& rst, QPrinter& printer, QWidget* parent = nullptr,
                    const std::string& folder = CReportWriter::DefaultFolder());
    // One page made elsewhere (the comparison of two results; UTF-8), written into folder under fileName
    // and shown with name as the list's only item. The page is written once, when the dialog opens.
    CReportPrintDlg(const QString& name, const std::string& fileName, const std::string& page, QPrinter& printer,
                    QWidget* parent = nullptr, const std::string& folder = CReportWriter::DefaultFolder());

    QComboBox* Reports() const { return m_pReports; }
    QTextBrowser* Browser() const { return m_pBrowser; }
    // The file on display; empty while none could be written.
    const QString& ShownPath() const { return m_shownPath; }

    // Prints the page on display onto printer; false when there is none or painting failed.
    bool PrintShown(QPrinter& printer);

private:
    void BuildUi(const std::vector<QString>& names);
    void OnReportChanged(int index);
    void OnPrint();
    void OnPageSetup();
    void OnPreview();
    bool Show(const std::string& path);

    std::unique_ptr<CReportWriter> m_writer; // none for a page made elsewhere
    QPrinter& m_printer;
    QComboBox* m_pReports = nullptr;
    QTextBrowser* m_pBrowser = nullptr;
    QString m_shownPath;
    std::string m_shownHtml;
};
