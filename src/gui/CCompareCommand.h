// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QString>
#include <string>

class CMainFrame;

// 파일 → "결과 비교...": two results chosen one after the other (the earlier audit, then the later),
// compared on a worker thread while the window stays responsive, and the comparison page shown in the
// print dialog (print, page setup, preview and PDF as for the reports).
class CCompareCommand {
public:
    static constexpr const char* kOldCaption = "이전 결과 선택";
    static constexpr const char* kNewCaption = "이번 결과 선택";
    static constexpr const char* kPageName = "결과 비교";

    static void Install(CMainFrame& frame);
    static void Run(CMainFrame& frame);

    // The comparison page (UTF-8) of two result files; empty with the failed file in failedPath when
    // one does not load.
    static std::string MakePage(const QString& oldPath, const QString& newPath, QString& failedPath);
};
