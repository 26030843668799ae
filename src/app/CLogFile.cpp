// SPDX-License-Identifier: Apache-2.0
#include "app/CLogFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "app/CWorkFolders.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"

namespace {

// Names become part of the file name: no separators.
std::string SafeName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '_';
    }
    return name.empty() ? std::string("UNKNOWN") : name;
}

std::string TimeOfDay() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof(text), "%H:%M:%S", &local);
    return text;
}

} // namespace

CLogFile::~CLogFile() { Close(); }

std::string CLogFile::ComputerName() {
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) return SafeName("");
    return SafeName(name);
}

std::string CLogFile::UserName() {
    char name[256] = {};
    if (getlogin_r(name, sizeof(name)) == 0 && name[0] != '\0') return SafeName(name);
    if (struct passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) {
        return SafeName(pw->pw_name);
    }
    const char* user = getenv("USER");
    return SafeName(user != nullptr ? user : "");
}

bool CLogFile::OpenLog() {
    Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error.clear();
    std::string folder = CWorkFolders::Logs();
    if (!CWorkFolders::Make(folder)) {
        m_error = "cannot make the folder " + folder;
        return false;
    }
    m_path = folder + "/" + ComputerName() + "_" + UserName() + "_" + CUtility::GetTimeStamp(false) + ".log";
    // Appending with one write per line keeps lines whole even when two runs share the file. The name is
    // fixed and known, so a link put in its place is refused rather than followed to another file.
    int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        m_error = std::error_code(errno, std::system_category()).message();
        return false;
    }
    m_fd = fd;
    m_bOpen = true;
    return true;
}

void CLogFile::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_bOpen = false;
}

bool CLogFile::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bOpen;
}

void CLogFile::Write(const std::string& text) {
    std::string line = TimeOfDay() + " - " + text + "\r\n";
    // The Windows clients write through a text-mode stream, which turns every LF into CR LF.
    std::string onDisk;
    onDisk.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\n') onDisk += '\r';
        onDisk += c;
    }
    onDisk = Utf8ToCp949(onDisk);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bOpen) return;
    const char* p = onDisk.data();
    size_t left = onDisk.size();
    while (left > 0) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void CLogFile::WriteStartLines() {
    Write("<<<<<  START " + CUtility::LoadText(CUtility::kIdsAppTitle) + "  >>>>>");
    Write("TYPE : " + CUtility::LoadText(CUtility::kIdsHeaderVersion));
}

void CLogFile::WriteEndLines() {
    Write("<<<<<  END " + CUtility::LoadText(CUtility::kIdsAppTitle) + " >>>>>");
    Write("===============================\r\n");
}

CLogFile& TheLogFile() {
    static CLogFile log;
    return log;
}
