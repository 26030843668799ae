// SPDX-License-Identifier: Apache-2.0
#pragma once

class CMainFrame;

// The print command (toolbar "인쇄", menu "인쇄(&P)...", Ctrl+P): makes sure a saved result is loaded,
// offering to load one and to save the one on screen, then opens the print dialog.
class CPrintCommand {
public:
    // Installs the command's handler on the frame.
    static void Install(CMainFrame& frame);
    static void Run(CMainFrame& frame);

    static constexpr const char* kAskLoad = "저장된 결과 파일을 불러오시겠습니까?";
    static constexpr const char* kAskSave = "저장하시겠습니까?";
};
