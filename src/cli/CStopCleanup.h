// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// While it lives, a stop (SIGINT, SIGTERM) removes the file being written (the temporary file of a save
// under way) and then ends the program as the stop would have. A kill -9 cannot be caught: what it
// leaves is removed by the next save of the same name (CSafeFile). One at a time.
class CStopCleanup {
public:
    CStopCleanup();
    ~CStopCleanup();
    CStopCleanup(const CStopCleanup&) = delete;
    CStopCleanup& operator=(const CStopCleanup&) = delete;

    // The file a stop removes from now on; empty for none.
    void Set(const std::string& path);
};
