// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <string_view>

// Text that comes from a scanned system (version resources, registry values, file names) or from a file
// made elsewhere may hold control characters. A tab or a line break would break a row of a section file
// or of an export, a NUL cuts a string short, and an escape sequence reaches the terminal as a command.
// Where such text comes in, every control character (C0 with NUL, tab, CR and LF; DEL; C1) becomes a
// space, and a CR LF pair one space as FlattenText makes it. A space is what the CP949 files can hold,
// where U+FFFD would be written as "?".
class CControlText {
public:
    static bool HoldsControl(std::string_view text);
    static std::string Replace(std::string_view text);
    // Replace, without a copy when there is nothing to replace (the usual case).
    static void Clean(std::string& text) {
        if (HoldsControl(text)) text = Replace(text);
    }
};
