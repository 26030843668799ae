// SPDX-License-Identifier: Apache-2.0
// Writes the CP949 decoding tables the text codec is built with, taken from the system's iconv when the
// program is built (asking iconv 24,000 questions at every start cost more than a small scan):
//   kCp949Singles[b - 0x80]  what the byte b (0x80..0xFF) decodes to on its own;
//   kCp949Pairs[(lead - 0x81) * 190 + trail - 0x41]  what a lead byte 0x81..0xFE followed by a trail
//                            byte 0x41..0xFE decodes to.
// A byte or pair that iconv refuses, or that does not decode to exactly one character above ASCII (for a
// pair: within the BMP), gets 0. Usage: veskar_cp949_tables OUTPUT
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kLeadFirst = 0x81, kTrailFirst = 0x41, kLast = 0xFE;

// The one code point the bytes decode to, or 0.
uint32_t Convert(iconv_t cd, const char* bytes, size_t length) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
    uint32_t out[2] = {0, 0};
    char* inp = in;
    size_t inLeft = length;
    char* outp = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof(out);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return 0;
    if (inLeft != 0 || sizeof(out) - outLeft != 4) return 0;
    return out[0];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    iconv_t cd = iconv_open("UTF-32LE", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open CP949");
        return 1;
    }
    std::string text = "// Made by veskar_cp949_tables from the system's iconv when the program was built.\n";
    char number[16];
    text += "constexpr uint32_t kCp949Singles[128] = {";
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char in[1] = {static_cast<char>(b)};
        const uint32_t cp = Convert(cd, in, 1);
        std::snprintf(number, sizeof(number), "%s0x%X,", (b - 0x80) % 16 == 0 ? "\n" : " ", cp >= 0x80 ? cp : 0);
        text += number;
    }
    text += "\n};\nconstexpr uint16_t kCp949Pairs[] = {";
    int count = 0;
    for (int lead = kLeadFirst; lead <= kLast; ++lead) {
        for (int trail = kTrailFirst; trail <= kLast; ++trail) {
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const uint32_t cp = Convert(cd, in, 2);
            std::snprintf(number, sizeof(number), "%s0x%X,", count++ % 16 == 0 ? "\n" : " ",
                          cp >= 0x80 && cp < 0x10000 ? cp : 0);
            text += number;
        }
    }
    text += "\n};\n";
    iconv_close(cd);
    // Written beside and renamed into place, so that a build stopped halfway leaves no half table.
    const std::string temporary = std::string(argv[1]) + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0 ||
        std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
