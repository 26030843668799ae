// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "core/CFileIdentity.h"

// An exclusive hold on a file from loading it to saving it, so that two editors of one result,
// collection or IPT never both change it and one of the changes is lost: the second waits a moment for
// the first, then is refused. Both the command and the desktop program take it.
//
// The lock (flock) is on the file itself. A save puts a new file under the name, so whoever waited on
// the file that was there before finds, once it has the lock, that the name now leads elsewhere, and
// locks that file instead: it then loads what the first editor saved. Readers take no lock; they see
// the previous file or the saved one, whole.
//
// A folder can be locked the same way (for a set of its files that change together).
class CFileLock {
public:
    enum EResult { kLocked, kBusy, kFailed };
    // How long a second editor waits for the first by default: a save of a large result takes a few
    // seconds; an editor that keeps the file for longer is not waited for.
    static constexpr int kDefaultWaitMs = 10000;

    CFileLock() = default;
    ~CFileLock() { Release(); }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Locks the file at path, waiting up to waitMs while another holds it. kBusy when it is still held
    // then; kFailed (see Error) when the file cannot be opened, as a missing one.
    EResult Lock(const std::string& path, int waitMs = kDefaultWaitMs);
    void Release();

    bool IsLocked() const { return m_fd >= 0; }
    // The file locked, as it was when the lock was taken (what the holder then loads).
    const CFileIdentity& Identity() const { return m_identity; }
    const std::string& Error() const { return m_error; }
    // The command's words for a file another editor holds.
    static std::string BusyMessage(const std::string& path);

private:
    int m_fd = -1;
    CFileIdentity m_identity;
    std::string m_error;
};
