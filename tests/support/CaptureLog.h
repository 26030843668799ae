// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "core/CLogSink.h"

// Collects the activity-log lines of the core while it is alive (installed on construction, removed on
// destruction), so a test can check exactly what was logged.
class CaptureLog : public ILogSink {
public:
    CaptureLog();
    ~CaptureLog() override;
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    void Write(const std::string& text) override;
    std::vector<std::string> Lines() const;
    // TRUE when some line equals text exactly / starts with prefix.
    bool Has(const std::string& text) const;
    bool HasPrefix(const std::string& prefix) const;
    size_t Count(const std::string& text) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    ILogSink* m_previous = nullptr;
};
