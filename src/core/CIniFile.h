// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// Private-profile (INI) files, with the semantics the Windows clients rely on: section and key names
// ignore ASCII case, a missing file, section or key gives the default, an integer is read from the
// value's leading digits, and writing a key keeps every other line of the file. Files are CP949 on disk;
// texts here are UTF-8. Every call reads the file afresh, so a change on disk shows at the next read.
class CIniFile {
public:
    static std::string GetString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& fallback);
    // Optional sign, then leading digits ("12abc" is 12, "abc" is 0); the default when the key is absent.
    static int GetInt(const std::string& path, const std::string& section, const std::string& key,
                      int fallback);
    // Creates the file or the section when needed. Saved safely (temporary file, then rename).
    static bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                            const std::string& value);
};
