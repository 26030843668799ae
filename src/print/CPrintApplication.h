// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QtGlobal>
#include <memory>

class QGuiApplication;

// Text layout and PDF output need a Qt GUI application object. The desktop program has one; the
// command line makes one for as long as this object lives, on the offscreen platform so that printing
// never needs a display.
class CPrintApplication {
public:
    CPrintApplication();
    ~CPrintApplication();
    CPrintApplication(const CPrintApplication&) = delete;
    CPrintApplication& operator=(const CPrintApplication&) = delete;

private:
    int m_argc = 3;
    char* m_argv[4];
    std::unique_ptr<QGuiApplication> m_pApp;
    QtMessageHandler m_previousHandler = nullptr;
};
