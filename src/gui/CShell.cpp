// SPDX-License-Identifier: Apache-2.0
#include "gui/CShell.h"

#include <QDesktopServices>

namespace {

struct SScript {
    bool scripted = false;
    QStringList opened;
};

SScript& Script() {
    // One function-local static, made on first use and shared by every CShell call.
    static SScript script;
    return script;
}

} // namespace

bool CShell::Open(const QUrl& url) {
    if (Script().scripted) {
        // In scripted mode the address is recorded as text and success is reported, without
        // calling QDesktopServices.
        Script().opened << url.toString();
        return true;
    }
    return QDesktopServices::openUrl(url);
}

bool CShell::Explore(const QString& folder) { return Open(QUrl::fromLocalFile(folder)); }

void CShell::SetScripted(bool scripted) {
    Script().scripted = scripted;
    // Switching the mode in either direction empties the record.
    Script().opened.clear();
}

QStringList CShell::TakeOpened() {
    // Hands back the record and empties it, so each later call sees only what was opened after
    // this one.
    QStringList opened = Script().opened;
    Script().opened.clear();
    return opened;
}
