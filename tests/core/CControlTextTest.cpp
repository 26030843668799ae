// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/CControlText.h"

TEST(ControlText, EveryControlCharacterBecomesOneSpace) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"Maker Co. 1.0", "Maker Co. 1.0"},
        {"한글 워드", "한글 워드"},
        {"a\r\nb\tc\nd\re", "a b c d e"},  // a CR LF pair is one space, as FlattenText makes it
        {"a\0b"s, "a b"},
        {"\x1b[31mred\x1b[0m", " [31mred [0m"},
        {"bell\a del\x7f", "bell  del "},
        {"c1 \xC2\x9B"
         "31m \xC2\x85 next",
         "c1  31m   next"},                                            // CSI and NEL of C1, in UTF-8
        {"\xC2\xA0 and \xC2\xA9 stay", "\xC2\xA0 and \xC2\xA9 stay"},  // no-break space and (c) are text
        {"stray \xED\xB2\x80 byte", "stray \xED\xB2\x80 byte"},        // a kept non-CP949 byte is text
        {"\r\r\n", "  "},
    };
    for (const auto& [text, clean] : cases) {
        EXPECT_EQ(CControlText::Replace(text), clean) << text;
        EXPECT_EQ(CControlText::HoldsControl(text), text != clean) << text;
        std::string copy = text;
        CControlText::Clean(copy);
        EXPECT_EQ(copy, clean) << text;
    }
}
