// SPDX-License-Identifier: Apache-2.0
#include "gui/CInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

CInstanceLock::CInstanceLock(std::string folder) : m_folder(std::move(folder)) {}

CInstanceLock::~CInstanceLock() {
    // Closing the descriptor releases the flock.
    if (m_fd >= 0) {
        close(m_fd);
    }
}

std::string CInstanceLock::LockPath() const { return m_folder + "/" + kName + ".lock"; }

bool CInstanceLock::Acquire() {
    if (m_fd >= 0) {
        return true;
    }
    // O_NOFOLLOW refuses a link in the lock file's place. O_CLOEXEC keeps programs started from
    // here from inheriting the descriptor, and with it the lock.
    int fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder. Any other flock error lets the program run
        // unguarded.
        bool taken = errno == EWOULDBLOCK;
        close(fd);
        return !taken;
    }
    m_fd = fd;
    return true;
}

std::string CInstanceLock::DefaultFolder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        return runtime;
    }
    // A folder of our own, so another user cannot hold our lock or plant a link in its place.
    std::string folder = "/tmp/veskar-" + std::to_string(getuid());
    // The result of mkdir is not checked; the lstat below decides whether the folder, existing or
    // new, is usable.
    mkdir(folder.c_str(), 0700);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        // open fails under this path, so Acquire lets the program run unguarded.
        return "/nonexistent";
    }
    return folder;
}
