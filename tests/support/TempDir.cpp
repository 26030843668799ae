// SPDX-License-Identifier: Apache-2.0
#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/CUtility.h"

TempDir::TempDir(bool asHome) {
    std::string base = std::filesystem::temp_directory_path().string() + "/veskar-test.XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder. Without it no test can go on,
    // so failure aborts.
    if (mkdtemp(base.data()) == nullptr) {
        perror("TempDir: mkdtemp");
        abort();
    }
    m_path = base;
    if (!asHome) return;
    m_bHome = true;
    // The old program folder is kept so the destructor can restore it; overlapping home folders
    // must end in reverse order.
    m_previousHome = TheUtility().GetProgramFolder();
    TheUtility().SetProgramFolder(m_path + "/");
}

TempDir::~TempDir() {
    if (m_bHome) TheUtility().SetProgramFolder(m_previousHome);
    std::error_code ec;
    // A test may have made parts read-only to provoke failures; give them back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Files get 0755 too. Failures are ignored, and an iteration error ends the loop rather
        // than throwing.
        chmod(it->path().c_str(), 0755);
    }
    chmod(m_path.c_str(), 0755);
    // The error_code form keeps removal failures from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    std::string path = *this / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // An existing file of that name is truncated and rewritten.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    return stat(path.c_str(), &st) == 0;
}
