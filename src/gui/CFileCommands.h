// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QObject>
#include <QString>

class CDataFile;
class CMainFrame;
class CVeskar5Doc;

// The commands of the file menu that act on whole files of every kind: File Open (also a file given on
// the command line) and Export, with Export's menu state.
class CFileCommands : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kUnknownFormat = "알수없는 포맷입니다.";
    static constexpr const char* kExportTitle = "내보내기";

    CFileCommands(CMainFrame& frame, CVeskar5Doc& doc);

    // Installs the handlers of File Open and Export on the frame.
    void Install();

    // Asks for a file and opens it.
    void OnFileOpen();
    // Opens an IPT, TLS or RST file in its view by its extension, in any letter case. FALSE when it was
    // not opened (the user has been told why).
    bool OpenFile(const QString& path);

    void OnExport();
    // Export is offered when the view on screen has a file of its kind to write.
    bool CanExport() const;
    // Writes the file of the view on screen to path: a workbook for ".xlsx", tab-separated text for
    // anything else. FALSE with the reason in error.
    bool ExportTo(const QString& path, QString& error);
    // The export dialog's "설치 내역 (*.xlsx)": one row per installation of the saved result on screen,
    // read afresh from its file. FALSE with the reason in error (an unsaved result asks to be saved).
    bool ExportInstallationsTo(const QString& path, QString& error);
    static constexpr const char* kSaveFirst = "설치 내역은 저장된 결과에서 만듭니다. 결과를 먼저 저장해 주세요.";

private:
    void SetTitle(const QString& path);
    // The document's file of the view on screen.
    CDataFile* ScreenFile() const;

    CMainFrame& m_frame;
    CVeskar5Doc& m_doc;
};
