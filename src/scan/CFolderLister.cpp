// SPDX-License-Identifier: Apache-2.0
#include "scan/CFolderLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr long kFuseMagic = 0x65735546;  // ntfs-3g mounts through FUSE
constexpr long kNtfs3Magic = 0x7366746e; // the kernel's ntfs3 driver
// The attribute bits ReadAttributes tests in the NTFS attribute word once it is in host byte
// order.
constexpr uint32_t kAttrTemporary = 0x100;
constexpr uint32_t kAttrCompressed = 0x800;

// Folds only ASCII a to z and leaves every other byte alone, so the bytes of a multibyte UTF-8
// name never change and the result does not depend on the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// NTFS keeps names ordered by their upper-cased form; a file search lists them in that order.
bool NtfsOrder(const CFolderLister::SEntry& a, const CFolderLister::SEntry& b) {
    // Compares upper-cased bytes as unsigned, so non-ASCII bytes sort after ASCII. For example,
    // "apple" sorts before "Banana" although 'a' > 'B' in raw bytes. If one name is a prefix of
    // the other, the shorter comes first. Names equal apart from case fall back to raw byte order
    // ("ABC" before "abc"), so the sort gets a strict, repeatable order.
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(Upper(a.name[i]));
        const unsigned char cb = static_cast<unsigned char>(Upper(b.name[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Combines statx's major and minor numbers into one value, so List can compare each folder's
// device with the root's.
uint64_t DeviceOf(const struct statx& st) { return makedev(st.stx_dev_major, st.stx_dev_minor); }

} // namespace

bool CFolderLister::SetDrive(const std::string& hostRoot) {
    // With a target's own files, this only checks that the root exists; m_device and m_bNtfs are
    // left as they are, and that List path never reads them.
    if (m_pFiles) {
        SEntry root;
        return m_pFiles->Stat(hostRoot, root);
    }
    struct statx st;
    if (statx(AT_FDCWD, hostRoot.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0) return false;
    m_device = DeviceOf(st);
    struct statfs fs;
    // A failed statfs counts as "not NTFS" rather than a failure; only the root's device is
    // required.
    m_bNtfs = statfs(hostRoot.c_str(), &fs) == 0 && (fs.f_type == kFuseMagic || fs.f_type == kNtfs3Magic);
    return true;
}

bool CFolderLister::IsExeName(const std::string& name) {
    const size_t dot = name.rfind('.');
    // Exactly three characters must follow the last dot, and a leading dot does not count. So
    // "SETUP.Exe" passes, while ".exe", "a.exe.bak" and "a.exe2" fail.
    if (dot == std::string::npos || dot == 0 || name.size() - dot != 4) return false;
    return Upper(name[dot + 1]) == 'E' && Upper(name[dot + 2]) == 'X' && Upper(name[dot + 3]) == 'E';
}

void CFolderLister::ReadAttributes(const std::string& path, SEntry& entry) const {
    if (!m_bNtfs) return;
    uint32_t big = 0;
    // A missing or short attribute value leaves the entry as it was. The value arrives big-endian
    // and is byte-swapped before masking. Compressed is OR-ed so the inode flag survives;
    // temporary is simply set.
    if (getxattr(path.c_str(), "system.ntfs_attrib_be", &big, sizeof(big)) != sizeof(big)) return;
    const uint32_t attributes = __builtin_bswap32(big);
    entry.compressed = entry.compressed || (attributes & kAttrCompressed) != 0;
    entry.temporary = (attributes & kAttrTemporary) != 0;
}

bool CFolderLister::Stat(const std::string& hostPath, SEntry& entry) const {
    if (m_pFiles) return m_pFiles->Stat(hostPath, entry);
    struct statx st;
    if (statx(AT_FDCWD, hostPath.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0) return false;
    // Resets the whole entry so nothing from a previous use survives; the name is the path's last
    // component. statx is called without AT_SYMLINK_NOFOLLOW, so a link is followed to its target.
    entry = {};
    const size_t slash = hostPath.find_last_of('/');
    entry.name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    entry.isFolder = S_ISDIR(st.stx_mode);
    entry.compressed = (st.stx_attributes & st.stx_attributes_mask & STATX_ATTR_COMPRESSED) != 0;
    ReadAttributes(hostPath, entry);
    return true;
}

bool CFolderLister::List(const std::string& hostFolder, bool allAttributes, std::vector<SEntry>& entries) const {
    entries.clear();
    if (m_pFiles) {
        if (!m_pFiles->List(hostFolder, allAttributes, entries)) return false;
        // The target's listing is sorted too, so both sources give the same order.
        std::sort(entries.begin(), entries.end(), NtfsOrder);
        return true;
    }
    // Opens the folder as a descriptor so each name can be statted relative to it. closedir later
    // closes this descriptor as well; only a failed fdopendir needs close.
    const int fd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    // The full path is built only for the xattr read, which takes a path rather than the folder
    // descriptor.
    const std::string prefix = hostFolder.empty() || hostFolder.back() == '/' ? hostFolder : hostFolder + "/";
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        SEntry entry;
        entry.name = d->d_name;
        entry.isFolder = d->d_type == DT_DIR;
        const bool known = d->d_type == DT_DIR || d->d_type == DT_REG;
        if (!known && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) continue; // devices, sockets, pipes
        // Types readdir does not report, and links, must be statted to learn what they are. Other
        // regular files are kept as plain files, without attributes, unless allAttributes is set.
        const bool wanted = allAttributes || entry.isFolder || !known || IsExeName(entry.name);
        if (wanted) {
            // Links are followed to files only: a link to a folder could lead the walk in circles.
            struct statx st;
            // Only entries that readdir reports as links are followed. A link behind DT_UNKNOWN
            // stays a link under NOFOLLOW and is dropped just below.
            const int flags = AT_STATX_DONT_SYNC | (d->d_type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW);
            // An entry that vanished between readdir and statx is skipped.
            if (statx(fd, d->d_name, flags, STATX_TYPE, &st) != 0) continue;
            if (!S_ISDIR(st.stx_mode) && !S_ISREG(st.stx_mode)) continue;
            if (d->d_type == DT_LNK && S_ISDIR(st.stx_mode)) continue;
            entry.isFolder = S_ISDIR(st.stx_mode);
            // Only folders are tested against the root's device; a link to a file on another file
            // system is kept.
            if (entry.isFolder && DeviceOf(st) != m_device) continue;
            entry.compressed = (st.stx_attributes & st.stx_attributes_mask & STATX_ATTR_COMPRESSED) != 0;
            ReadAttributes(prefix + entry.name, entry);
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir gives no useful order, so the entries are sorted here.
    std::sort(entries.begin(), entries.end(), NtfsOrder);
    return true;
}
