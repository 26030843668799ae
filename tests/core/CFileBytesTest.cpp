// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/CFileBytes.h"
#include "support/TempDir.h"

namespace {

TEST(FileBytes, AFileStretchIsReadWholeOrNotAtAll) {
    TempDir dir;
    std::string bytes(3 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    const std::string path = dir.Write("f.bin", bytes);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct SCase {
        uint64_t offset;
        size_t length;
        bool read;
    };
    const SCase cases[] = {
        {0, bytes.size(), true},            // all of it, in memory of its own
        {12345, 100, true},                 // a little from within
        {bytes.size() - 7, 7, true},        // up to the very end
        {5, 0, true},                       // nothing
        {bytes.size() - 7, 8, false},       // one byte past the end
        {bytes.size() + 10, 1u << 20, false} // wholly past it
    };
    for (const SCase& c : cases) {
        CFileBytes stretch;
        ASSERT_TRUE(stretch.Read(fd, 0, 4)); // something held before, let go whatever comes
        EXPECT_EQ(stretch.Read(fd, c.offset, c.length), c.read) << c.offset << "+" << c.length;
        EXPECT_EQ(stretch.Bytes(), c.read ? bytes.substr(c.offset, c.length) : std::string()) << c.offset;
    }
    close(fd);
}

} // namespace
