// SPDX-License-Identifier: Apache-2.0
#include "support/ProgramRun.h"

#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "support/TempDir.h"

// Standard output is read to its end before pclose, so the call returns only once every process
// holding that output has closed it. Standard error goes to a scratch file that is read after
// exit; scratch is removed on return.
SProgramRun RunProgram(const std::string& command, bool traceLibraries) {
    SProgramRun run;
    TempDir scratch;
    const std::string errPath = scratch / "stderr";
    // The trace goes to files of its own (trace.PID), so standard error stays as the user sees it.
    const std::string trace = traceLibraries
                                  ? "LD_DEBUG=libs LD_DEBUG_OUTPUT=" + ShellQuote(scratch / "trace") + " "
                                  : std::string();
    // The LD_DEBUG assignments prefix sh, so they reach sh and every process it starts.
    FILE* pipe = popen((trace + "sh -c " + ShellQuote(command) + " 2>" + ShellQuote(errPath)).c_str(), "r");
    // If popen fails, code stays -1 and every text stays empty.
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    // A run ended by a signal reports -1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFileBytes(errPath);
    if (!traceLibraries) return run;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
        if (entry.path().filename().string().rfind("trace.", 0) != 0) continue;
        std::istringstream lines(ReadFileBytes(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("calling init: ");
            // 14 is the length of "calling init: ", so only the library path is kept.
            if (at != std::string::npos) run.libraries += line.substr(at + 14) + "\n";
        }
    }
    return run;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    // Each quote becomes '\'' (close, escaped quote, reopen): it's gives 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
