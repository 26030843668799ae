// SPDX-License-Identifier: Apache-2.0
#include "print/CPrintApplication.h"

#include <QGuiApplication>

namespace {

char kName[] = "veskar";
char kPlatformOption[] = "-platform";
char kOffscreen[] = "offscreen";

} // namespace

CPrintApplication::CPrintApplication() : m_argv{kName, kPlatformOption, kOffscreen, nullptr} {
    if (QCoreApplication::instance()) return;
    m_pApp = std::make_unique<QGuiApplication>(m_argc, m_argv);
}

CPrintApplication::~CPrintApplication() = default;
