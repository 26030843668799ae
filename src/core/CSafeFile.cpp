// SPDX-License-Identifier: Apache-2.0
#include "core/CSafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// Writes past the cache must cover whole blocks of the disk, from memory aligned as much; no disk has
// larger ones than this (and a write one refuses goes through the cache instead).
constexpr size_t kDiskBlock = 4096;

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Describe(int error) { return std::error_code(error, std::system_category()).message(); }

constexpr const char* kTempInfix = ".tmp";
constexpr size_t kTempRandom = 6; // the XXXXXX of mkstemp

// ".NAME.tmpXXXXXX" for the given target name, or for any name when name is empty.
bool IsTempName(const std::string& entry, const std::string& name) {
    const std::string infix = kTempInfix;
    const size_t tail = infix.size() + kTempRandom;
    if (entry.size() <= 1 + tail || entry[0] != '.') return false;
    if (entry.compare(entry.size() - tail, infix.size(), infix) != 0) return false;
    return name.empty() || entry.compare(1, entry.size() - 1 - tail, name) == 0;
}

} // namespace

int CSafeFile::RemoveStale(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!IsTempName(entry->d_name, name)) continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + entry->d_name;
        // Never follow a link or wait on a pipe that only looks like one of ours.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat now;
            // Still the file that was locked (not one made under the same name since).
            if (lstat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev &&
                unlink(path.c_str()) == 0) {
                ++removed;
            }
        }
        close(fd);
    }
    closedir(dir);
    return removed;
}

int CSafeFile::CreateLocked(std::string& pattern) {
    const std::string templ = pattern;
    for (int attempt = 0; attempt < 8; ++attempt) {
        pattern = templ;
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat mine, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &mine) == 0 && stat(pattern.c_str(), &named) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
            return fd;
        }
        // Between creating and locking, another save took it for an interrupted one's.
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

CSafeFile::~CSafeFile() { Abort(); }

bool CSafeFile::FollowLinks(const std::string& path, std::string& target) {
    target = path;
    // As many links as the system itself follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        // The rule the system applies when it follows a link itself (protected_symlinks): in a folder
        // anyone may write to, such as /tmp, a link of another user is not followed, so nobody can plant
        // one there that turns a save into a write to a file of their choosing.
        struct stat folder;
        if (stat(FolderOf(target).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
            (folder.st_mode & S_IWOTH) && st.st_uid != geteuid() && st.st_uid != folder.st_uid) {
            errno = EACCES;
            return false;
        }
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return true; // gone meanwhile: the name itself is saved
        link.resize(static_cast<size_t>(n));
        if (link.empty()) return true;
        if (link[0] == '/') {
            target = link;
        } else {
            const std::string folder = FolderOf(target);
            target = (folder == "/" ? "" : folder) + "/" + link;
        }
    }
    errno = ELOOP;
    return false;
}

void CSafeFile::TakeOverMode(int fd) const {
    struct stat st;
    if (stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Owner and group only where allowed (the owner, or root); the group alone when it is one of ours.
        if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // The new file stays ours, as any file we make.
        }
        // The permission bits, not set-user-ID and the like: those belong to a program, not to saved data,
        // and would be wrong under another owner.
        fchmod(fd, st.st_mode & 0777);
        return;
    }
    // mkstemp makes the file readable by its owner only; a new file gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

bool CSafeFile::Open(const std::string& path) {
    Abort();
    m_path = path;
    m_error.clear();
    m_errorCode = 0;
    m_bFailed = false;
    m_offset = 0;
    if (path.empty() || path.back() == '/') return Fail(EISDIR);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (!FollowLinks(path, m_target)) return Fail(errno);
    // The temporary file beside the file it replaces, so that the rename stays on its file system.
    size_t slash = m_target.rfind('/');
    std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    std::string folder = FolderOf(m_target);
    RemoveStale(folder, name);
    std::string pattern = (folder == "/" ? "" : folder) + "/." + name + kTempInfix + "XXXXXX";
    int fd = CreateLocked(pattern);
    if (fd < 0) return Fail(errno);
    TakeOverMode(fd);
    m_fd = fd;
    m_bBypass = false;
    m_tempPath = pattern;
    if (!m_buffer) m_buffer = NewFileBuffer(kBufferSize);
    m_buffered = 0;
    return true;
}

void CSafeFile::BypassCache() {
    const bool aligned = reinterpret_cast<uintptr_t>(m_buffer.get()) % kDiskBlock == 0;
    if (m_fd >= 0 && !m_bFailed && m_offset == 0 && aligned) m_bBypass = SetBypass(true);
}

bool CSafeFile::SetBypass(bool on) {
    const int flags = fcntl(m_fd, F_GETFL);
    return flags >= 0 && fcntl(m_fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

bool CSafeFile::WriteMore(std::string_view bytes) {
    if (m_fd < 0 || m_bFailed) return false;
    m_offset += bytes.size();
    if (m_bBypass) {
        // Everything through the (aligned) buffer, which goes to the file whenever it is full.
        while (!bytes.empty()) {
            const size_t n = std::min(bytes.size(), kBufferSize - m_buffered);
            std::memcpy(m_buffer.get() + m_buffered, bytes.data(), n);
            m_buffered += n;
            bytes.remove_prefix(n);
            if (m_buffered == kBufferSize && !Flush()) return false;
        }
        return true;
    }
    // A large block goes to the file as it is, after what the buffer holds, without passing through it.
    if (bytes.size() >= kDirectWrite) return Flush() && WriteDirect(bytes);
    if (m_buffered + bytes.size() > kBufferSize && !Flush()) return false;
    std::memcpy(m_buffer.get() + m_buffered, bytes.data(), bytes.size());
    m_buffered += bytes.size();
    return true;
}

bool CSafeFile::CopyFrom(int fd, uint64_t offset, uint64_t length) {
    if (m_fd < 0 || m_bFailed) return false;
    if (!EndBypass() || !Flush()) return false;
    m_offset += length;
    auto from = static_cast<off_t>(offset);
    bool kernelCopy = true;
    while (length > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, uint64_t{1} << 30));
        ssize_t n = -1;
        if (kernelCopy) {
            n = copy_file_range(fd, &from, m_fd, nullptr, chunk, 0);
            // Some file systems (and older kernels) cannot copy between these two files: read and write.
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            n = pread(fd, m_buffer.get(), std::min(chunk, kBufferSize), from);
            if (n > 0) {
                from += n;
                if (!WriteDirect(std::string_view(m_buffer.get(), static_cast<size_t>(n)))) return false;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : EIO);
        length -= static_cast<uint64_t>(n);
    }
    return true;
}

bool CSafeFile::Flush() {
    if (!WriteDirect(std::string_view(m_buffer.get(), m_buffered))) return false;
    m_buffered = 0;
    return true;
}

bool CSafeFile::WriteDirect(std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A file system that opened the file for writes past the cache may still refuse one (or a
        // short write left the offset between blocks): the rest goes through the cache.
        if (n < 0 && errno == EINVAL && m_bBypass && SetBypass(false)) {
            m_bBypass = false;
            continue;
        }
        if (n <= 0) return Fail(n < 0 ? errno : EIO);
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool CSafeFile::EndBypass() {
    if (!m_bBypass) return true;
    const size_t whole = m_buffered & ~(kDiskBlock - 1);
    if (!WriteDirect(std::string_view(m_buffer.get(), whole))) return false;
    std::memmove(m_buffer.get(), m_buffer.get() + whole, m_buffered - whole);
    m_buffered -= whole;
    if (m_bBypass && !SetBypass(false)) return Fail(errno);
    m_bBypass = false;
    return true;
}

bool CSafeFile::Sync() {
    if (m_fd < 0) return Fail(EBADF);
    if (m_bFailed || !EndBypass() || !Flush()) {
        Abort();
        return false;
    }
    if (fsync(m_fd) != 0) return Fail(errno);
    return true;
}

bool CSafeFile::Place() {
    if (!m_bNoReplace) return rename(m_tempPath.c_str(), m_target.c_str()) == 0;
    // A link of the name is a file there, even one that points nowhere yet.
    if (m_target != m_path) {
        errno = EEXIST;
        return false;
    }
    if (renameat2(AT_FDCWD, m_tempPath.c_str(), AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // A file system that cannot rename without replacing: a second name, which link never puts over an
    // existing file, then the temporary name dropped.
    if (link(m_tempPath.c_str(), m_path.c_str()) != 0) return false;
    unlink(m_tempPath.c_str());
    return true;
}

bool CSafeFile::Commit() {
    if (!Sync()) return false;
    // Renamed while still open and locked, so that no other save takes it for an interrupted one's.
    if (!Place()) return Fail(errno);
    // The bytes are on the disk already: a late close error changes nothing about the saved file.
    close(m_fd);
    m_fd = -1;
    m_tempPath.clear();
    // Make the rename itself durable.
    int dir = open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void CSafeFile::Abort() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    m_bBypass = false;
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_buffered = 0;
}

bool CSafeFile::Fail(int error) {
    if (m_error.empty()) {
        m_error = Describe(error);
        m_errorCode = error;
    }
    m_bFailed = true;
    Abort();
    return false;
}
