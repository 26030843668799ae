// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QString>

class QWidget;

// File choosers of the desktop program. In scripted mode (the Qt tests) no dialog opens: the next
// scripted name is answered (an empty name is a cancel) and the request is remembered for inspection.
class CFileDialog {
public:
    struct SRequest {
        QString kind; // "open", "save" or "folder"
        QString caption;
        QString folder;
        QString filter;
    };

    // filter in Qt's form: "IPT File (*.ipt);;All (*)". Empty answer: cancelled.
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    // Asks before replacing an existing file; defaultSuffix without the dot. selectedFilter, when given,
    // receives the file type the user chose (in scripted mode, the next scripted filter, else empty).
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                   const QString& filter, const QString& defaultSuffix,
                                   QString* selectedFilter = nullptr);
    static QString GetExistingFolder(QWidget* parent, const QString& caption, const QString& folder);

    static void SetScripted(bool scripted);
    static void SetNextFileName(const QString& path);
    static void SetNextFilter(const QString& filter);
    static SRequest LastRequest();
};
