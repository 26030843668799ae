// SPDX-License-Identifier: Apache-2.0
#include "gui/CQtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* CQtTranslation::InstallKorean(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    // Dialogs that format numbers, dates or page sizes follow the same language as their buttons.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    return translator;
}
