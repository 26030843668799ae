// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <set>

#include "core/CTextCodec.h"

TEST(TextCodec, KoreanAndAsciiConvertBothWays) {
    const std::string utf8 = "한글과컴퓨터 Hwp 2005 (정품)";
    const std::string cp949 = Utf8ToCp949(utf8);
    EXPECT_EQ(cp949.substr(0, 4), std::string("\xC7\xD1\xB1\xDB", 4)); // 한글
    EXPECT_EQ(cp949.size(), 6 * 2 + 10 + 2 * 2 + 2);
    EXPECT_EQ(Cp949ToUtf8(cp949), utf8);
    // A syllable only the extended code page (outside EUC-KR) holds.
    EXPECT_EQ(Cp949ToUtf8(Utf8ToCp949("똠")), "똠");
    EXPECT_EQ(Utf8ToCp949("똠").size(), 2u);
}

TEST(TextCodec, CharactersCp949CannotHoldBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp949("a😀b"), "a?b");
    EXPECT_EQ(Utf8ToCp949("\xE0\xB8\x81"), "?"); // Thai
}

TEST(TextCodec, UndecodableBytesSurviveARoundTrip) {
    // A lone lead byte, a lead byte before a byte that cannot follow it, and a byte at the very end.
    const std::string cases[] = {std::string("\x81", 1), std::string("a\xC7\x0A", 3), std::string("\xFF\xFF"),
                                 std::string("\x80"), std::string("\xC7\xD1\xB1")};
    for (const std::string& bytes : cases) {
        std::string text = Cp949ToUtf8(bytes);
        EXPECT_EQ(Utf8ToCp949(text), bytes);
    }
    EXPECT_EQ(Cp949ToUtf8(std::string("\x81", 1)), "\xED\xB2\x81"); // U+DC81
}

TEST(TextCodec, AnyByteStringComesBackIdentical) {
    std::mt19937 random(949);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes) c = static_cast<char>(random() % 256);
        ASSERT_EQ(Utf8ToCp949(Cp949ToUtf8(bytes)), bytes) << "round " << round;
        // Appended after what a buffer holds already, which stays as it was.
        std::string gathered = "<b>한글</b>";
        AppendUtf8ToCp949(gathered, Cp949ToUtf8(bytes));
        ASSERT_EQ(gathered, "<b>한글</b>" + bytes) << "round " << round;
    }
}

TEST(TextCodec, InvalidUtf8IsKeptAsBytes) {
    const std::string notUtf8("\xC0\xAF", 2);
    EXPECT_EQ(Utf8ToCp949(notUtf8), notUtf8);
}

TEST(TextCodec, AsciiLowerLeavesMultibyteAlone) {
    EXPECT_EQ(AsciiLower("Hwp.EXE 한글 ÄB"), "hwp.exe 한글 Äb");
    EXPECT_TRUE(IsAsciiText("plain\ttext"));
    EXPECT_FALSE(IsAsciiText("한"));
}

// Runs of ASCII around multibyte characters and undecodable bytes: at the start, the end, between
// characters, and right after a lead byte that has no valid trail.
TEST(TextCodec, AsciiRunsAroundKoreanAndInvalidBytesDecodeExactly) {
    const std::string han("\xC7\xD1", 2);  // 한
    const struct {
        std::string cp949, utf8;
    } cases[] = {
        {"abc" + han, "abc한"},
        {han + "abc", "한abc"},
        {"ab" + han + "cd" + han + "ef", "ab한cd한ef"},
        {std::string("\xC7" "abcdefghij", 11), "\xED\xB3\x87" "abcdefghij"},
        {"abcdefghij\x81", "abcdefghij\xED\xB2\x81"},
        {std::string("x\0y", 3) + han + std::string("\0", 1), std::string("x\0y", 3) + "한" + std::string("\0", 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp949ToUtf8(c.cp949), c.utf8);
        EXPECT_EQ(Utf8ToCp949(c.utf8), c.cp949);
    }
}

// The word-at-a-time checks against a byte-by-byte rule, with the odd byte at every place of texts up
// to five words long (two 16-byte blocks and a rest): CR, bytes just below and above it, high bytes, and
// bytes next to 0x80.
TEST(TextCodec, AsciiChecksAgreeWithTheByteRuleAtEveryPosition) {
    const unsigned char odd[] = {'\r', '\x0C', '\x0E', '\n', 0x00, 0x7F, 0x80, 0x8D, 0xFF};
    for (size_t size = 0; size <= 40; ++size) {
        for (size_t at = 0; at <= size; ++at) {  // at == size: no odd byte
            for (unsigned char b : odd) {
                std::string text(size, 'a');
                if (at < size) text[at] = static_cast<char>(b);
                bool ascii = true, noCr = true;
                for (char c : text) {
                    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
                    noCr = noCr && c != '\r';
                }
                ASSERT_EQ(IsAsciiText(text), ascii) << size << " " << at << " " << int{b};
                ASSERT_EQ(IsAsciiWithoutCr(text), ascii && noCr) << size << " " << at << " " << int{b};
            }
        }
    }
}

// Tells a user's UTF-8 text from CP949 bytes: Hangul in CP949 is never well-formed UTF-8.
TEST(TextCodec, ValidUtf8) {
    const std::pair<std::string, bool> cases[] = {
        {"plain ASCII = 3", true},
        {"한글 2005\t1", true},
        {"\xF0\x9F\x98\x80", true},            // four bytes
        {Utf8ToCp949("한글 = 1"), false},       // the same text from a Windows editor
        {"\xC0\xAF", false},                    // overlong "/"
        {"\xED\xA0\x80", false},                // a surrogate
        {"\xF4\x90\x80\x80", false},            // past U+10FFFF
        {"\xE3\x81", false},                    // cut short
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(text);
}

// Every two-byte sequence decodes to the character iconv gives for it (unless an earlier sequence, in
// byte order, already stands for that character) and encodes back to the same two bytes.
TEST(TextCodec, EveryTwoByteSequenceDecodesAsIconvDoes) {
    iconv_t cd = iconv_open("UTF-32LE", "CP949");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // The one code point iconv makes of the bytes, or 0.
    auto convert = [cd](std::string bytes) -> uint32_t {
        uint32_t out[2] = {0, 0};
        char* in = bytes.data();
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = bytes.size(), outLeft = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool one = iconv(cd, &in, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
                         outLeft == sizeof(out) - 4;
        return one && out[0] >= 0x80 && out[0] < 0x10000 ? out[0] : 0;
    };
    auto utf8 = [](uint32_t cp) {
        std::string text;
        AppendUtf8(text, cp);
        return text;
    };
    std::set<uint32_t> taken; // characters of single bytes and of earlier sequences
    for (int b = 0x80; b <= 0xFF; ++b) {
        const uint32_t cp = convert(std::string(1, static_cast<char>(b)));
        if (cp != 0 && Cp949ToUtf8(std::string(1, static_cast<char>(b))) == utf8(cp)) taken.insert(cp);
    }
    int decoded = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_EQ(Utf8ToCp949(Cp949ToUtf8(pair)), pair) << lead << " " << trail;
            const uint32_t cp = convert(pair);
            if (cp == 0 || !taken.insert(cp).second) continue;
            ASSERT_EQ(Cp949ToUtf8(pair), utf8(cp)) << lead << " " << trail;
            ++decoded;
        }
    }
    iconv_close(cd);
    EXPECT_GT(decoded, 17000); // the Hangul syllables and hanja alone
}

// The built-in tables are the system's iconv's: every byte and every two-byte sequence that iconv
// decodes to one character above ASCII decodes to it here and encodes back to the same bytes, the first
// sequence of a character in byte order (a later one stays its bytes, so that encoding gives them back).
TEST(TextCodec, DecodesEverySequenceAsTheSystemsIconvDoes) {
    iconv_t cd = iconv_open("UTF-8", "CP949");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // iconv's UTF-8 for the bytes when it is one character above ASCII (within the BMP), else "".
    auto oneCharacter = [&](const std::string& bytes) -> std::string {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string in = bytes;
        char out[16];
        char* inp = in.data();
        char* outp = out;
        size_t inLeft = in.size(), outLeft = sizeof(out);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return "";
        const std::string utf8(out, static_cast<size_t>(outp - out));
        const auto lead = utf8.empty() ? 0 : static_cast<unsigned char>(utf8[0]);
        const bool one = (utf8.size() == 2 && lead >= 0xC2 && lead <= 0xDF) || (utf8.size() == 3 && lead >= 0xE0 && lead <= 0xEF);
        return one ? utf8 : "";
    };
    std::set<std::string> taken;
    int checked = 0;
    auto check = [&](const std::string& bytes) {
        const std::string utf8 = oneCharacter(bytes);
        if (utf8.empty() || !taken.insert(utf8).second) return;
        ++checked;
        ASSERT_EQ(Cp949ToUtf8(bytes), utf8) << std::hex << int{static_cast<unsigned char>(bytes[0])};
        ASSERT_EQ(Utf8ToCp949(utf8), bytes) << utf8;
    };
    for (int b = 0x80; b <= 0xFF; ++b) check(std::string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x41; trail <= 0xFE; ++trail) check({static_cast<char>(lead), static_cast<char>(trail)});
    }
    iconv_close(cd);
    EXPECT_GT(checked, 17000); // KS X 1001 and the extended Hangul syllables
}
