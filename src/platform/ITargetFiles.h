// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry of a folder on a scanned drive, with the two attributes that make the scan pass it by.
struct STargetEntry {
    std::string name;
    bool isFolder = false;
    bool compressed = false;
    bool temporary = false;
};

// A file opened for positioned reads.
class ITargetFile {
public:
    virtual ~ITargetFile() = default;
    virtual uint64_t Size() const = 0;
    // FALSE unless all size bytes were read.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t size) = 0;
};

// The files of a target that are not files of this host (a disk image read through a library). Paths are
// the target's host paths (SDrive::hostRoot and below); none of them may be opened with the host's calls.
class ITargetFiles {
public:
    virtual ~ITargetFiles() = default;
    // The entries of a folder, "." and ".." left out, in no particular order. Attributes are filled in
    // for folders and executables (".exe") and, with allAttributes, for every entry. FALSE when the
    // folder cannot be read.
    virtual bool List(const std::string& hostFolder, bool allAttributes, std::vector<STargetEntry>& entries) const = 0;
    // One entry with all its attributes. FALSE when it does not exist.
    virtual bool Stat(const std::string& hostPath, STargetEntry& entry) const = 0;
    // nullptr when the path is not a file that can be read.
    virtual std::unique_ptr<ITargetFile> Open(const std::string& hostPath) const = 0;
};
