// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "core/CFileLineReader.h"
#include "core/CFileMap.h"
#include "support/TempDir.h"

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
}

// Everything the view holds, looked at byte by byte, as a reader would.
std::string Copy(const CFileMap& map) {
    std::string bytes;
    for (char c : map.Bytes()) bytes += c;
    return bytes;
}

TEST(FileMap, AStretchIsMappedOnlyWhenTheFileHoldsItAll) {
    TempDir dir;
    const std::string bytes = Pattern(3 * 4096 + 123);
    const int fd = open(dir.Write("f", bytes).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct SCase {
        uint64_t offset;
        size_t length;
        bool mapped;
    };
    const SCase cases[] = {
        {0, bytes.size(), true},
        {4095, 2, true},                  // across a page boundary, from an offset within a page
        {bytes.size() - 1, 1, true},      // the last byte
        {bytes.size() - 1, 2, false},     // one byte past the end
        {bytes.size() + 4096, 1, false},  // wholly past it
        {0, 0, false},                    // nothing to map
    };
    for (const SCase& c : cases) {
        CFileMap map;
        EXPECT_EQ(map.Map(fd, c.offset, c.length), c.mapped) << c.offset << "+" << c.length;
        EXPECT_EQ(map.IsMapped(), c.mapped);
        EXPECT_EQ(Copy(map), c.mapped ? bytes.substr(c.offset, c.length) : std::string()) << c.offset;
        EXPECT_FALSE(map.Damaged());
    }
    close(fd);
}

// A file cut short under a mapping: the pages it lost read as zeros and the view says it is damaged,
// where the program would otherwise be stopped; another mapping open at the time is not touched, and a
// new mapping of what is left is whole again.
TEST(FileMap, PagesAFileLosesWhileMappedReadAsZerosAndTheViewSaysSo) {
    TempDir dir;
    const std::string bytes = Pattern(5 * 4096);
    const std::string path = dir.Write("cut", bytes);
    const int fd = open(path.c_str(), O_RDWR);
    const int otherFd = open(dir.Write("other", bytes).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_GE(otherFd, 0);
    CFileMap map, other;
    ASSERT_TRUE(map.Map(fd, 100, bytes.size() - 100));
    ASSERT_TRUE(other.Map(otherFd, 0, bytes.size()));

    const size_t kept = 4096 + 10;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kept)), 0);
    const std::string seen = Copy(map);
    EXPECT_EQ(seen.size(), bytes.size() - 100);
    EXPECT_EQ(seen.substr(0, kept - 100), bytes.substr(100, kept - 100));
    EXPECT_EQ(seen.substr(kept - 100), std::string(bytes.size() - kept, '\0'));
    EXPECT_TRUE(map.Damaged());
    EXPECT_EQ(Copy(other), bytes);
    EXPECT_FALSE(other.Damaged());

    EXPECT_FALSE(map.Map(fd, 0, bytes.size()));
    ASSERT_TRUE(map.Map(fd, 0, kept));
    EXPECT_EQ(Copy(map), bytes.substr(0, kept));
    EXPECT_FALSE(map.Damaged());
    close(fd);
    close(otherFd);
}

// The handler stands aside for a fault that is not in one of its mappings: that still ends the program
// (killed by SIGBUS, or by the handler that was there before, such as a sanitizer's).
TEST(FileMapDeathTest, AFaultOutsideItsMappingsStillEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string path = dir.Write("f", Pattern(3 * 4096));
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    CFileMap ours;
    ASSERT_TRUE(ours.Map(fd, 0, 4096));
    auto faultElsewhere = [&] {
        void* raw = mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, fd, 0);
        if (raw == MAP_FAILED || ftruncate(fd, 0) != 0) _exit(0);
        volatile char c = static_cast<const char*>(raw)[2 * 4096];
        (void)c;
        _exit(0);
    };
    EXPECT_DEATH(faultElsewhere(), "");
    close(fd);
}

// A large file cut short while a reader goes through it: the reader reports an error once the lines are
// read, whatever they were.
TEST(FileMap, AReaderOfAFileCutShortMeanwhileReportsAnError) {
    TempDir dir;
    std::string bytes;
    while (bytes.size() < 3 * CFileMap::kWorthMapping) bytes += "row\t" + std::to_string(bytes.size()) + "\r\r\n";
    const std::string path = dir.Write("big.tls", bytes);
    CFileLineReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::string_view line;
    ASSERT_TRUE(reader.NextView(line));
    EXPECT_TRUE(reader.Error().empty());
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(CFileMap::kWorthMapping)), 0);
    while (reader.NextView(line)) {
    }
    EXPECT_FALSE(reader.Error().empty());
}

} // namespace
