// SPDX-License-Identifier: Apache-2.0
#include "platform/CDiskImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/CLogSink.h"
#include "core/CTextCodec.h"
#include "platform/CFileSearch.h"
#include "platform/CTskLibrary.h"

namespace {

constexpr size_t kListingsKept = 64;
constexpr TSK_INUM_T kNtfsFirstUserFile = 16; // MFT records below this are the volume's own files
constexpr uint32_t kAttrTemporary = 0x100;
constexpr uint32_t kAttrReparsePoint = 0x400;
constexpr uint32_t kAttrCompressed = 0x800;
constexpr size_t kSiFlagsOffset = 32; // the file attributes in $STANDARD_INFORMATION

std::string LibraryError(const CTskLibrary& tsk) {
    const char* text = tsk.tsk_error_get();
    std::string error = text && *text ? text : "unknown error";
    tsk.tsk_error_reset();
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return error;
}

bool IsExeName(const std::string& name) {
    return name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".exe";
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The library shows the volume label and, on exFAT, the allocation bitmap and the up-case table of a FAT
// volume's root as files; Windows lists none of them.
bool IsFatRootRecord(const std::string& name) {
    static const std::string kLabel = " (Volume Label Entry)";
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
    char head[16] = {};
    return tsk.tsk_img_read(img, static_cast<TSK_OFF_T>(start), head, sizeof(head)) == sizeof(head) &&
           std::memcmp(head + 3, "-FVE-FS-", 8) == 0;
}

// Disk formats the library does not read, by their signature at the start of the file.
std::string UnreadableFormat(const std::string& path) {
    char head[64] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    const ssize_t n = pread(fd, head, sizeof(head), 0);
    close(fd);
    if (n < 8) return {};
    if (std::memcmp(head, "QFI\xfb", 4) == 0) return "a QEMU qcow image";
    if (std::memcmp(head, "vhdxfile", 8) == 0) return "a VHDX image";
    if (n >= 40 && std::memcmp(head, "<<< ", 4) == 0 && std::string(head, 40).find("VirtualBox") != std::string::npos) {
        return "a VirtualBox VDI image";
    }
    return {};
}

} // namespace

// A file of the image held open for reads.
class CDiskImage::CFile : public ITargetFile {
public:
    CFile(const CDiskImage& image, TSK_FS_FILE* file, const std::string& hostPath)
        : m_image(image), m_file(file), m_hostPath(hostPath) {}
    ~CFile() override {
        std::lock_guard<std::recursive_mutex> hold(m_image.m_lock);
        m_image.m_tsk->tsk_fs_file_close(m_file);
    }
    uint64_t Size() const override { return m_file->meta ? static_cast<uint64_t>(m_file->meta->size) : 0; }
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
        m_image.m_tsk->tsk_error_reset();
        return false;
    }

private:
    const CDiskImage& m_image;
    TSK_FS_FILE* m_file;
    std::string m_hostPath;
    bool m_bLogged = false;
};

CDiskImage::~CDiskImage() {
    for (TSK_FS_INFO* fs : m_fs) {
        if (fs) m_tsk->tsk_fs_close(fs);
    }
    if (m_vs) m_tsk->tsk_vs_close(m_vs);
    if (m_img) m_tsk->tsk_img_close(m_img);
}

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
    image->m_path = realpath(path.c_str(), resolved) ? resolved : path;

    std::lock_guard<std::recursive_mutex> hold(image->m_lock);
    // The library opens every format read-only.
    image->m_img = tsk->tsk_img_open_utf8_sing(image->m_path.c_str(), TSK_IMG_TYPE_DETECT, 0);
    if (!image->m_img) {
        error = path + ": not a disk image the library can read (" + LibraryError(*tsk) + ")";
        return nullptr;
    }
    image->m_format = tsk->tsk_img_type_toname(image->m_img->itype);

    image->m_vs = tsk->tsk_vs_open(image->m_img, 0, TSK_VS_TYPE_DETECT);
    if (image->m_vs) {
        image->m_table = tsk->tsk_vs_type_toname(image->m_vs->vstype);
        const uint64_t block = image->m_vs->block_size;
        for (TSK_PNUM_T i = 0; i < image->m_vs->part_count; ++i) {
            const TSK_VS_PART_INFO* part = tsk->tsk_vs_part_get(image->m_vs, i);
            if (!part || !(part->flags & TSK_VS_PART_FLAG_ALLOC)) continue; // tables and unallocated space
            SPartition partition;
            partition.start = part->start * block;
            partition.size = part->len * block;
            partition.kind = part->desc ? part->desc : "";
            image->m_partitions.push_back(partition);
        }
    } else {
        tsk->tsk_error_reset(); // a volume without a partition table
        SPartition whole;
        whole.size = static_cast<uint64_t>(image->m_img->size);
        image->m_partitions.push_back(whole);
    }

    bool anyReadable = false;
    for (size_t i = 0; i < image->m_partitions.size(); ++i) {
        SPartition& partition = image->m_partitions[i];
        partition.number = static_cast<int>(i + 1);
        partition.hostRoot = image->m_path + "/p" + std::to_string(partition.number);
        TSK_FS_INFO* fs = nullptr;
        partition.encrypted = IsBitLocker(*tsk, image->m_img, partition.start);
        if (!partition.encrypted) {
            fs = tsk->tsk_fs_open_img(image->m_img, static_cast<TSK_OFF_T>(partition.start),
                                      TSK_FS_TYPE_DETECT);
            if (!fs) {
                const uint32_t code = tsk->tsk_error_get_errno();
                partition.encrypted = code == TSK_ERR_FS_ENCRYPTED;
                tsk->tsk_error_reset();
            }
        }
        image->m_fs.push_back(fs);
        if (!fs) continue;
        anyReadable = true;
        partition.fileSystem = tsk->tsk_fs_type_toname(fs->ftype);
        image->FindWindows(partition);
    }
    if (!anyReadable) {
        if (const std::string format = UnreadableFormat(image->m_path); !format.empty()) {
            error = path + ": " + format + ", a format the library cannot read; convert it to a raw image first "
                                           "(qemu-img convert -O raw)";
            return nullptr;
        }
        bool encrypted = false;
        for (const SPartition& partition : image->m_partitions) encrypted = encrypted || partition.encrypted;
        if (encrypted) {
            error = path + ": the volumes are encrypted with BitLocker; decrypt them first";
        } else if (image->m_vs) {
            error = path + ": no partition holds a file system that can be read (NTFS, FAT, exFAT)";
        } else {
            error = path + ": not a disk image (neither a partition table nor a file system that can be read)";
        }
        return nullptr;
    }
    return image;
}

void CDiskImage::FindWindows(SPartition& partition) const {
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
        if (!m_fs[i] || hostPath.compare(0, root.size(), root) != 0) continue;
        if (hostPath.size() == root.size()) {
            node = {i, m_fs[i]->root_inum, true};
            return true;
        }
        if (hostPath[root.size()] != '/') continue;
        if (const auto known = m_folders.find(hostPath); known != m_folders.end()) {
            node = known->second;
            return true;
        }
        const size_t slash = hostPath.find_last_of('/');
        const std::string parentPath = hostPath.substr(0, slash);
        const std::string name = hostPath.substr(slash + 1);
        SNode parent;
        if (name.empty() || !Resolve(parentPath, parent) || !parent.isFolder) return false;
        const CListing* listing = Listing(parentPath, parent);
        if (!listing) return false;
        for (const SChild& child : *listing) {
            if (child.name != name) continue;
            node = {i, child.address, child.isFolder};
            if (node.isFolder) m_folders.emplace(hostPath, node);
            return true;
        }
        return false;
    }
    return false;
}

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
        if (type == TSK_FS_NAME_TYPE_UNDEF) {
            if (TSK_FS_FILE* file = m_tsk->tsk_fs_file_open_meta(fs, nullptr, name->meta_addr)) {
                if (file->meta && file->meta->type == TSK_FS_META_TYPE_DIR) type = TSK_FS_NAME_TYPE_DIR;
                if (file->meta && file->meta->type == TSK_FS_META_TYPE_REG) type = TSK_FS_NAME_TYPE_REG;
                m_tsk->tsk_fs_file_close(file);
            } else {
                m_tsk->tsk_error_reset();
            }
        }
        if (type != TSK_FS_NAME_TYPE_DIR && type != TSK_FS_NAME_TYPE_REG) continue;
        listing.push_back({name->name, name->meta_addr, type == TSK_FS_NAME_TYPE_DIR});
    }
    m_tsk->tsk_fs_dir_close(dir);
    m_listings.emplace_front(hostFolder, std::move(listing));
    if (m_listings.size() > kListingsKept) m_listings.pop_back();
    return &m_listings.front().second;
}

bool CDiskImage::ReadAttributes(const SNode& node, STargetEntry& entry) const {
    TSK_FS_INFO* fs = m_fs[node.volume];
    TSK_FS_FILE* file = m_tsk->tsk_fs_file_open_meta(fs, nullptr, node.address);
    if (!file) {
        LogWrite("image: entry skipped, it cannot be read: " + entry.name + " (" + LibraryError(*m_tsk) +
                 ")");
        return false;
    }
    bool enter = true;
    if (file->meta) entry.compressed = (file->meta->flags & TSK_FS_META_FLAG_COMP) != 0;
    if (TSK_FS_TYPE_ISNTFS(fs->ftype)) {
        const TSK_FS_ATTR* si = m_tsk->tsk_fs_file_attr_get_type(file, TSK_FS_ATTR_TYPE_NTFS_SI, 0, 0);
        if (si && (si->flags & TSK_FS_ATTR_RES) && si->rd.buf && si->size >= static_cast<TSK_OFF_T>(kSiFlagsOffset + 4)) {
            uint32_t attributes = 0;
            std::memcpy(&attributes, si->rd.buf + kSiFlagsOffset, 4);
            entry.compressed = entry.compressed || (attributes & kAttrCompressed) != 0;
            entry.temporary = (attributes & kAttrTemporary) != 0;
            // A junction or a folder link could lead the walk in circles, as a link to a folder on a host.
            enter = !(entry.isFolder && (attributes & kAttrReparsePoint));
        }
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
    entry = {};
    entry.name = hostPath.substr(hostPath.find_last_of('/') + 1);
    entry.isFolder = node.isFolder;
    ReadAttributes(node, entry);
    return true;
}

std::unique_ptr<ITargetFile> CDiskImage::Open(const std::string& hostPath) const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SNode node;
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
        if (part.empty() || part == ".") continue;
        SNode folder;
        if (!Resolve(current, folder) || !folder.isFolder) return false;
        const CListing* listing = Listing(current, folder);
        if (!listing) return false;
        std::string best;
        const std::string wanted = AsciiLower(part);
        for (const SChild& child : *listing) {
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

bool CDiskImage::CopyOut(const std::string& hostPath, const std::string& destination, std::string& error) const {
    std::unique_ptr<ITargetFile> file = Open(hostPath);
    if (!file) {
        error = hostPath + ": cannot be read from the image";
        return false;
    }
    const int fd = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = destination + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    const uint64_t size = file->Size();
    bool ok = true;
    for (uint64_t done = 0; ok && done < size;) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        ok = file->ReadAt(done, buffer.data(), chunk);
        if (!ok) {
            error = hostPath + ": cannot be read from the image";
            break;
        }
        for (size_t written = 0; ok && written < chunk;) {
            const ssize_t n = write(fd, buffer.data() + written, chunk - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = destination + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            written += static_cast<size_t>(n);
        }
        done += chunk;
    }
    if (close(fd) != 0 && ok) {
        error = destination + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}
