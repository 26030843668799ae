// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// One running desktop program per user: a lock file held with flock in the user's runtime folder for
// the life of the process. The kernel drops the lock when the process ends, however it ends, so a crash
// never leaves the program locked out.
class CInstanceLock {
public:
    static constexpr const char* kName = "QorvVeskar5_Mutex";

    // folder: where the lock file lives; DefaultFolder() for the real program.
    explicit CInstanceLock(std::string folder);
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // FALSE only when another process holds the lock. When the lock file cannot be made at all the
    // program runs unguarded rather than not at all.
    bool Acquire();
    bool IsHeld() const { return m_fd >= 0; }
    std::string LockPath() const;

    // $XDG_RUNTIME_DIR, or a private folder under /tmp when the session has none.
    static std::string DefaultFolder();

private:
    std::string m_folder;
    int m_fd = -1;
};
