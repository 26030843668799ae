// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// Where the activity-log lines of the core go. The application installs its log file here at start-up;
// until then (and in most tests) lines are dropped. Tests install a capturing sink.
class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(const std::string& text) = 0;
};

// Installs the sink that LogWrite sends to; nullptr drops lines. The caller keeps ownership.
void SetLogSink(ILogSink* sink);
ILogSink* GetLogSink();

// Writes one activity-log line (the time prefix is the sink's business). Safe from any thread.
void LogWrite(const std::string& text);
