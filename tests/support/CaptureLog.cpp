// SPDX-License-Identifier: Apache-2.0
#include "support/CaptureLog.h"

// Remembers the sink in place and installs this one. The destructor puts the old sink back, so
// captures that overlap must end in the reverse order of their start.
CaptureLog::CaptureLog() : m_previous(GetLogSink()) { SetLogSink(this); }

CaptureLog::~CaptureLog() { SetLogSink(m_previous); }

void CaptureLog::Write(const std::string& text) {
    // Log lines may arrive from other threads while a test reads them.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(text);
}

std::vector<std::string> CaptureLog::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool CaptureLog::Has(const std::string& text) const { return Count(text) > 0; }

bool CaptureLog::HasPrefix(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& line : m_lines) {
        // A prefix longer than the line compares unequal, so short lines never match.
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

size_t CaptureLog::Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    // The bool adds 0 or 1.
    for (const auto& line : m_lines) n += line == text;
    return n;
}

void CaptureLog::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}
