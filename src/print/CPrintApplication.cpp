// SPDX-License-Identifier: Apache-2.0
#include "print/CPrintApplication.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

char kName[] = "veskar";
char kPlatformOption[] = "-platform";
char kOffscreen[] = "offscreen";

// The command line speaks for itself: Qt's notes about the session it runs in (no runtime folder, an
// offscreen platform) are noise there; only its errors are worth passing on.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

CPrintApplication::CPrintApplication() : m_argv{kName, kPlatformOption, kOffscreen, nullptr} {
    if (QCoreApplication::instance()) return;
    m_previousHandler = qInstallMessageHandler(QuietMessages);
    m_pApp = std::make_unique<QGuiApplication>(m_argc, m_argv);
}

CPrintApplication::~CPrintApplication() {
    if (!m_pApp) return;
    m_pApp.reset();
    qInstallMessageHandler(m_previousHandler);
}
