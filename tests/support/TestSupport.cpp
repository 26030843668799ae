/*
 * Provides the shared test helpers. A log sink takes over the core's log while it is alive and
 * keeps every line under a mutex for later checks. A temporary folder can stand in as the program
 * folder until it is destroyed. Both restore on destruction what they replaced on construction, so
 * they must nest. Small file helpers read a whole file as bytes or test whether a path exists.
 */
#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>

#include "core/CUtility.h"

// Installs itself as the sink and saves the one it replaces for the destructor to restore.
CaptureLog::CaptureLog() : m_previous(GetLogSink()) { SetLogSink(this); }

CaptureLog::~CaptureLog() { SetLogSink(m_previous); }

void CaptureLog::Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(text);
}

std::vector<std::string> CaptureLog::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool CaptureLog::Has(const std::string& text) const { return Count(text) > 0; }

// Matches on a line's start only; an empty prefix matches any line.
bool CaptureLog::HasPrefix(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& line : m_lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

size_t CaptureLog::Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto& line : m_lines) n += line == text;
    return n;
}

void CaptureLog::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

TempDir::TempDir(bool asHome) {
    std::string base = std::filesystem::temp_directory_path().string() + "/veskar-test.XXXXXX";
    // The template's last six characters are replaced in place by mkdtemp.
    if (mkdtemp(base.data()) == nullptr) {
        perror("TempDir: mkdtemp");
        abort();
    }
    m_path = base;
    if (!asHome) return;
    m_bHome = true;
    m_previousHome = TheUtility().GetProgramFolder();
    TheUtility().SetProgramFolder(m_path + "/");
}

TempDir::~TempDir() {
    if (m_bHome) TheUtility().SetProgramFolder(m_previousHome);
    std::error_code ec;
    // A test may have made parts read-only to provoke failures; give them back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Restoring write permission on folders lets remove_all delete what is inside them.
        chmod(it->path().c_str(), 0755);
    }
    chmod(m_path.c_str(), 0755);
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    std::string path = *this / name;
    // Creates the parent folders of a name like "a/b/c.txt" before the file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable or missing file gives "", the same as an empty file.
    if (!in) return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
