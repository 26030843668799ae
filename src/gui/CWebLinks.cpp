// SPDX-License-Identifier: Apache-2.0
#include "gui/CWebLinks.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "core/CIniFile.h"
#include "core/CUtility.h"

namespace {

QString ReadSetting(const char* key) {
    std::string value =
        CIniFile::GetString(TheUtility().GetSettingPath(), CUtility::kSettingSection, key, "");
    return QString::fromStdString(value).trimmed();
}

// A setting may name a web address or a plain file path.
QUrl ToUrl(const QString& text) { return QUrl::fromUserInput(text); }

} // namespace

QUrl CWebLinks::Home() {
    QString value = ReadSetting("HomeUrl");
    return ToUrl(value.isEmpty() ? QString(kDefaultHome) : value);
}

QUrl CWebLinks::Second() {
    QString value = ReadSetting("LinkUrl");
    return ToUrl(value.isEmpty() ? QString(kDefaultSecond) : value);
}

QUrl CWebLinks::Manual() {
    QString value = ReadSetting("ManualUrl");
    if (!value.isEmpty()) {
        return ToUrl(value);
    }
    // Beside the program in a build or a portable copy; under share/doc when installed.
    for (const char* relative : {"/docs/manual.html", "/../share/doc/veskar/manual.html"}) {
        QFileInfo shipped(QCoreApplication::applicationDirPath() + relative);
        if (shipped.exists()) {
            return QUrl::fromLocalFile(shipped.absoluteFilePath());
        }
    }
    return QUrl(QString::fromStdString(CUtility::LoadText(CUtility::kIdsManualUrl)));
}
