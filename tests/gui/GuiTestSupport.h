// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the Qt tests share: a fresh home folder with a started desktop program in it, and the seams
// switched to scripted mode so no message box, file dialog or browser ever opens.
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
