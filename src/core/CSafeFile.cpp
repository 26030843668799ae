#include "core/CSafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace {

constexpr size_t kBufferSize = 1 << 20;

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Describe(int error) { return std::error_code(error, std::system_category()).message(); }

} // namespace

CSafeFile::~CSafeFile() { Abort(); }

bool CSafeFile::Open(const std::string& path) {
    Abort();
    m_path = path;
    m_error.clear();
    m_bFailed = false;
    m_offset = 0;
    if (path.empty() || path.back() == '/') return Fail(EISDIR);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = FolderOf(path);
    std::string pattern = (folder == "/" ? "" : folder) + "/." + name + ".tmpXXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    // mkstemp makes the file readable by its owner only; a saved file gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    m_fd = fd;
    m_tempPath = pattern;
    m_buffer.reserve(kBufferSize);
    return true;
}

bool CSafeFile::Write(std::string_view bytes) {
    if (m_fd < 0 || m_bFailed) return false;
    m_offset += bytes.size();
    if (m_buffer.size() + bytes.size() > kBufferSize && !Flush()) return false;
    // A large block goes to the file as it is, without passing through the buffer.
    if (bytes.size() >= kBufferSize) return WriteDirect(bytes);
    m_buffer.append(bytes);
    return true;
}

bool CSafeFile::Flush() {
    if (!WriteDirect(m_buffer)) return false;
    m_buffer.clear();
    return true;
}

bool CSafeFile::WriteDirect(std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : EIO);
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool CSafeFile::Commit() {
    if (m_fd < 0) return Fail(EBADF);
    if (m_bFailed || !Flush()) {
        Abort();
        return false;
    }
    if (fsync(m_fd) != 0) return Fail(errno);
    int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        m_fd = -1;
        unlink(m_tempPath.c_str());
        return Fail(errno);
    }
    if (rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        int error = errno;
        unlink(m_tempPath.c_str());
        return Fail(error);
    }
    m_tempPath.clear();
    // Make the rename itself durable.
    int dir = open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_buffer.clear();
}

bool CSafeFile::Fail(int error) {
    if (m_error.empty()) m_error = Describe(error);
    m_bFailed = true;
    Abort();
    return false;
}
