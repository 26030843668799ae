// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/CFileLineReader.h"
#include "support/TempDir.h"

namespace {

// Lines of varied length up to about size bytes, with or without a line break after the last one.
std::string MakeBytes(size_t size, bool finalBreak, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        std::string line(random() % 300, static_cast<char>('a' + random() % 26));
        if (random() % 5 == 0) line += "\r\r";
        bytes += line + "\n";
    }
    bytes.resize(size);
    if (!bytes.empty()) bytes.back() = finalBreak ? '\n' : 'z';
    return bytes;
}

// Every line with the offset it starts at, read from the top.
std::vector<std::pair<uint64_t, std::string>> ReadAll(CFileLineReader& reader) {
    std::vector<std::pair<uint64_t, std::string>> lines;
    uint64_t at = reader.Offset();
    std::string line;
    while (reader.Next(line)) {
        lines.emplace_back(at, line);
        at = reader.Offset();
    }
    return lines;
}

}  // namespace

// The reader sizes its buffer to a small file and seeks inside what it already read once it met the
// end; a seek anywhere, in any order, must give the same lines as reading from the top, for files
// below, at and above the sizes where the buffer changes, and for one mapped and gone through in several
// windows, whose pages behind are given back.
TEST(FileLineReader, SeekingBackGivesTheLinesAsReadFromTheTop) {
    TempDir home{true};
    unsigned round = 0;
    for (size_t size : {0, 1, 4095, 4096, 4097, 70000, (1 << 20) - 1, 1 << 20, (1 << 20) + 1, 3 << 20, 9 << 20}) {
        for (bool finalBreak : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (finalBreak ? " with" : " without") + " a final break");
            ++round;
            const std::string path = home.Write("f" + std::to_string(round), MakeBytes(size, finalBreak, round));
            CFileLineReader reader;
            ASSERT_TRUE(reader.Open(path));
            const auto lines = ReadAll(reader);
            EXPECT_EQ(reader.Offset(), size);
            std::string joined;
            for (const auto& [at, line] : lines) joined += line + "\n";
            if (!finalBreak && !joined.empty()) joined.pop_back();
            EXPECT_EQ(joined, MakeBytes(size, finalBreak, round));

            std::vector<size_t> order(lines.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(size)));
            order.resize(std::min<size_t>(order.size(), 200));
            std::string line;
            for (size_t i : order) {
                ASSERT_TRUE(reader.Seek(lines[i].first));
                ASSERT_TRUE(reader.Next(line));
                ASSERT_EQ(line, lines[i].second) << "line " << i;
                if (i + 1 < lines.size()) {
                    ASSERT_TRUE(reader.Next(line));
                    ASSERT_EQ(line, lines[i + 1].second) << "line " << i + 1;
                }
            }
            ASSERT_TRUE(reader.Seek(0));
            EXPECT_EQ(ReadAll(reader), lines);
            ASSERT_TRUE(reader.Seek(size));
            EXPECT_FALSE(reader.Next(line));
        }
    }
}

// A line beyond the cap is damage: it is skipped up to its line break with only its head kept, and the
// lines around it, and the offsets, stay as they were. A line just at the cap is still read whole.
TEST(FileLineReader, ALineBeyondTheCapIsSkippedAndFlagged) {
    TempDir home{true};
    const size_t cap = CFileLineReader::kMaxLineBytes;
    const std::string atCap(cap, 'c');
    const std::string tooLong = std::string(cap + 5, 'x') + "\r";
    const std::string lastTooLong(cap + 1, 'y');
    const std::string bytes = "a\n" + tooLong + "\n" + atCap + "\nb\n" + lastTooLong;
    const std::string path = home.Write("long", bytes);
    CFileLineReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::string_view view;
    struct SExpect {
        std::string line;
        bool tooLong;
        uint64_t offset;
    };
    const SExpect expected[] = {
        {"a", false, 2},
        {std::string(CFileLineReader::kTooLongHeadBytes, 'x'), true, 2 + tooLong.size() + 1},
        {atCap, false, 2 + tooLong.size() + 1 + cap + 1},
        {"b", false, 2 + tooLong.size() + 1 + cap + 1 + 2},
        {std::string(CFileLineReader::kTooLongHeadBytes, 'y'), true, bytes.size()},
    };
    for (const SExpect& e : expected) {
        ASSERT_TRUE(reader.NextView(view));
        EXPECT_EQ(view.size(), e.line.size());
        EXPECT_TRUE(view == e.line);
        EXPECT_EQ(reader.LineTooLong(), e.tooLong);
        EXPECT_EQ(reader.Offset(), e.offset);
    }
    EXPECT_FALSE(reader.NextView(view));
    EXPECT_TRUE(reader.Error().empty());
    // Seeking back to the long line reads it the same way again.
    ASSERT_TRUE(reader.Seek(2));
    ASSERT_TRUE(reader.NextView(view));
    EXPECT_TRUE(reader.LineTooLong());
    ASSERT_TRUE(reader.NextView(view));
    EXPECT_EQ(view.size(), cap);
}
