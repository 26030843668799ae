// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ITargetFiles.h"

struct TSK_IMG_INFO;
struct TSK_VS_INFO;
struct TSK_FS_INFO;
struct CTskLibrary;

// A disk image read through The Sleuth Kit's library: raw (also split), E01, VHD or VMDK, with a DOS or
// GPT partition table or a single volume without one, and NTFS, FAT or exFAT on its partitions. The image
// is only ever read, and only from the file given: the format is told by its signature here and the one
// library for it opened read-only (a VMDK is read by CVmdkSparse). The files of its volumes answer under
// host paths "<image>/p<N>/...", which name nothing on this host (the image is a file, so the host's calls
// fail on them with ENOTDIR). A folder that leads back to one above it (a damaged FAT folder pointing at
// an ancestor's cluster) is not listed, so a walk always ends.
//
// Safe to use from several threads: every call into the library holds one lock. The library is loaded
// when the first image is opened (CTskLibrary); when it cannot be, OpenImage says so.
class CDiskImage : public ITargetFiles {
public:
    struct SPartition {
        int number = 0;          // 1, 2, ... in the order of the partition table
        uint64_t start = 0;      // bytes from the start of the disk
        uint64_t size = 0;       // bytes
        std::string kind;        // what the partition table says ("NTFS / exFAT (0x07)"); empty without one
        std::string fileSystem;  // "ntfs", "fat32", "exfat", ...; empty when none can be read
        bool encrypted = false;  // a BitLocker volume
        std::string windowsFolder; // the host path of its Windows folder when it holds the registry hives
        std::string hostRoot;    // "<image>/p<N>"
    };

    ~CDiskImage() override;
    CDiskImage(const CDiskImage&) = delete;
    CDiskImage& operator=(const CDiskImage&) = delete;

    // nullptr with the reason in error when the file cannot be read as a disk image, or no partition of it
    // holds a file system the library reads.
    static std::unique_ptr<CDiskImage> OpenImage(const std::string& path, std::string& error);

    const std::string& Path() const { return m_path; }
    // "raw", "ewf", "vhdi", "vmdk", ...
    const std::string& Format() const { return m_format; }
    // "dos", "gpt", ... ; empty when the image is one volume without a partition table.
    const std::string& Table() const { return m_table; }
    const std::vector<SPartition>& Partitions() const { return m_partitions; }
    // What was left out of the image and why, one line each ("<image>: partition 2 left out: ..."),
    // already written to the log; the commands print them on standard error.
    const std::vector<std::string>& Problems() const { return m_problems; }

    // base + components, each matched as written or else ignoring ASCII case (the first of several in
    // NTFS order, as Windows finds it). FALSE when a component is missing.
    bool ResolveIgnoringCase(const std::string& base, const std::vector<std::string>& components,
                             std::string& hostPath) const;
    // Copies a file of the image into a host file open for writing.
    bool CopyOut(const std::string& hostPath, int destination, std::string& error) const;

    bool List(const std::string& hostFolder, bool allAttributes, std::vector<STargetEntry>& entries) const override;
    bool Stat(const std::string& hostPath, STargetEntry& entry) const override;
    std::unique_ptr<ITargetFile> Open(const std::string& hostPath) const override;

private:
    class CFile;
    struct SNode {
        size_t volume = 0;
        uint64_t address = 0; // the file system's metadata address
        bool isFolder = false;
        uint64_t identity = 0; // of a folder: what makes two entries one folder (FolderIdentity)
    };
    struct SChild {
        std::string name;
        uint64_t address = 0;
        bool isFolder = false;
        uint64_t identity = 0;
    };
    using CListing = std::vector<SChild>;

    CDiskImage() = default;
    bool OpenFile(std::string& error);
    void ReadPartitionTable();
    bool ReadDosTable();
    void OpenVolumes();
    void AddProblem(const std::string& problem);
    uint64_t FolderIdentity(size_t volume, uint64_t address) const;
    // The identities of hostFolder and of every folder above it.
    std::vector<uint64_t> PathIdentities(const std::string& hostFolder, const SNode& folder) const;
    bool Resolve(const std::string& hostPath, SNode& node) const;
    const CListing* Listing(const std::string& hostFolder, const SNode& folder) const;
    // Reads the attributes of one entry; FALSE when it is a folder the walk must not enter (a junction).
    bool ReadAttributes(const SNode& node, STargetEntry& entry) const;
    void FindWindows(SPartition& partition) const;

    std::string m_path;
    std::string m_format;
    std::string m_table;
    std::vector<SPartition> m_partitions;
    std::vector<std::string> m_problems;
    std::vector<uint64_t> m_rootIdentities; // parallel to m_partitions
    const CTskLibrary* m_tsk = nullptr; // loaded by OpenImage, before any image exists
    std::vector<TSK_FS_INFO*> m_fs; // parallel to m_partitions; nullptr where none was read
    TSK_IMG_INFO* m_img = nullptr;
    TSK_VS_INFO* m_vs = nullptr;

    mutable std::recursive_mutex m_lock;
    // Folders met so far, by host path.
    mutable std::unordered_map<std::string, SNode> m_folders;
    // The last folders listed: a walk comes back to a folder's files after the folders below it.
    mutable std::list<std::pair<std::string, CListing>> m_listings;
};
