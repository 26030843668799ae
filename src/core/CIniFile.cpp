// SPDX-License-Identifier: Apache-2.0
#include "core/CIniFile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/CSafeFile.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"

namespace {

// Spaces, tabs and line breaks only.
std::string Trim(const std::string& text) { return CUtility::Trim(text, " \t\r\n"); }

// A missing or unreadable file gives no lines. Lines split at LF, and trailing CRs are dropped, so
// CRLF and LF files read alike. A final LF adds no empty line. Each line is converted from CP949
// to UTF-8.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    if (!in) return lines;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t lf = bytes.find('\n', pos);
        if (lf == std::string::npos) lf = bytes.size();
        std::string line = bytes.substr(pos, lf - pos);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(Cp949ToUtf8(line));
        pos = lf + 1;
    }
    return lines;
}

// "[name]" gives name; anything else gives nothing.
std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line);
    // Text after ']' is ignored, so "[Main] x" gives "Main" and "[]" gives an empty name.
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// "key=value" gives key and value; a comment or a line without "=" gives nothing.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    // ';' starts a comment only as the first character of the trimmed line.
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // One pair of matching quotes is stripped: "\"a b\"" gives a b, while mismatched quotes are
    // kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}

bool SameName(const std::string& a, const std::string& b) { return AsciiLower(a) == AsciiLower(b); }

// The first match wins. A section whose header appears twice is searched in both parts, because
// each header resets inSection.
std::optional<std::string> Find(const std::string& path, const std::string& section, const std::string& key) {
    bool inSection = false;
    for (const std::string& line : ReadLines(path)) {
        if (auto name = SectionName(line)) {
            inSection = SameName(*name, section);
            continue;
        }
        std::string k, v;
        if (inSection && KeyValue(line, k, v) && SameName(k, key)) return v;
    }
    return std::nullopt;
}

} // namespace

std::string CIniFile::GetString(const std::string& path, const std::string& section, const std::string& key,
                                const std::string& fallback) {
    return Find(path, section, key).value_or(fallback);
}

int CIniFile::GetInt(const std::string& path, const std::string& section, const std::string& key,
                     int fallback) {
    std::optional<std::string> value = Find(path, section, key);
    if (!value) return fallback;
    size_t i = 0;
    bool negative = false;
    // A leading '+' or '-' is consumed; only '-' makes the result negative.
    if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+')) negative = (*value)[i++] == '-';
    long long n = 0;
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
        n = n * 10 + ((*value)[i] - '0');
        // n is clamped at 2147483647 at each digit so it cannot overflow: "99999999999" gives
        // 2147483647 and "-99999999999" gives -2147483647.
        if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    }
    return static_cast<int>(negative ? -n : n);
}

bool CIniFile::WriteString(const std::string& path, const std::string& section, const std::string& key,
                           const std::string& value) {
    std::vector<std::string> lines = ReadLines(path);
    // Index of the line to replace, or of the line after which a new key goes.
    std::optional<size_t> sectionEnd;
    bool inSection = false;
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (auto name = SectionName(lines[i])) {
            inSection = SameName(*name, section);
            // sectionEnd starts at the header, so a key added to an empty section goes right after
            // it.
            if (inSection) sectionEnd = i;
            continue;
        }
        std::string k, v;
        if (!inSection) continue;
        if (KeyValue(lines[i], k, v) && SameName(k, key)) {
            // The line is rewritten as key=value with the key as spelled in the file; its spacing
            // and quotes are not kept.
            lines[i] = k + "=" + value;
            done = true;
        } else if (!Trim(lines[i]).empty()) {
            // Only nonblank lines move the insertion point, so blank lines closing a section stay
            // after the new key.
            sectionEnd = i;
        }
    }
    if (!done && sectionEnd) {
        lines.insert(lines.begin() + static_cast<long>(*sectionEnd) + 1, key + "=" + value);
    } else if (!done) {
        // With no such section, the section and the key are appended at the end of the file.
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    }
    CSafeFile file;
    if (!file.Open(path)) return false;
    // Every line is written back in CP949 with CRLF endings, whatever endings it had on disk.
    for (const std::string& line : lines) file.Write(Utf8ToCp949(line) + "\r\n");
    return file.Commit();
}
