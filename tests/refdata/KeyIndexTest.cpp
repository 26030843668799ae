// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "refdata/CKeyIndex.h"

namespace {

TEST(KeyIndexTest, LastOrFirstWinsAsAskedAndCaseOfAsciiLettersIsIgnored) {
    CKeyIndex index;
    EXPECT_EQ(index.Find("anything"), -1);
    index.Assign("Writer.EXE", 1);
    index.Assign("writer.exe", 2);
    index.AssignIfAbsent("WRITER.exe", 3);
    index.AssignIfAbsent("draw.exe", 4);
    index.AssignIfAbsent("Draw.exe", 5);
    EXPECT_EQ(index.Size(), 2u);
    EXPECT_EQ(index.Find("WRITER.EXE"), 2);
    EXPECT_EQ(index.Find("DRAW.EXE"), 4);
    EXPECT_EQ(index.Find("writer.ex"), -1);
    EXPECT_EQ(index.Find("writer.exe "), -1);
    index.Clear();
    EXPECT_EQ(index.Find("writer.exe"), -1);
    EXPECT_EQ(index.Size(), 0u);
}

// The lookup folds eight bytes at a time (sixteen a step when hashing), reads a key's last word so that
// it ends with the key, and a key under eight bytes in overlapping pieces; at every length around those
// boundaries, every ASCII byte and bytes of multibyte characters must fold exactly like a byte-by-byte
// ASCII lower-casing, wherever they stand.
TEST(KeyIndexTest, FoldsOnlyAsciiCapitalsAtEveryLengthAndPosition) {
    std::vector<std::pair<size_t, size_t>> places;  // length, position
    for (size_t len = 1; len <= 17; ++len) {
        for (size_t pos = 0; pos < len; ++pos) places.emplace_back(len, pos);
    }
    for (size_t len : {24u, 31u, 32u, 33u, 60u}) {
        for (size_t pos : {size_t{0}, len - 1, len / 2, len - 8}) places.emplace_back(len, pos);
    }
    for (int c = 1; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const bool capital = ch >= 'A' && ch <= 'Z';
        const char lower = capital ? static_cast<char>(ch + 32) : ch;
        for (const auto& [len, pos] : places) {
            std::string key(len, 'k');
            key[pos] = ch;
            std::string folded = key;
            folded[pos] = lower;
            CKeyIndex index;
            index.Assign(key, 7);
            ASSERT_EQ(index.Find(folded), 7) << c << " len " << len << " pos " << pos;
            // A byte that folds to a capital's lower case only matches when it was that capital.
            std::string other = key;
            other[pos] = static_cast<char>(c ^ 0x20);
            const bool sameLetter = capital || (ch >= 'a' && ch <= 'z');
            ASSERT_EQ(index.Find(other) == 7, sameLetter) << c << " len " << len << " pos " << pos;
        }
    }
    CKeyIndex utf8;
    utf8.Assign("\xC3\x89t\xC3\xA9", 1);  // "Été": not ASCII, so never folded
    EXPECT_EQ(utf8.Find("\xC3\x89T\xC3\xA9"), 1);
    EXPECT_EQ(utf8.Find("\xC3\xA9t\xC3\xA9"), -1);
}

// The hash sets bit 5 of every byte, which lower-cases ASCII capitals but also makes these pairs hash
// alike; both keys of a pair must be found, each with its own row.
TEST(KeyIndexTest, KeysDifferingOnlyInBit5OfOtherBytesAreDistinct) {
    const std::pair<char, char> pairs[] = {{'[', '{'}, {'@', '`'}, {'\t', ')'}, {'\x90', '\xB0'}, {'\xC1', '\xE1'}};
    for (const auto& [a, b] : pairs) {
        for (size_t len : {1u, 3u, 5u, 7u, 8u, 9u, 16u, 17u, 33u}) {
            for (size_t pos : {size_t{0}, len / 2, len - 1}) {
                std::string first(len, 'k'), second(len, 'K');
                first[pos] = a;
                second[pos] = b;
                CKeyIndex index;
                index.Assign(first, 1);
                index.Assign(second, 2);
                ASSERT_EQ(index.Size(), 2u) << int(a) << " len " << len << " pos " << pos;
                ASSERT_EQ(index.Find(first), 1) << int(a) << " len " << len << " pos " << pos;
                ASSERT_EQ(index.Find(second), 2) << int(a) << " len " << len << " pos " << pos;
            }
        }
    }
}

TEST(KeyIndexTest, ManyKeysSurviveGrowthAndEmptyKeyIsAKey) {
    CKeyIndex index;
    for (int i = 0; i < 50000; ++i) index.Assign("Vendor " + std::to_string(i) + "\tProduct\t1\tP.EXE", i);
    index.Assign("", 99);
    EXPECT_EQ(index.Size(), 50001u);
    for (int i = 0; i < 50000; i += 7) {
        ASSERT_EQ(index.Find("vendor " + std::to_string(i) + "\tproduct\t1\tp.exe"), i);
    }
    EXPECT_EQ(index.Find("vendor 50000\tproduct\t1\tp.exe"), -1);
    // A slot keeps only a few bits of its key's hash: among so many keys, many a question of the same
    // length meets a slot whose bits match, and only the text may answer it.
    for (int i = 0; i < 50000; i += 3) {
        ASSERT_EQ(index.Find("vendor " + std::to_string(i) + "\tproduct\t1\tp.exf"), -1) << i;
        ASSERT_EQ(index.Find("vendor " + std::to_string(i) + "\tproduct\t2\tp.exe"), -1) << i;
    }
    EXPECT_EQ(index.Find(""), 99);
    index.Reserve(200000);
    EXPECT_EQ(index.Find("VENDOR 49999\tPRODUCT\t1\tP.EXE"), 49999);
}

}  // namespace
