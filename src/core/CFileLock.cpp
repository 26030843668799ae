// SPDX-License-Identifier: Apache-2.0
#include "core/CFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

// Any lock already held is released first, so on kBusy or kFailed this object holds nothing. A
// negative waitMs counts as zero: with waitMs 0, one try on a held file finds the deadline already
// reached and gives kBusy.
CFileLock::EResult CFileLock::Lock(const std::string& path, int waitMs) {
    Release();
    m_error.clear();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    auto pause = std::chrono::milliseconds(2);
    for (;;) {
        // A fresh descriptor on each pass, because after a save the name may lead to a different
        // file than on the last pass.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            m_error = std::error_code(errno, std::system_category()).message();
            return kFailed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const CFileIdentity mine = CFileIdentity::OfOpen(fd);
            const CFileIdentity named = CFileIdentity::Of(path);
            // The lock counts only while the file held is still the one under the name; otherwise
            // it belongs to a file a save has already replaced.
            if (mine.Exists() && mine == named) {
                m_fd = fd;
                m_identity = mine;
                return kLocked;
            }
            // The file was replaced (saved) while we waited: the one under the name now is the one to
            // lock. Tried again at once; the deadline still bounds a name that keeps changing.
            close(fd);
            if (Clock::now() < deadline) continue;
            return kBusy;
        }
        const int error = errno;
        close(fd);
        // An interrupted flock is tried again like a held one; any other error is a failure, with
        // its text in m_error.
        if (error != EWOULDBLOCK && error != EINTR) {
            m_error = std::error_code(error, std::system_category()).message();
            return kFailed;
        }
        if (Clock::now() >= deadline) return kBusy;
        // The sleep never passes the deadline, and the pause doubles from 2 ms up to 50 ms: 2, 4,
        // 8, 16, 32, 50, 50 and so on.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void CFileLock::Release() {
    if (m_fd < 0) return;
    close(m_fd);
    m_fd = -1;
    m_identity = CFileIdentity();
}

std::string CFileLock::BusyMessage(const std::string& path) {
    return path +
           " is being changed by another program (a veskar command or the desktop program): "
           "nothing was changed; try again when it is done";
}
