// SPDX-License-Identifier: Apache-2.0
#include "core/CFileSetSwap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "core/CLogSink.h"
#include "core/CUtility.h"

namespace {

// One hook for the whole process, shared by every CFileSetSwap; it is empty unless SetStepHook
// sets one.
std::function<void(int)>& StepHook() {
    static std::function<void(int)> hook;
    return hook;
}

// Syncing the folder makes its name changes durable: new names, renames and removals. A folder
// that cannot be opened is skipped.
void SyncFolder(const std::string& folder) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

// lstat, so a symbolic link counts as existing even when it leads nowhere.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// from's bytes saved safely as to (a new file: to's other names are not touched).
bool CopyFile(const std::string& from, const std::string& to, std::string& error) {
    // O_NOFOLLOW refuses a symbolic link as the source.
    const int fd = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = from + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    CSafeFile out;
    const bool copied = fstat(fd, &st) == 0 && out.Open(to) &&
                        out.CopyFrom(fd, 0, static_cast<uint64_t>(st.st_size)) && out.Commit();
    close(fd);
    // The error is CSafeFile's own when it gave one, else errno's text from the step that failed.
    if (!copied) error = to + ": " + (out.Error().empty() ? std::strerror(errno) : out.Error());
    return copied;
}

}  // namespace

CFileSetSwap::CFileSetSwap(std::string folder) : m_folder(std::move(folder)) {
    // "" becomes "./", "a" becomes "a/", and "a/" stays as it is, so PathOf only has to append a
    // name.
    if (m_folder.empty()) m_folder = ".";
    if (m_folder.back() != '/') m_folder += '/';
}

// Staged files not committed are dropped by their own destructors; the lock goes last.
CFileSetSwap::~CFileSetSwap() { m_staged.clear(); }

void CFileSetSwap::SetStepHook(std::function<void(int)> hook) { StepHook() = std::move(hook); }

void CFileSetSwap::Step() {
    ++m_step;
    if (const auto& hook = StepHook()) hook(m_step);
}

std::string CFileSetSwap::BackupName(const std::string& name) {
    const std::string extension = CUtility::GetExtension(name);
    // The extension that GetExtension returns is cut off, and ".bak" is put in its place.
    return name.substr(0, name.size() - extension.size()) + ".bak";
}

bool CFileSetSwap::Fail(const std::string& error) {
    // Only the first error is kept, so a later one, such as one from Recover after a failed
    // Commit, does not hide the cause.
    if (m_error.empty()) m_error = error;
    return false;
}

bool CFileSetSwap::Begin(const std::vector<std::string>& names, int waitMs) {
    m_error.clear();
    switch (m_lock.Lock(m_folder, waitMs)) {
        case CFileLock::kLocked:
            break;
        case CFileLock::kBusy:
            return Fail("another run is replacing the files of " + m_folder + ": try again when it is done");
        case CFileLock::kFailed:
            return Fail("cannot lock " + m_folder + ": " + m_lock.Error());
    }
    // Recovery runs under the lock, so no other run can be writing the set while it is put back.
    if (!Recover()) return false;
    // A killed run's temporaries: nobody holds them any longer.
    CSafeFile::RemoveStale(m_folder, kJournalName);
    for (const std::string& name : names) CSafeFile::RemoveStale(m_folder, name);
    return true;
}

CSafeFile* CFileSetSwap::Stage(const std::string& name) {
    // Stage works only after a successful Begin has taken the lock.
    if (!m_lock.IsLocked()) {
        Fail("the set is not locked");
        return nullptr;
    }
    auto file = std::make_unique<CSafeFile>();
    if (!file->Open(PathOf(name))) {
        Fail(PathOf(name) + ": " + file->Error());
        return nullptr;
    }
    // The CSafeFile is owned here through a unique_ptr. The pointer returned does not move when
    // the vector grows, and it stays valid until Commit clears m_staged or the destructor runs.
    m_staged.push_back({name, std::move(file)});
    return m_staged.back().file.get();
}

bool CFileSetSwap::KeepBackup(const std::string& name, bool& existed) {
    const std::string path = PathOf(name);
    const std::string backup = PathOf(BackupName(name));
    existed = Exists(path);
    if (!existed) return true;
    // A stale backup is removed first, because link fails when the name is already taken.
    unlink(backup.c_str());
    // A second name for the current file costs no copy, and the later rename over path leaves the
    // backup with the old data.
    if (link(path.c_str(), backup.c_str()) == 0) return true;
    // A file system without second names: a copy.
    std::string error;
    return CopyFile(path, backup, error) || Fail("cannot keep " + backup + ": " + error);
}

bool CFileSetSwap::WriteJournal() {
    std::string text;
    for (size_t i = 0; i < m_staged.size(); ++i)
        text += (m_existed[i] ? "1\t" : "0\t") + m_staged[i].name + "\n";
    CSafeFile journal;
    if (journal.Open(PathOf(kJournalName)) && journal.Write(text) && journal.Commit()) return true;
    return Fail("cannot write " + PathOf(kJournalName) + ": " + journal.Error());
}

bool CFileSetSwap::Commit() {
    if (!m_lock.IsLocked()) return Fail("the set is not locked");
    for (SStaged& staged : m_staged) {
        // Every temporary is synced before any file is replaced, so a failure here leaves the set
        // untouched.
        if (!staged.file->Sync()) return Fail(PathOf(staged.name) + ": " + staged.file->Error());
    }
    Step();
    m_existed.assign(m_staged.size(), false);
    for (size_t i = 0; i < m_staged.size(); ++i) {
        bool existed = false;
        // A failed backup returns before the journal exists, so the previous set is still whole.
        if (!KeepBackup(m_staged[i].name, existed)) return false;
        m_existed[i] = existed;
        Step();
    }
    // The backups are made durable before the journal names them.
    SyncFolder(m_folder);
    // From here on the journal says which files to put back should the run end half way.
    if (!WriteJournal()) return false;
    Step();
    for (SStaged& staged : m_staged) {
        // A failure part way through the commits is undone by Recover, which restores every listed
        // file, including those already replaced.
        if (!staged.file->Commit()) {
            const std::string error = PathOf(staged.name) + ": " + staged.file->Error();
            Recover();
            return Fail(error);
        }
        Step();
    }
    SyncFolder(m_folder);
    // The journal is removed only after the new names are synced; once it is gone, the new set is
    // final.
    unlink(PathOf(kJournalName).c_str());
    SyncFolder(m_folder);
    Step();
    if (!m_bKeepBackups) {
        for (size_t i = 0; i < m_staged.size(); ++i) {
            // Backups are removed only after the journal is gone, because recovery needs them for
            // as long as the journal exists.
            if (m_existed[i]) unlink(PathOf(BackupName(m_staged[i].name)).c_str());
        }
    }
    m_staged.clear();
    return true;
}

bool CFileSetSwap::Recover() {
    const std::string journalPath = PathOf(kJournalName);
    std::string text, error;
    // No journal means nothing to undo.
    if (!Exists(journalPath)) return true;
    if (!CUtility::ReadFileBytes(journalPath, text, error, true)) {
        return Fail("cannot read " + journalPath + ": " + error);
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string name = line.substr(tab + 1);
        // Only plain names of this folder.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") continue;
        const std::string path = PathOf(name);
        // A "1" line copies the old file back from its .bak and leaves the backup in place. Any
        // other flag means the file was new in the set, so it is removed.
        if (line.compare(0, tab, "1") == 0) {
            if (!CopyFile(PathOf(BackupName(name)), path, error)) {
                return Fail("cannot put back " + path + " after an interrupted run: " + error);
            }
        } else {
            unlink(path.c_str());
        }
    }
    SyncFolder(m_folder);
    unlink(journalPath.c_str());
    SyncFolder(m_folder);
    LogWrite("INTERRUPTED UPDATE UNDONE : " + m_folder);
    return true;
}

void CFileSetSwap::RecoverIfInterrupted(const std::string& folder) {
    CFileSetSwap swap(folder);
    if (!Exists(swap.PathOf(kJournalName))) return;
    // Waits 0 ms: a run holding the lock recovers in its own Begin, and a failed lock just skips
    // recovery.
    if (swap.m_lock.Lock(swap.m_folder, 0) == CFileLock::kLocked) swap.Recover();
}
