// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CFileLock.h"
#include "core/CSafeFile.h"

// Replaces several files of one folder together (the reference files and their ver.dat), so that no
// reader is ever left with files of two versions, and two runs at once never mix their files:
//  - a lock on the folder (flock on the folder itself), held from Begin to the end, makes a second run
//    wait a moment, then refuses it;
//  - every new file is written to a private temporary (CSafeFile: random name, O_EXCL) and checked by
//    the caller before Commit, which syncs them all before any replaces its file;
//  - Commit keeps each current file as NAME.bak (a second name), writes a journal of the files it
//    replaces, renames the temporaries over them, syncs the folder and removes the journal.
// A run killed after the journal was written left a set that may be half new: the next Begin (and a
// reader's RecoverIfInterrupted) puts every listed file back from its .bak, so a failure or a kill
// leaves the previous set. A killed run's temporaries are removed by the next Begin.
class CFileSetSwap {
public:
    static constexpr const char* kJournalName = ".veskar-set.journal";

    explicit CFileSetSwap(std::string folder);
    ~CFileSetSwap();
    CFileSetSwap(const CFileSetSwap&) = delete;
    CFileSetSwap& operator=(const CFileSetSwap&) = delete;

    // Takes the folder's lock, waiting up to waitMs for another run; then puts back a set a killed run
    // left half replaced and removes the temporaries of the files named (any file the set may hold).
    bool Begin(const std::vector<std::string>& names, int waitMs = CFileLock::kDefaultWaitMs);
    // A private temporary for the file name of the folder, open for writing; the caller writes it (or
    // names its TempPath to a writer) and checks it. nullptr, with Error, when it cannot be made.
    CSafeFile* Stage(const std::string& name);
    // The replaced files stay as NAME.bak (the update's way); without, they are removed once the new
    // set is in place (a published site needs none).
    void KeepBackups(bool keep) { m_bKeepBackups = keep; }
    // Syncs every staged file and puts all in place together. FALSE, with Error, leaves the previous set.
    bool Commit();
    const std::string& Error() const { return m_error; }

    // For a reader about to load files of folder: puts back a set that a killed run left half replaced,
    // unless a run holds the lock (it does that itself).
    static void RecoverIfInterrupted(const std::string& folder);
    // "checklist.dat" -> "checklist.bak".
    static std::string BackupName(const std::string& name);
    // Called with a growing number at each point of Commit where a kill leaves a distinct state; for
    // tests that kill a run there.
    static void SetStepHook(std::function<void(int)> hook);

private:
    struct SStaged {
        std::string name;
        std::unique_ptr<CSafeFile> file;
    };

    bool Fail(const std::string& error);
    bool Recover();
    bool WriteJournal();
    bool KeepBackup(const std::string& name, bool& existed);
    void Step();
    std::string PathOf(const std::string& name) const { return m_folder + name; }

    std::string m_folder;  // ends in "/"
    CFileLock m_lock;
    std::vector<SStaged> m_staged;
    std::vector<bool> m_existed;  // per staged file, whether there was one to replace
    std::string m_error;
    int m_step = 0;
    bool m_bKeepBackups = true;
};
