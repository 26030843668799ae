// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

// Which file a name stood for when it was read: device, inode, size and modification time. A program
// that keeps a file's contents for a while (the desktop program's open result) remembers this at the
// load and compares it before saving: a different identity means someone else saved the file since.
class CFileIdentity {
public:
    CFileIdentity() = default;
    // The file the name now leads to (links followed); an empty identity when there is none.
    static CFileIdentity Of(const std::string& path);
    // The file open as fd.
    static CFileIdentity OfOpen(int fd);

    bool Exists() const { return m_bExists; }
    // The same file, unchanged: every field equal (two missing files are alike too).
    bool operator==(const CFileIdentity& other) const = default;

private:
    static CFileIdentity FromStat(const struct stat& st);

    bool m_bExists = false;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    int64_t m_size = 0;
    int64_t m_mtimeSec = 0;
    int64_t m_mtimeNsec = 0;
};
