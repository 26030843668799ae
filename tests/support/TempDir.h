// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// A fresh temporary folder, removed with everything in it on destruction. With asHome, it also
// becomes the program folder (TheUtility().SetProgramFolder) until destruction, so settings,
// reference files and CheckOut/ go there.
class TempDir {
public:
    explicit TempDir(bool asHome = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing "/".
    const std::string& Path() const { return m_path; }
    // Path() + "/" + name.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Writes bytes to a file under the folder (creating parent folders) and answers its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
    std::string m_previousHome;
    bool m_bHome = false;
};

// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
