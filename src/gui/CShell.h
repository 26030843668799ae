// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QStringList>
#include <QUrl>

// What the shell's "open" and "explore" did: hands a web address or a folder to the user's browser or
// file manager. In scripted mode (the Qt tests) nothing is launched; the addresses are recorded.
class CShell {
public:
    static bool Open(const QUrl& url);
    // Opens a folder of this host in the file manager.
    static bool Explore(const QString& folder);

    static void SetScripted(bool scripted);
    static QStringList TakeOpened();
};
