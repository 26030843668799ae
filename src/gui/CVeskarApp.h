// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>

#include "gui/CInstanceLock.h"

class CFileCommands;
class CMainFrame;
class CVeskar5Doc;

// Start-up of the desktop program: one instance per user, the activity log, the document with the
// frame and its three views, the work folder. Destroying it closes the frame (which writes the END lines
// of the log) before the document goes.
class CVeskarApp {
public:
    explicit CVeskarApp(const std::string& lockFolder = CInstanceLock::DefaultFolder());
    ~CVeskarApp();
    CVeskarApp(const CVeskarApp&) = delete;
    CVeskarApp& operator=(const CVeskarApp&) = delete;

    // FALSE when the program must not run (another instance holds the lock); the user has been told.
    bool InitInstance();

    CMainFrame* GetMainFrame() const { return m_pFrame.get(); }
    CFileCommands* GetFileCommands() const { return m_pFileCommands; }
    CVeskar5Doc* GetDocument() const { return m_pDoc.get(); }

private:
    void OpenLog();
    void CreateViews();

    CInstanceLock m_lock;
    std::unique_ptr<CVeskar5Doc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pFrame;
    CFileCommands* m_pFileCommands = nullptr; // owned by the frame
};
