// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ITargetFiles.h"

// Lists one folder of a scanned drive the way the scan needs it: names in the order a Windows file
// search gives them on NTFS (ignoring ASCII case), whether each is a folder, and the two attributes
// that make the scan pass an entry by (compressed, temporary).
//
// Attributes cost a system call per entry, so they are read only where the walk looks at them
// (folders, ".exe" files, and every entry of a drive root, which advances the progress bar). On a
// Linux file system "compressed" is the inode flag; NTFS mounts (ntfs-3g, ntfs3) also answer
// "temporary" through their attribute xattr.
class CFolderLister {
public:
    virtual ~CFolderLister() = default;

    using SEntry = STargetEntry;

    // The files of a target that are not on this host (a disk image); nullptr for the host's own.
    void SetFiles(const ITargetFiles* files) { m_pFiles = files; }

    // The device of the drive root: folders on other file systems (mount points) are not entered, since
    // they are walked as drives of their own or are not fixed drives at all.
    bool SetDrive(const std::string& hostRoot);
    // FALSE when the folder cannot be read; entries are sorted, "." and ".." left out.
    bool List(const std::string& hostFolder, bool allAttributes, std::vector<SEntry>& entries) const;

    // One entry by its path, with all its attributes (links followed): the file an App Paths value names.
    // SetDrive with a path on the same file system first. FALSE when it does not exist.
    bool Stat(const std::string& hostPath, SEntry& entry) const;

    static bool IsExeName(const std::string& name);

protected:
    // The attributes that only NTFS keeps (the entry's compressed flag already holds the inode flag).
    // Tests give entries attributes a Linux file system cannot hold.
    virtual void ReadAttributes(const std::string& path, SEntry& entry) const;

private:
    const ITargetFiles* m_pFiles = nullptr;
    uint64_t m_device = 0;
    bool m_bNtfs = false;
};
