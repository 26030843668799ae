// SPDX-License-Identifier: Apache-2.0
#include "core/CFileIdentity.h"

CFileIdentity CFileIdentity::FromStat(const struct stat& st) {
    CFileIdentity id;
    id.m_bExists = true;
    id.m_device = st.st_dev;
    id.m_inode = st.st_ino;
    id.m_size = st.st_size;
    // The nanoseconds are kept as well, so two saves within one second still give different
    // identities.
    id.m_mtimeSec = st.st_mtim.tv_sec;
    id.m_mtimeNsec = st.st_mtim.tv_nsec;
    return id;
}

CFileIdentity CFileIdentity::Of(const std::string& path) {
    struct stat st;
    // Any failed stat, not only a missing file, gives the empty identity, which equals every other
    // empty identity.
    return stat(path.c_str(), &st) == 0 ? FromStat(st) : CFileIdentity();
}

CFileIdentity CFileIdentity::OfOpen(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? FromStat(st) : CFileIdentity();
}
