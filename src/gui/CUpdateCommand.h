// SPDX-License-Identifier: Apache-2.0
#pragma once

class CMainFrame;
class CVeskar5Doc;
class QWidget;

// The command "체크리스트갱신(&U)..." (Ctrl+U, the toolbar's update button): asks the update server for
// its versions and, when something is newer, opens the update dialog.
class CUpdateCommand {
public:
    // Installs the handler of CMainFrame::kChecklistUpdate.
    static void Install(CMainFrame& frame);
    static void OnCheckListUpdate(QWidget* parent, CVeskar5Doc& doc);
};
