// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <mutex>
#include <string>

#include "core/CLogSink.h"

// The activity log: one file per computer, user and day in CheckOut/LOGS, named
// "<host>_<user>_<yyyymmdd>.log". Each line is "HH:MM:SS - text", CP949, ending CR CR LF as the
// Windows clients write it. Install it with SetLogSink so the core's LogWrite lands here.
class CLogFile : public ILogSink {
public:
    CLogFile() = default;
    ~CLogFile() override;
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Opens (or creates) today's log for appending. FALSE when the folder or the file cannot be made;
    // GetError then holds the system's description (shown to the user by the caller).
    bool OpenLog();
    void Close();
    bool IsOpen() const;
    // Appends one line; does nothing before OpenLog. Safe from several threads.
    void Write(const std::string& text) override;
    // The frame of one run: START and TYPE lines at its beginning, END and the rule at its end.
    void WriteStartLines();
    void WriteEndLines();

    const std::string& GetPath() const { return m_path; }
    const std::string& GetError() const { return m_error; }
    static std::string ComputerName();
    static std::string UserName();

private:
    mutable std::mutex m_mutex;
    std::string m_path;
    std::string m_error;
    int m_fd = -1;
    bool m_bOpen = false;
};

// The program's one log, for the desktop program; the command line opens one per run.
CLogFile& TheLogFile();
