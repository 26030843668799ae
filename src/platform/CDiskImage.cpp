// SPDX-License-Identifier: Apache-2.0
#include "platform/CDiskImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CLogSink.h"
#include "core/CTextCodec.h"
#include "platform/CFileSearch.h"
#include "platform/CLittleEndian.h"
#include "platform/CTskLibrary.h"
#include "platform/CVmdkSparse.h"

namespace {

// The number of folder listings Listing keeps, most recently used first; adding one past this
// drops the least recently used.
constexpr size_t kListingsKept = 64;
// Checked against the part of a host path below its partition root.
constexpr size_t kMaxPath = 32767; // the longest path Windows takes
// Listing leaves out NTFS names whose metadata address is below this.
constexpr TSK_INUM_T kNtfsFirstUserFile = 16; // MFT records below this are the volume's own files
constexpr uint32_t kAttrTemporary = 0x100;
constexpr uint32_t kAttrReparsePoint = 0x400;
constexpr uint32_t kAttrCompressed = 0x800;
// ReadAttributes reads the flags only when the attribute holds at least 36 bytes (32 + 4).
constexpr size_t kSiFlagsOffset = 32; // the file attributes in $STANDARD_INFORMATION

// Takes the library's last error text and resets it, so a later failure is not reported with a
// stale text. Trailing newlines and spaces are trimmed so the text fits inside parentheses in a
// log line; a missing or empty text gives "unknown error".
std::string LibraryError(const CTskLibrary& tsk) {
    const char* text = tsk.tsk_error_get();
    std::string error = text && *text ? text : "unknown error";
    tsk.tsk_error_reset();
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return error;
}

bool IsExeName(const std::string& name) {
    // Needs at least one character before a case-insensitive ".exe": "a.EXE" passes, ".exe" alone
    // does not.
    return name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".exe";
}

// Host paths always use '/', whatever the volume's file system.
std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The library shows the volume label and, on exFAT, the allocation bitmap and the up-case table of a FAT
// volume's root as files; Windows lists none of them.
bool IsFatRootRecord(const std::string& name) {
    static const std::string kLabel = " (Volume Label Entry)";
    // The name must have something before the suffix: the bare suffix is not treated as a label
    // record.
    if (name.size() > kLabel.size() && name.compare(name.size() - kLabel.size(), kLabel.size(), kLabel) == 0) {
        return true;
    }
    for (const char* record : {"$ALLOC_BITMAP", "$UPCASE_TABLE", "$VOLUME_GUID", "$TEXFAT", "$ACT"}) {
        if (name == record) return true;
    }
    return false;
}

// BitLocker writes its own signature where a boot sector names its file system.
bool IsBitLocker(const CTskLibrary& tsk, TSK_IMG_INFO* img, uint64_t start) {
    // Reads the first 16 bytes of the partition and compares 8 of them from offset 3; a short read
    // counts as not BitLocker.
    char head[16] = {};
    return tsk.tsk_img_read(img, static_cast<TSK_OFF_T>(start), head, sizeof(head)) == sizeof(head) &&
           std::memcmp(head + 3, "-FVE-FS-", 8) == 0;
}

// Disk formats the library does not read, by their signature at the start of the file.
std::string UnreadableFormat(const std::string& path) {
    char head[64] = {};
    // Read directly rather than through the library. A file that cannot be opened, or has fewer
    // than 8 bytes, gives an empty result, leaving the error to OpenFile.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    const ssize_t n = pread(fd, head, sizeof(head), 0);
    close(fd);
    if (n < 8) return {};
    if (std::memcmp(head, "QFI\xfb", 4) == 0) return "a QEMU qcow image";
    if (std::memcmp(head, "vhdxfile", 8) == 0) return "a VHDX image";
    // The VDI header is text, so its name is searched for within the first 40 bytes.
    if (n >= 40 && std::memcmp(head, "<<< ", 4) == 0 && std::string(head, 40).find("VirtualBox") != std::string::npos) {
        return "a VirtualBox VDI image";
    }
    return {};
}

} // namespace

// A file of the image held open for reads.
class CDiskImage::CFile : public ITargetFile {
public:
    // Keeps a reference to the image and closes its library handle under the image's lock, so a
    // CFile must be destroyed before its CDiskImage.
    CFile(const CDiskImage& image, TSK_FS_FILE* file, const std::string& hostPath)
        : m_image(image), m_file(file), m_hostPath(hostPath) {}
    ~CFile() override {
        std::lock_guard<std::recursive_mutex> hold(m_image.m_lock);
        m_image.m_tsk->tsk_fs_file_close(m_file);
    }
    // A file without metadata reports size 0.
    uint64_t Size() const override { return m_file->meta ? static_cast<uint64_t>(m_file->meta->size) : 0; }
    // A zero-size read succeeds without touching the library. The lock is needed because every
    // file of the image shares the library's handles; a failed read is logged only once per file.
    bool ReadAt(uint64_t offset, void* buffer, size_t size) override {
        if (size == 0) return true;
        std::lock_guard<std::recursive_mutex> hold(m_image.m_lock);
        const ssize_t n = m_image.m_tsk->tsk_fs_file_read(m_file, static_cast<TSK_OFF_T>(offset),
                                                          static_cast<char*>(buffer), size,
                                                          TSK_FS_FILE_READ_FLAG_NONE);
        if (n == static_cast<ssize_t>(size)) return true;
        // Callers stay within the file's size, so a short read is damage inside the image.
        if (!m_bLogged) {
            LogWrite("image: file skipped, it cannot be read: " + m_hostPath + " (" +
                     (n < 0 ? LibraryError(*m_image.m_tsk) : std::string("short read")) + ")");
            m_bLogged = true;
        }
        // Cleared so the next LibraryError does not pick up this failure.
        m_image.m_tsk->tsk_error_reset();
        return false;
    }

private:
    const CDiskImage& m_image;
    TSK_FS_FILE* m_file;
    std::string m_hostPath;
    bool m_bLogged = false;
};

// Closed in the reverse order of opening: file systems, then the volume system, then the image.
// m_fs holds null entries for partitions left out.
CDiskImage::~CDiskImage() {
    for (TSK_FS_INFO* fs : m_fs) {
        if (fs) m_tsk->tsk_fs_close(fs);
    }
    if (m_vs) m_tsk->tsk_vs_close(m_vs);
    if (m_img) m_tsk->tsk_img_close(m_img);
}

// Steps in order: the path must exist, be a regular file or a block device, and be readable; the
// library is loaded; then the image, the partition table and the volumes are opened. The image is
// returned only if at least one partition got a file system.
std::unique_ptr<CDiskImage> CDiskImage::OpenImage(const std::string& path, std::string& error) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        error = path + ": no such file";
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        error = path + ": not a disk image file";
        return nullptr;
    }
    if (access(path.c_str(), R_OK) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    const CTskLibrary* tsk = CTskLibrary::Get(error);
    if (!tsk) {
        error = path + ": " + error;
        return nullptr;
    }
    char resolved[PATH_MAX];
    std::unique_ptr<CDiskImage> image(new CDiskImage);
    image->m_tsk = tsk;
    // If realpath fails, the given path is used. m_path is the prefix of every host path, since
    // partition roots are m_path + "/pN".
    image->m_path = realpath(path.c_str(), resolved) ? resolved : path;

    // Through FindWindows, OpenVolumes calls Stat and ResolveIgnoringCase, which take the lock
    // again; the recursive mutex allows this.
    std::lock_guard<std::recursive_mutex> hold(image->m_lock);
    if (!image->OpenFile(error)) {
        error = path + ": " + error;
        return nullptr;
    }
    image->ReadPartitionTable();
    image->OpenVolumes();

    // BitLocker is reported only when nothing could be read. A disk with one BitLocker partition
    // and one readable NTFS partition is returned, with the BitLocker one listed as a problem.
    bool anyReadable = false, encrypted = false;
    for (const SPartition& partition : image->m_partitions) {
        anyReadable = anyReadable || !partition.fileSystem.empty();
        encrypted = encrypted || partition.encrypted;
    }
    if (anyReadable) return image;
    if (encrypted) {
        error = path + ": the volumes are encrypted with BitLocker; decrypt them first";
    } else if (image->m_vs || !image->m_table.empty()) {
        error = path + ": no partition holds a file system that can be read (NTFS, FAT, exFAT)";
    } else {
        error = path + ": not a disk image (neither a partition table nor a file system that can be read)";
    }
    return nullptr;
}

namespace {

// A VMDK read by CVmdkSparse, handed to the library as an image of its own.
struct SVmdkImage {
    TSK_IMG_INFO info; // first: the library sees only this
    CVmdkSparse* disk;
};

// Reads are clamped at the end of the disk. A 4096-byte read starting 1000 bytes before the end
// returns 1000 bytes; an offset at or past the end returns -1.
ssize_t ReadVmdk(TSK_IMG_INFO* img, TSK_OFF_T offset, char* buffer, size_t size) {
    auto* image = reinterpret_cast<SVmdkImage*>(img);
    if (offset < 0 || offset >= img->size) return -1;
    size = static_cast<size_t>(std::min<uint64_t>(size, static_cast<uint64_t>(img->size - offset)));
    return image->disk->Read(static_cast<uint64_t>(offset), buffer, size) ? static_cast<ssize_t>(size) : -1;
}

// Frees both the CVmdkSparse and the calloc'd block. The library calls it when the image closes,
// and OpenFile calls it when the open fails.
void CloseVmdk(TSK_IMG_INFO* img) {
    auto* image = reinterpret_cast<SVmdkImage*>(img);
    delete image->disk;
    std::free(image);
}

// Nothing to describe.
void StatVmdk(TSK_IMG_INFO*, FILE*) {}

// Keeps signature checks within the bytes actually read.
bool StartsWith(const char* head, size_t size, const char* signature, size_t length) {
    return size >= length && std::memcmp(head, signature, length) == 0;
}

} // namespace

// The format is told here by its signature and only its own library is asked: the library's detection
// tries every format library in turn, and one of them opens the file read-write.
bool CDiskImage::OpenFile(std::string& error) {
    if (const std::string format = UnreadableFormat(m_path); !format.empty()) {
        error = format + ", a format the library cannot read; convert it to a raw image first (qemu-img convert -O raw)";
        return false;
    }
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Reads the first and the last 512 bytes. The tail is taken only from files of at least 1024
    // bytes; if lseek fails it returns -1, which also skips the tail.
    char head[512] = {}, tail[512] = {};
    const off_t size = lseek(fd, 0, SEEK_END);
    const ssize_t n = pread(fd, head, sizeof head, 0);
    const bool hasTail = size >= 1024 && pread(fd, tail, sizeof tail, size - 512) == 512;
    close(fd);
    const size_t headSize = n > 0 ? static_cast<size_t>(n) : 0;

    TSK_IMG_TYPE_ENUM type = TSK_IMG_TYPE_RAW;
    // A footer copy in the first sector is preferred over the footer in the last sector.
    const char* vhdFooter = StartsWith(head, headSize, "conectix", 8) ? head
                            : hasTail && std::memcmp(tail, "conectix", 8) == 0 ? tail
                                                                                : nullptr;
    // The two EWF signatures, first and second version, select the EWF reader.
    if (StartsWith(head, headSize, "EVF\x09\x0d\x0a\xff\x00", 8) || StartsWith(head, headSize, "EVF2\x0d\x0a\x81\x00", 8)) {
        type = TSK_IMG_TYPE_EWF_EWF;
    } else if (CVmdkSparse::IsVmdk(head, headSize)) {
        std::unique_ptr<CVmdkSparse> disk = CVmdkSparse::Open(m_path, error);
        if (!disk) return false;
        // calloc, not new, because CloseVmdk releases the block with std::free.
        auto* image = static_cast<SVmdkImage*>(std::calloc(1, sizeof(SVmdkImage)));
        if (!image) {
            error = std::strerror(ENOMEM);
            return false;
        }
        const TSK_OFF_T diskSize = static_cast<TSK_OFF_T>(disk->Size());
        // Ownership passes to the block before the open, so CloseVmdk can free both the disk and
        // the block whether the open succeeds or fails.
        image->disk = disk.release();
        m_img = m_tsk->tsk_img_open_external(image, diskSize, 512, ReadVmdk, CloseVmdk, StatVmdk);
        if (!m_img) {
            CloseVmdk(&image->info);
            error = "not a disk image the library can read (" + LibraryError(*m_tsk) + ")";
            return false;
        }
        m_format = "vmdk";
        return true;
    } else if (vhdFooter) {
        // The disk type is a big-endian 32-bit value at offset 60 of the footer; type 4 is refused
        // with the reason given in the message.
        const uint32_t diskType = static_cast<uint32_t>(static_cast<uint8_t>(vhdFooter[60])) << 24 |
                                  static_cast<uint32_t>(static_cast<uint8_t>(vhdFooter[61])) << 16 |
                                  static_cast<uint32_t>(static_cast<uint8_t>(vhdFooter[62])) << 8 |
                                  static_cast<uint8_t>(vhdFooter[63]);
        if (diskType == 4) {
            error = "a differencing VHD, whose disk lies partly in its parent; convert the disk into one file "
                    "first (qemu-img convert -O raw)";
            return false;
        }
        type = TSK_IMG_TYPE_VHD_VHD;
    }
    // Anything unrecognised is opened as raw, which also covers a bare file system image without a
    // partition table.
    m_img = m_tsk->tsk_img_open_utf8_sing(m_path.c_str(), type, 0);
    if (!m_img) {
        error = "not a disk image the library can read (" + LibraryError(*m_tsk) + ")";
        return false;
    }
    m_format = m_tsk->tsk_img_type_toname(m_img->itype);
    return true;
}

void CDiskImage::AddProblem(const std::string& problem) {
    // Kept with the image path as a prefix and written to the log at once.
    m_problems.push_back(m_path + ": " + problem);
    LogWrite("image: " + m_problems.back());
}

void CDiskImage::ReadPartitionTable() {
    // If the library finds no volume system, a file system at offset 0 is tried first. Failing
    // that, the DOS table is read here. If that also fails, the whole image becomes one partition,
    // and OpenVolumes decides whether it can be read.
    m_vs = m_tsk->tsk_vs_open(m_img, 0, TSK_VS_TYPE_DETECT);
    if (!m_vs) {
        m_tsk->tsk_error_reset();
        // A volume without a table has its boot sector where a table would be: it goes first.
        TSK_FS_INFO* volume = m_tsk->tsk_fs_open_img(m_img, 0, TSK_FS_TYPE_DETECT);
        if (volume) {
            m_tsk->tsk_fs_close(volume);
        } else {
            m_tsk->tsk_error_reset();
            if (ReadDosTable()) return;
        }
        // With an empty kind and no table name, OpenVolumes adds no problem for it; OpenImage's
        // error covers an unreadable whole image.
        SPartition whole; // a volume without a partition table
        whole.size = static_cast<uint64_t>(m_img->size);
        m_partitions.push_back(whole);
        return;
    }
    m_table = m_tsk->tsk_vs_type_toname(m_vs->vstype);
    const uint64_t block = m_vs->block_size;
    for (TSK_PNUM_T i = 0; i < m_vs->part_count; ++i) {
        const TSK_VS_PART_INFO* part = m_tsk->tsk_vs_part_get(m_vs, i);
        // Skips the table's own entries and unallocated space.
        if (!part || !(part->flags & TSK_VS_PART_FLAG_ALLOC)) continue; // tables and unallocated space
        SPartition partition;
        // Start and length are in blocks: start 2048 with 512-byte blocks is byte 1048576.
        partition.start = part->start * block;
        partition.size = part->len * block;
        partition.kind = part->desc ? part->desc : "";
        m_partitions.push_back(partition);
    }
}

// The library refuses a whole DOS partition table when one entry is out of place (one that starts past
// the end of the image, in the first slots). The table is then read here (the primary entries and the
// chain of logical ones), so that the sound partitions are still scanned and the others reported. FALSE
// when sector 0 holds no such table.
bool CDiskImage::ReadDosTable() {
    constexpr uint64_t kSector = 512;
    const uint64_t imageSize = static_cast<uint64_t>(m_img->size);
    // A sector past the end of the image fails without a read; a sector also fails without the
    // 0x55, 0xAA boot signature at its end.
    auto readSector = [&](uint64_t sector, uint8_t* buffer) {
        return sector < imageSize / kSector &&
               m_tsk->tsk_img_read(m_img, static_cast<TSK_OFF_T>(sector * kSector), reinterpret_cast<char*>(buffer),
                                   kSector) == static_cast<ssize_t>(kSector) &&
               buffer[510] == 0x55 && buffer[511] == 0xAA;
    };
    // The extended partition types, whose contents are a chain of extended boot records.
    auto isExtended = [](uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; };
    uint8_t mbr[kSector];
    if (!readSector(0, mbr)) {
        m_tsk->tsk_error_reset();
        return false;
    }
    struct SEntry {
        uint64_t start, length;
        uint8_t type;
    };
    // Entry i lies at 0x1BE + 16 * i. Its start sector at +8 is relative to base, its length is at
    // +12 and its type at +4.
    auto entryAt = [](const uint8_t* table, int i, uint64_t base) {
        const uint8_t* e = table + 0x1BE + 16 * i;
        return SEntry{base + CLittleEndian::Get32(e + 8), CLittleEndian::Get32(e + 12), e[4]};
    };
    std::vector<SEntry> entries;
    for (int i = 0; i < 4; ++i) {
        const uint8_t status = mbr[0x1BE + 16 * i];
        // Every status byte must be 0x00 or 0x80, otherwise the whole table is refused.
        if (status != 0x00 && status != 0x80) return false; // boot code, not a table
        const SEntry entry = entryAt(mbr, i, 0);
        if (entry.type == 0 || entry.length == 0) continue;
        // A partition starting at sector 0 would cover the table itself, so the table is refused.
        if (entry.start == 0) return false;
        if (!isExtended(entry.type)) {
            entries.push_back(entry);
            continue;
        }
        // The logical partitions: each extended boot record holds one and points at the next.
        uint64_t next = entry.start;
        for (int hops = 0; hops < 128 && next != 0; ++hops) {
            uint8_t ebr[kSector];
            if (!readSector(next, ebr)) {
                m_tsk->tsk_error_reset();
                break;
            }
            // A logical partition's start is relative to its own record, while the link to the
            // next record is relative to the extended partition's start. Example: with the
            // extended partition at 1000, a logical start of 63 gives 1063, and a link of 2000
            // gives the next record at 3000.
            const SEntry logical = entryAt(ebr, 0, next);
            if (logical.type != 0 && logical.length != 0) entries.push_back(logical);
            const SEntry link = entryAt(ebr, 1, entry.start);
            // The chain must move forward and is cut after 128 records, so a looping chain ends.
            next = isExtended(link.type) && link.start > next ? link.start : 0;
        }
    }
    // With no usable entry, ReadPartitionTable falls back to the whole image.
    if (entries.empty()) return false;
    // Sorted by start, so the partition numbers follow disk order.
    std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) { return a.start < b.start; });
    m_table = "dos";
    for (const SEntry& entry : entries) {
        SPartition partition;
        partition.start = entry.start * kSector;
        partition.size = entry.length * kSector;
        char kind[32];
        // For example "DOS type 0x07".
        std::snprintf(kind, sizeof kind, "DOS type 0x%02x", entry.type);
        partition.kind = kind;
        m_partitions.push_back(partition);
    }
    return true;
}

void CDiskImage::OpenVolumes() {
    const uint64_t imageSize = static_cast<uint64_t>(m_img->size);
    // m_fs and m_rootIdentities get one entry for each partition, even a skipped one, so index i
    // means the same partition in all three vectors. Numbers start at 1, and roots are m_path +
    // "/p1" and so on.
    for (size_t i = 0; i < m_partitions.size(); ++i) {
        SPartition& partition = m_partitions[i];
        partition.number = static_cast<int>(i + 1);
        partition.hostRoot = m_path + "/p" + std::to_string(partition.number);
        const std::string name = "partition " + std::to_string(partition.number) +
                                 (partition.kind.empty() ? "" : " (" + partition.kind + ")");
        m_fs.push_back(nullptr);
        m_rootIdentities.push_back(0);
        if (partition.start >= imageSize) {
            AddProblem(name + " left out: it starts past the end of the image (at byte " +
                       std::to_string(partition.start) + ", the image has " + std::to_string(imageSize) + ")");
            continue;
        }
        TSK_FS_INFO* fs = nullptr;
        // The signature check comes first; the library can also report encryption through its
        // error code when opening fails.
        partition.encrypted = IsBitLocker(*m_tsk, m_img, partition.start);
        std::string reason;
        if (!partition.encrypted) {
            fs = m_tsk->tsk_fs_open_img(m_img, static_cast<TSK_OFF_T>(partition.start), TSK_FS_TYPE_DETECT);
            if (!fs) {
                partition.encrypted = m_tsk->tsk_error_get_errno() == TSK_ERR_FS_ENCRYPTED;
                reason = LibraryError(*m_tsk);
            }
        }
        if (partition.encrypted) {
            AddProblem(name + " left out: it is encrypted with BitLocker");
            continue;
        }
        if (!fs) {
            // The reserved partition of a GPT disk never holds a file system; saying so every time is noise.
            if (partition.kind.find("Microsoft reserved") == std::string::npos && m_table.size() > 0) {
                AddProblem(name + " left out: it holds no file system that can be read (" + reason + ")");
            }
            continue;
        }
        // The file system's own size: tools round a partition up, and only what the volume uses matters.
        if (static_cast<uint64_t>(fs->block_count) * fs->block_size > imageSize - partition.start) {
            AddProblem(name + " reaches past the end of the image: the files at its end cannot be read");
        }
        m_fs[i] = fs;
        partition.fileSystem = m_tsk->tsk_fs_type_toname(fs->ftype);
        // Set only after m_fs[i], since FolderIdentity reads it.
        m_rootIdentities[i] = FolderIdentity(i, fs->root_inum);
        // Runs last because it resolves paths through m_fs and the root identity.
        FindWindows(partition);
    }
}

void CDiskImage::FindWindows(SPartition& partition) const {
    // Tries "Windows" and then "WINNT", ignoring case. The first folder holding
    // System32/config/SOFTWARE as a file wins; otherwise windowsFolder is left as it was.
    for (const char* windows : {"Windows", "WINNT"}) {
        std::string folder, software;
        if (ResolveIgnoringCase(partition.hostRoot, {windows}, folder) &&
            ResolveIgnoringCase(folder, {"System32", "config", "SOFTWARE"}, software)) {
            STargetEntry entry;
            if (Stat(software, entry) && !entry.isFolder) {
                partition.windowsFolder = folder;
                return;
            }
        }
    }
}

bool CDiskImage::Resolve(const std::string& hostPath, SNode& node) const {
    for (size_t i = 0; i < m_partitions.size(); ++i) {
        const std::string& root = m_partitions[i].hostRoot;
        // The root must be a prefix of the path, and the next character must be '/', which keeps
        // "/p1" from matching "/p10/...".
        if (!m_fs[i] || hostPath.compare(0, root.size(), root) != 0) continue;
        if (hostPath.size() == root.size()) {
            node = {i, m_fs[i]->root_inum, true, m_rootIdentities[i]};
            return true;
        }
        if (hostPath[root.size()] != '/') continue;
        // Only folders are cached in m_folders; files are looked up in their parent's listing each
        // time.
        if (const auto known = m_folders.find(hostPath); known != m_folders.end()) {
            node = known->second;
            return true;
        }
        // Resolves the parent first, recursively up to the root, and then looks the name up in the
        // parent's listing.
        const size_t slash = hostPath.find_last_of('/');
        const std::string parentPath = hostPath.substr(0, slash);
        const std::string name = hostPath.substr(slash + 1);
        SNode parent;
        // A trailing slash leaves an empty name, which fails.
        if (name.empty() || !Resolve(parentPath, parent) || !parent.isFolder) return false;
        const CListing* listing = Listing(parentPath, parent);
        if (!listing) return false;
        for (const SChild& child : *listing) {
            // An exact, case-sensitive byte comparison.
            if (child.name != name) continue;
            node = {i, child.address, child.isFolder, child.identity};
            if (node.isFolder) m_folders.emplace(hostPath, node);
            return true;
        }
        return false;
    }
    return false;
}

// A most-recently-used cache: a hit moves to the front, a miss reads and filters the folder and is
// added at the front. The returned pointer is valid only until kListingsKept newer listings have
// been added.
const CDiskImage::CListing* CDiskImage::Listing(const std::string& hostFolder, const SNode& folder) const {
    for (auto it = m_listings.begin(); it != m_listings.end(); ++it) {
        if (it->first != hostFolder) continue;
        if (it != m_listings.begin()) m_listings.splice(m_listings.begin(), m_listings, it);
        return &m_listings.front().second;
    }
    TSK_FS_INFO* fs = m_fs[folder.volume];
    TSK_FS_DIR* dir = m_tsk->tsk_fs_dir_open_meta(fs, folder.address);
    if (!dir) {
        LogWrite("image: folder skipped, it cannot be read: " + hostFolder + " (" + LibraryError(*m_tsk) +
                 ")");
        return nullptr;
    }
    const bool ntfs = TSK_FS_TYPE_ISNTFS(fs->ftype);
    const bool fatRoot = TSK_FS_TYPE_ISFAT(fs->ftype) && folder.address == fs->root_inum;
    CListing listing;
    // Computed lazily, once per listing, when the first subfolder is met.
    std::vector<uint64_t> above; // found when the first folder is met
    const size_t count = m_tsk->tsk_fs_dir_getsize(dir);
    for (size_t i = 0; i < count; ++i) {
        const TSK_FS_NAME* name = m_tsk->tsk_fs_dir_get_name(dir, i);
        // Deleted names, the library's own virtual entries ($OrphanFiles, $FAT1, ...) and, on NTFS, the
        // volume's metadata files are not what Windows lists.
        if (!name || !name->name || !(name->flags & TSK_FS_NAME_FLAG_ALLOC)) continue;
        if (std::strcmp(name->name, ".") == 0 || std::strcmp(name->name, "..") == 0) continue;
        if (ntfs && name->meta_addr < kNtfsFirstUserFile) continue;
        if (fatRoot && IsFatRootRecord(name->name)) continue;
        TSK_FS_NAME_TYPE_ENUM type = name->type;
        // When the name does not give a type, the metadata is opened to tell a folder from a
        // regular file.
        if (type == TSK_FS_NAME_TYPE_UNDEF) {
            if (TSK_FS_FILE* file = m_tsk->tsk_fs_file_open_meta(fs, nullptr, name->meta_addr)) {
                if (file->meta && file->meta->type == TSK_FS_META_TYPE_DIR) type = TSK_FS_NAME_TYPE_DIR;
                if (file->meta && file->meta->type == TSK_FS_META_TYPE_REG) type = TSK_FS_NAME_TYPE_REG;
                m_tsk->tsk_fs_file_close(file);
            } else {
                m_tsk->tsk_error_reset();
            }
        }
        // Only folders and regular files are listed; links and other types are dropped.
        if (type != TSK_FS_NAME_TYPE_DIR && type != TSK_FS_NAME_TYPE_REG) continue;
        uint64_t identity = 0;
        if (type == TSK_FS_NAME_TYPE_DIR) {
            const std::string path = Join(hostFolder, name->name);
            if (above.empty()) above = PathIdentities(hostFolder, folder);
            identity = FolderIdentity(folder.volume, name->meta_addr);
            // A subfolder whose identity matches the folder itself, the root, or a cached ancestor
            // would lead the walk in circles.
            if (std::find(above.begin(), above.end(), identity) != above.end()) {
                LogWrite("image: folder skipped, it leads back to a folder above it: " + path);
                continue;
            }
            if (path.size() - m_partitions[folder.volume].hostRoot.size() > kMaxPath) {
                LogWrite("image: folder skipped, its path is longer than Windows allows: " + path.substr(0, 200) + "...");
                continue;
            }
        }
        listing.push_back({name->name, name->meta_addr, type == TSK_FS_NAME_TYPE_DIR, identity});
    }
    m_tsk->tsk_fs_dir_close(dir);
    m_listings.emplace_front(hostFolder, std::move(listing));
    // The oldest listing is dropped only after the new one is in place.
    if (m_listings.size() > kListingsKept) m_listings.pop_back();
    return &m_listings.front().second;
}

// The FAT family numbers an entry by where it lies, so a damaged entry that points at an ancestor's first
// cluster shows that folder again under a new number: there a folder is known by its first cluster (0 is
// the root, as ".." names it). NTFS and the others give each folder one metadata address.
uint64_t CDiskImage::FolderIdentity(size_t volume, uint64_t address) const {
    // Set on a metadata address used as a fallback, so it can never equal a cluster number.
    constexpr uint64_t kAddress = uint64_t{1} << 63; // keeps addresses apart from clusters
    TSK_FS_INFO* fs = m_fs[volume];
    if (!TSK_FS_TYPE_ISFAT(fs->ftype)) return address;
    TSK_FS_FILE* file = m_tsk->tsk_fs_file_open_meta(fs, nullptr, address);
    uint64_t identity = address | kAddress;
    // The first TSK_DADDR_T of the file's content is taken as its first cluster. A non-root folder
    // at cluster 0 is given the root's identity.
    if (file && file->meta && file->meta->content_ptr && file->meta->content_len >= sizeof(TSK_DADDR_T)) {
        const TSK_DADDR_T cluster = *static_cast<const TSK_DADDR_T*>(file->meta->content_ptr);
        identity = cluster == 0 && address != fs->root_inum ? m_rootIdentities[volume] : cluster;
    }
    if (file) m_tsk->tsk_fs_file_close(file);
    // Cleared because a failed open leaves a library error behind.
    m_tsk->tsk_error_reset();
    return identity;
}

std::vector<uint64_t> CDiskImage::PathIdentities(const std::string& hostFolder, const SNode& folder) const {
    // The folder itself and the volume root, plus every ancestor already in m_folders; ancestors
    // not yet cached are not included.
    std::vector<uint64_t> identities = {folder.identity, m_rootIdentities[folder.volume]};
    const size_t rootSize = m_partitions[folder.volume].hostRoot.size();
    for (size_t slash = hostFolder.rfind('/'); slash != std::string::npos && slash > rootSize;
         slash = hostFolder.rfind('/', slash - 1)) {
        if (const auto known = m_folders.find(hostFolder.substr(0, slash)); known != m_folders.end()) {
            identities.push_back(known->second.identity);
        }
    }
    return identities;
}

// Returns FALSE when the entry cannot be opened, or when it is an NTFS folder reparse point that
// must not be entered.
bool CDiskImage::ReadAttributes(const SNode& node, STargetEntry& entry) const {
    TSK_FS_INFO* fs = m_fs[node.volume];
    TSK_FS_FILE* file = m_tsk->tsk_fs_file_open_meta(fs, nullptr, node.address);
    if (!file) {
        LogWrite("image: entry skipped, it cannot be read: " + entry.name + " (" + LibraryError(*m_tsk) +
                 ")");
        return false;
    }
    bool enter = true;
    // Starts from the library's compressed flag; on NTFS the attribute bit can also set it.
    if (file->meta) entry.compressed = (file->meta->flags & TSK_FS_META_FLAG_COMP) != 0;
    if (TSK_FS_TYPE_ISNTFS(fs->ftype)) {
        const TSK_FS_ATTR* si = m_tsk->tsk_fs_file_attr_get_type(file, TSK_FS_ATTR_TYPE_NTFS_SI, 0, 0);
        // Only a resident $STANDARD_INFORMATION that is large enough is read.
        if (si && (si->flags & TSK_FS_ATTR_RES) && si->rd.buf && si->size >= static_cast<TSK_OFF_T>(kSiFlagsOffset + 4)) {
            uint32_t attributes = 0;
            std::memcpy(&attributes, si->rd.buf + kSiFlagsOffset, 4);
            entry.compressed = entry.compressed || (attributes & kAttrCompressed) != 0;
            entry.temporary = (attributes & kAttrTemporary) != 0;
            // A junction or a folder link could lead the walk in circles, as a link to a folder on a host.
            enter = !(entry.isFolder && (attributes & kAttrReparsePoint));
        }
        // Cleared because a missing attribute leaves a library error behind.
        m_tsk->tsk_error_reset();
    }
    m_tsk->tsk_fs_file_close(file);
    return enter;
}

bool CDiskImage::List(const std::string& hostFolder, bool allAttributes, std::vector<STargetEntry>& entries) const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    entries.clear();
    SNode folder;
    if (!Resolve(hostFolder, folder) || !folder.isFolder) return false;
    const CListing* found = Listing(hostFolder, folder);
    if (!found) return false;
    for (const SChild& child : *found) {
        STargetEntry entry;
        entry.name = child.name;
        entry.isFolder = child.isFolder;
        // Folders (for the reparse check) and ".exe" files always have their attributes read;
        // other files only when allAttributes is set. Entries whose attributes fail, and reparse
        // folders, are left out.
        if ((allAttributes || child.isFolder || IsExeName(child.name)) &&
            !ReadAttributes({folder.volume, child.address, child.isFolder}, entry)) {
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool CDiskImage::Stat(const std::string& hostPath, STargetEntry& entry) const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SNode node;
    if (!Resolve(hostPath, node)) return false;
    // The entry is reset first. ReadAttributes' result is ignored, so Stat still reports a reparse
    // folder.
    entry = {};
    entry.name = hostPath.substr(hostPath.find_last_of('/') + 1);
    entry.isFolder = node.isFolder;
    ReadAttributes(node, entry);
    return true;
}

std::unique_ptr<ITargetFile> CDiskImage::Open(const std::string& hostPath) const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SNode node;
    // Folders cannot be opened as files.
    if (!Resolve(hostPath, node) || node.isFolder) return nullptr;
    TSK_FS_FILE* file = m_tsk->tsk_fs_file_open_meta(m_fs[node.volume], nullptr, node.address);
    if (!file || !file->meta) {
        LogWrite("image: file skipped, it cannot be read: " + hostPath + " (" + LibraryError(*m_tsk) + ")");
        if (file) m_tsk->tsk_fs_file_close(file);
        return nullptr;
    }
    return std::make_unique<CFile>(*this, file, hostPath);
}

bool CDiskImage::ResolveIgnoringCase(const std::string& base, const std::vector<std::string>& components,
                                     std::string& hostPath) const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::string current = base;
    for (const std::string& part : components) {
        // Empty and "." components are skipped; ".." has no special meaning here.
        if (part.empty() || part == ".") continue;
        SNode folder;
        if (!Resolve(current, folder) || !folder.isFolder) return false;
        const CListing* listing = Listing(current, folder);
        if (!listing) return false;
        std::string best;
        const std::string wanted = AsciiLower(part);
        for (const SChild& child : *listing) {
            // An exact match wins at once. Otherwise, among names equal when ASCII case is
            // ignored, the one NtfsLess orders first is kept, so the choice does not depend on
            // listing order.
            if (child.name == part) {
                best = part;
                break;
            }
            if (AsciiLower(child.name) == wanted && (best.empty() || CFileSearch::NtfsLess(child.name, best))) {
                best = child.name;
            }
        }
        if (best.empty()) return false;
        current = Join(current, best);
    }
    hostPath = current;
    return true;
}

bool CDiskImage::CopyOut(const std::string& hostPath, int destination, std::string& error) const {
    std::unique_ptr<ITargetFile> file = Open(hostPath);
    if (!file) {
        error = hostPath + ": cannot be read from the image";
        return false;
    }
    // Copies in 1 MiB chunks. The destination descriptor is written but never closed here.
    std::vector<char> buffer(1 << 20);
    const uint64_t size = file->Size();
    for (uint64_t done = 0; done < size;) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        if (!file->ReadAt(done, buffer.data(), chunk)) {
            error = hostPath + ": cannot be read from the image";
            return false;
        }
        for (size_t written = 0; written < chunk;) {
            const ssize_t n = write(destination, buffer.data() + written, chunk - written);
            // An interrupted write is retried; a write that returns 0 is reported as no space
            // left.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = std::string("cannot write the copy (") + std::strerror(n < 0 ? errno : ENOSPC) + ")";
                return false;
            }
            written += static_cast<size_t>(n);
        }
        done += chunk;
    }
    return true;
}
