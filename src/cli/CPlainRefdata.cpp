// SPDX-License-Identifier: Apache-2.0
#include "cli/CPlainRefdata.h"

#include "core/CTextCodec.h"

bool CPlainRefdata::ToStored(const std::string& text, std::string& stored, std::string& error) {
    stored.clear();
    stored.reserve(text.size() + text.size() / 8);
    size_t lineNo = 0;
    // A final LF ends the loop with pos equal to the size, so no empty line is added after it.
    // Empty text gives empty output.
    for (size_t pos = 0; pos < text.size();) {
        size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        ++lineNo;
        // Only one CR before the LF is removed. "a\r\nb" becomes "a\r\nb\r\n", and the last line
        // gets its CR LF too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string bytes = Utf8ToCp949(line);
        // A character CP949 cannot hold comes back as something else after the round trip, so a
        // changed line is caught here. The line number counts from 1.
        if (Cp949ToUtf8(bytes) != line) {
            error = "line " + std::to_string(lineNo) + ": text that CP949 cannot hold (or that is not UTF-8)";
            return false;
        }
        stored += bytes;
        stored += "\r\n";
    }
    return true;
}
