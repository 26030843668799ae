// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

// Names a hand-made or damaged file, or a scanned system, can hold: the one table that the tests carry
// through every export, page and message.
struct SHostileValue {
    const char* name;
    std::string text;
};

inline const std::vector<SHostileValue>& HostileValues() {
    using namespace std::string_literals;
    static const std::vector<SHostileValue> values = {
        {"formula", "=HYPERLINK(\"http://example.invalid\",\"open\")"},
        {"plus", "+1+cmd|' /C calc'!A0"},
        {"minus", "-2+3"},
        {"at", "@SUM(1+1)"},
        {"markup", "<font size=7 color=red>BIG</font>"},
        {"nul", "before\0after"s},
        {"escape", "\x1b[2J\x1b[31mred"},
        {"breaks", "one\ttwo\r\nthree\nfour"},
        {"overlong", std::string(40000, 'L')},
    };
    return values;
}
