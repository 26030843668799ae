// SPDX-License-Identifier: Apache-2.0
#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own dialogs and buttons (file pickers, OK/Yes/No/Cancel, page setup, print) in Korean, from the
// system's qtbase catalogue (Debian's qt6-translations-l10n), whatever the user's locale: every window
// of the program speaks Korean, so the standard buttons must too.
class CQtTranslation {
public:
    // Installs the catalogue on the application; the translator it answers lives as long as the
    // application. Answers nullptr (and leaves Qt's English) when the catalogue is not installed.
    static QTranslator* InstallKorean(QCoreApplication& application);
};
