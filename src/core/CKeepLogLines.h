// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/CLogSink.h"

// Keeps the activity-log lines written while it lives, so a command can say why something failed, and
// passes them on to the log as usual.
class CKeepLogLines : public ILogSink {
public:
    CKeepLogLines() : m_next(GetLogSink()) { SetLogSink(this); }
    ~CKeepLogLines() override { SetLogSink(m_next); }
    CKeepLogLines(const CKeepLogLines&) = delete;
    CKeepLogLines& operator=(const CKeepLogLines&) = delete;

    void Write(const std::string& text) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(text);
        }
        if (m_next) m_next->Write(text);
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The lines kept so far, forgotten here: the next call answers only what came after.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    ILogSink* m_next;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
