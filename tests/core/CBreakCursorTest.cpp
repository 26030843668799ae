// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "core/CBreakCursor.h"

// A break is found wherever it stands: in a text of under eight bytes, in the words of a tail under
// 64 bytes, at either end of a 64-byte block, and in a later block. Bytes of Korean text in UTF-8 or
// CP949 are never one.
TEST(HoldsBreak, FindsATabOrLineBreakAnywhere) {
    EXPECT_FALSE(HoldsBreak(""));
    EXPECT_FALSE(HoldsBreak(std::string(200, 'a')));
    EXPECT_FALSE(HoldsBreak("C:\\Program Files\\한글 프로그램\\실행.exe"));
    EXPECT_FALSE(HoldsBreak(std::string("\xc7\xd1\xb1\xdb \x8d\x0b\x0c\x1f", 8)));
    for (const char c : {'\t', '\r', '\n'}) {
        for (const size_t size : {1, 5, 8, 9, 16, 63, 64, 65, 130, 200}) {
            for (const size_t at : {size_t{0}, size_t{62}, size_t{63}, size_t{64}, size_t{127}, size_t{128}, size / 2, size - 1}) {
                if (at >= size) continue;
                std::string text(size, 'x');
                text[at] = c;
                EXPECT_TRUE(HoldsBreak(text)) << "size " << size << ", at " << at << ", char " << int(c);
            }
        }
    }
}
