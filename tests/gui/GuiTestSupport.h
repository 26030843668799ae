// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the Qt tests share: a fresh home folder with a started desktop program in it, and the seams
// switched to scripted mode so no message box, file dialog or browser ever opens.
#include <QString>
#include <QTest>
#include <QWidget>
#include <memory>

#include "gui/CFileDialog.h"
#include "gui/CMainFrame.h"
#include "gui/CMessageBox.h"
#include "gui/CShell.h"
#include "gui/CVeskarApp.h"
#include "support/TempDir.h"

inline void ScriptAllSeams() {
    CMessageBox::SetScripted(true);
    CFileDialog::SetScripted(true);
    CShell::SetScripted(true);
}

// A started program in its own home; the lock file lives in the home too, so tests never meet the
// lock of a real session.
struct SRunningApp {
    TempDir home{true};
    std::unique_ptr<CVeskarApp> app;

    SRunningApp() {
        ScriptAllSeams();
        app = std::make_unique<CVeskarApp>(home.Path());
        started = app->InitInstance();
    }
    CMainFrame& Frame() const { return *app->GetMainFrame(); }
    bool started = false;
};

// With VESKAR_SHOT_DIR set (and a real display, e.g. under xvfb-run) a test saves a picture of a window
// there, to look at what the test drives.
inline void SaveShot(QWidget& widget, const char* name) {
    const QString folder = qEnvironmentVariable("VESKAR_SHOT_DIR");
    if (folder.isEmpty()) return;
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) return;
    QTest::qWait(200);
    widget.grab().save(folder + "/" + name);
}
