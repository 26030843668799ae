// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the scan view's tests share: answering a modal dialog from inside its own event loop, a scan
// that the test holds and releases, and small files for the program folder.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>
#include <memory>
#include <string>
#include <thread>

#include "core/CDataFile.h"
#include "core/CTextCodec.h"
#include "gui/IScanJob.h"
#include "scan/ISearchObserver.h"

// Runs act on the next modal dialog of class T once it is on screen. Polls from the event loop that the
// dialog's exec runs; gives up after 10 s, so a dialog that never comes fails the test's own checks.
template <class T>
void OnNextDialog(std::function<void(T&)> act) {
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, tries] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        const bool found = dialog && dialog->isVisible();
        if (found || ++*tries > 2000) {
            timer->stop();
            timer->deleteLater();
        }
        if (found) act(*dialog);
    });
    timer->start(5);
}

// A scan on a thread of its own that reports a folder, a file and some steps, then waits until the test
// finishes it (OnEnd 1) or the dialog stops it (OnEnd 2). A report after the stop shows that late
// texts do not replace the dialog's own.
class CHeldScan : public IScanJob {
public:
    explicit CHeldScan(int countSteps = 10, int steps = 3) : m_nCount(countSteps), m_nSteps(steps) {}
    ~CHeldScan() override { Wait(); }

    int CountSteps() const override { return m_nCount; }
    bool Start(ISearchObserver& observer) override {
        m_bStarted = true;
        m_worker = std::thread([this, &observer] {
            observer.OnFolder("C:\\Program Files\\Acme");
            observer.OnFile("writer.exe");
            for (int i = 0; i < m_nSteps; ++i) observer.OnStep();
            for (const auto& [done, seen] : m_folderProgress) observer.OnFolderProgress(done, seen);
            m_bReported = true;
            while (m_bRun && !m_bFinish) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!m_bRun) observer.OnFolder("late text");
            if (m_onEnd) m_onEnd();
            observer.OnEnd(m_bRun ? 1 : 2);
        });
        return true;
    }
    void Stop() override { m_bRun = false; }
    void Wait() override {
        if (m_worker.joinable()) m_worker.join();
    }

    void Finish() { m_bFinish = true; }

    std::atomic<bool> m_bRun{true};
    std::atomic<bool> m_bFinish{false};
    std::atomic<bool> m_bReported{false};
    bool m_bStarted = false;
    // Runs on the scan thread just before OnEnd (a scan that wrote rows before it was stopped).
    std::function<void()> m_onEnd;
    // Reported after the steps: folders done and seen within the last step.
    std::vector<std::pair<int, int>> m_folderProgress;

private:
    int m_nCount;
    int m_nSteps;
    std::thread m_worker;
};

// A scrambled reference file from UTF-8 lines ended by "\n", as the authoring tools store it.
inline std::string ReferenceBytes(const std::string& utf8Text) {
    std::string crlf;
    for (char c : utf8Text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return CDataFile::Scramble(Utf8ToCp949(crlf));
}
