// SPDX-License-Identifier: Apache-2.0
#include "core/CControlText.h"

namespace {

// The length of the control character at text[i] (1 for C0 and DEL, 2 for C1 in UTF-8), 0 for any other.
size_t ControlAt(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return 1;
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
}

}  // namespace

bool CControlText::HoldsControl(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (ControlAt(text, i) != 0) return true;
    }
    return false;
}

std::string CControlText::Replace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        size_t length = ControlAt(text, i);
        if (length == 0) {
            out += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') length = 2;
        out += ' ';
        i += length - 1;
    }
    return out;
}
