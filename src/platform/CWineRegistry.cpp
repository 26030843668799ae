// SPDX-License-Identifier: Apache-2.0
#include "platform/CWineRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/CLogSink.h"
#include "platform/CLittleEndian.h"
#include "platform/CUtf16.h"

namespace {

// The reader accepts any first line that begins with this text, and Format writes it first.
const char kHeader[] = "WINE REGISTRY Version 2";

// Answers -1 for a non-digit, which ends a "\x" escape in ParseEscaped and fails a byte in
// ParseHex.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads an escaped string from text[i] up to (not including) the terminator; advances i past the
// terminator. Non-ASCII characters come either as "\x" escapes of up to four hex digits or as UTF-8.
bool ParseEscaped(const std::string& text, size_t& i, char terminator, std::u16string& out) {
    std::string raw; // UTF-8 run not yet converted
    // Plain bytes gather in raw and are converted as one UTF-8 run, so a multi-byte character is
    // never split; flushing before each escape keeps the units in order.
    auto flush = [&]() {
        out += CUtf16::FromUtf8(raw);
        raw.clear();
    };
    while (i < text.size()) {
        const char c = text[i++];
        if (c == terminator) {
            flush();
            return true;
        }
        // A backslash as the last character of the text is kept as a literal byte.
        if (c != '\\' || i >= text.size()) {
            raw += c;
            continue;
        }
        flush();
        const char e = text[i++];
        switch (e) {
        case 'a': out += u'\a'; break;
        case 'b': out += u'\b'; break;
        case 'e': out += char16_t(27); break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += u'\v'; break;
        case 'x': {
            unsigned value = 0;
            // At most four digits are taken, so "\x00e9a" gives U+00E9 followed by a literal "a".
            for (int k = 0; k < 4 && i < text.size() && HexDigit(text[i]) >= 0; ++k) {
                value = value * 16 + static_cast<unsigned>(HexDigit(text[i++]));
            }
            out += static_cast<char16_t>(value);
            break;
        }
        default:
            // Up to three octal digits in all, e.g. "\101" gives 65.
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int k = 0; k < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++k) {
                    value = value * 8 + static_cast<unsigned>(text[i++] - '0');
                }
                out += static_cast<char16_t>(value);
            } else {
                out += static_cast<char16_t>(static_cast<unsigned char>(e)); // "\\", "\"", "\[" and the like
            }
        }
    }
    // With no terminator before the end of the text, the caller drops the key or value line.
    return false;
}

// For example "ab" gives 61 00 62 00, plus 00 00 when withNul is set.
std::vector<uint8_t> Utf16Bytes(const std::u16string& units, bool withNul) {
    std::vector<uint8_t> bytes;
    for (const char16_t u : units) {
        CLittleEndian::Append16(bytes, u);
    }
    if (withNul) {
        CLittleEndian::Append16(bytes, 0);
    }
    return bytes;
}

// Comma-separated hex bytes, continued on following lines after a trailing backslash.
bool ParseHex(std::istringstream& lines, std::string rest, std::vector<uint8_t>& out) {
    for (;;) {
        size_t i = 0;
        bool continued = false;
        while (i < rest.size()) {
            const char c = rest[i];
            if (c == ',' || c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '\\') {
                continued = true;
                break;
            } else if (i + 1 < rest.size() && HexDigit(c) >= 0 && HexDigit(rest[i + 1]) >= 0) {
                out.push_back(static_cast<uint8_t>(HexDigit(c) * 16 + HexDigit(rest[i + 1])));
                i += 2;
            } else {
                return false;
            }
        }
        if (!continued) {
            return true;
        }
        // A cut-off value must not swallow the key or value line that follows it.
        const std::streampos next = lines.tellg();
        // A backslash on the file's last line leaves the value unfinished, so it is dropped.
        if (!std::getline(lines, rest)) {
            return false;
        }
        const size_t first = rest.find_first_not_of(" \t");
        if (first != std::string::npos && (rest[first] == '[' || rest[first] == '"' || rest[first] == '@')) {
            // Rewinding to the position saved before getline lets Parse read that line again as
            // its own; the unfinished value is dropped.
            lines.seekg(next);
            return false;
        }
    }
}

// A prefix test (rfind at position 0) picks the form; FALSE makes Parse skip the line.
bool ParseData(std::istringstream& lines, const std::string& line, size_t i, SRegValue& value) {
    const std::string data = line.substr(i);
    std::u16string text;
    if (data.rfind("\"", 0) == 0) {
        size_t j = 1;
        value.type = kRegSz;
        // Data is set only once the closing quote is found, with the NUL the file leaves out added
        // back.
        return ParseEscaped(data, j, '"', text) && (value.data = Utf16Bytes(text, true), true);
    }
    if (data.rfind("str(", 0) == 0) {
        const size_t close = data.find("):\"");
        if (close == std::string::npos) {
            return false;
        }
        // strtoul reads hex digits up to the ")", so "str(2):\"...\"" gives type 2; the text
        // starts just past "):\"".
        value.type = static_cast<uint32_t>(std::strtoul(data.c_str() + 4, nullptr, 16));
        size_t j = close + 3;
        return ParseEscaped(data, j, '"', text) && (value.data = Utf16Bytes(text, true), true);
    }
    if (data.rfind("dword:", 0) == 0) {
        value.type = kRegDword;
        value.data.clear();
        // For example "dword:0000001f" is 31, stored as the bytes 1f 00 00 00.
        CLittleEndian::Append32(value.data, static_cast<uint32_t>(std::strtoul(data.c_str() + 6, nullptr, 16)));
        return true;
    }
    if (data.rfind("hex:", 0) == 0) {
        value.type = kRegBinary;
        return ParseHex(lines, data.substr(4), value.data);
    }
    if (data.rfind("hex(", 0) == 0) {
        const size_t close = data.find("):");
        if (close == std::string::npos) {
            return false;
        }
        // For example "hex(7):41,00" has type 7; the bytes follow "):" and may continue on later
        // lines.
        value.type = static_cast<uint32_t>(std::strtoul(data.c_str() + 4, nullptr, 16));
        return ParseHex(lines, data.substr(close + 2), value.data);
    }
    return false;
}

// Key names also escape "]", which would end the key line; value names and data escape the quote.
std::string Escape(const std::u16string& units, bool keyName = false) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // ParseEscaped's default case turns each of these back into the bare character.
        if (u == '\\' || u == '"' || (keyName && u == ']')) {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n') {
            out += "\\n";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\t') {
            out += "\\t";
        } else if (u == 0 && (i + 1 == units.size() || units[i + 1] < '0' || units[i + 1] > '7')) {
            // "\0" followed by a digit would read back as a longer octal escape.
            out += "\\0";
        } else if (u < 0x20 || u > 0x7E) {
            // Always four hex digits, so a following character that is a hex digit cannot join the
            // escape, and the file stays ASCII.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%04x", static_cast<unsigned>(u));
            out += buffer;
        } else {
            out += static_cast<char>(u);
        }
    }
    return out;
}

// An odd last byte is ignored; dropLastNul removes the terminator because the reader adds it back.
std::u16string Units(const std::vector<uint8_t>& bytes, bool dropLastNul) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(CLittleEndian::Get16(bytes.data() + i));
    }
    if (dropLastNul && !units.empty() && units.back() == 0) {
        units.pop_back();
    }
    return units;
}

// Whether the text form gives back exactly these bytes: whole UTF-16 units ending in one NUL, which the
// reader adds back. Anything else is written as hex.
bool IsTextData(const std::vector<uint8_t>& data) {
    // For example 61 00 00 00 reads back as "a", but 61 00 62 00 has no terminator and 61 00 00
    // has an odd length, so both go out as hex.
    return data.size() >= 2 && data.size() % 2 == 0 && data[data.size() - 2] == 0 && data.back() == 0;
}

std::string FormatValue(const SRegValue& v) {
    char buffer[32];
    const bool text = IsTextData(v.data);
    switch (v.type) {
    case kRegSz:
        // String data failing that test leaves the switch and is written as hex(N) with its own
        // type number.
        if (!text) break;
        return "\"" + Escape(Units(v.data, true)) + "\"";
    case kRegExpandSz:
    case kRegMultiSz:
        if (!text) break;
        std::snprintf(buffer, sizeof buffer, "str(%x):\"", v.type);
        return buffer + Escape(Units(v.data, true)) + "\"";
    case kRegDword:
        // A DWORD that is not exactly four bytes long is written as hex(N) too.
        if (v.data.size() == 4) {
            std::snprintf(buffer, sizeof buffer, "dword:%08x", CLittleEndian::Get32(v.data.data()));
            return buffer;
        }
        break;
    default:
        break;
    }
    std::string out;
    if (v.type == kRegBinary) {
        out = "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
        out = buffer;
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
        // All bytes go on one line, without the backslash continuation the reader also accepts.
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", v.data[i]);
        out += buffer;
    }
    return out;
}

// Keys in depth-first order, each with its values. A loop over an explicit stack: the tree may be deep.
void FormatTree(const CMemoryRegistry::SNode& root, std::string& out) {
    // The root's path is empty, so no key line is written for it; each child carries its already
    // escaped path.
    std::vector<std::pair<const CMemoryRegistry::SNode*, std::string>> pending{{&root, ""}};
    while (!pending.empty()) {
        auto [node, path] = std::move(pending.back());
        pending.pop_back();
        if (!path.empty()) {
            // Parse treats the "#time" line as a comment and ignores the 0 after "]".
            out += "\n[" + path + "] 0\n#time=0\n";
            for (const auto& [name, value] : node->values) {
                out += (name.empty() ? "@" : "\"" + Escape(CUtf16::FromUtf8(name)) + "\"") + "=" + FormatValue(value) + "\n";
            }
        }
        // Pushed last to first, so that they come off in their order.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            const std::string name = Escape(CUtf16::FromUtf8(it->second->name), true);
            // Components are joined by "\\" in the file, which ParseEscaped turns into one
            // backslash before SplitKey splits on it.
            pending.emplace_back(it->second.get(), path.empty() ? name : path + "\\\\" + name);
        }
    }
}

} // namespace

// Either failure puts the path in front of the reason.
bool CWineRegistry::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool CWineRegistry::Parse(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    // Only the start of the line is compared, so a trailing "\r" or text after the version is
    // accepted.
    if (!std::getline(lines, line) || line.rfind(kHeader, 0) != 0) {
        error = "not a Wine registry file";
        return false;
    }
    CKeyPath key;
    bool inKey = false;
    while (std::getline(lines, line)) {
        // Removing the "\r" of a CRLF line lets both line endings parse alike.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        std::u16string units;
        size_t i = 1;
        if (line[0] == '[') {
            // A key line that does not close sets inKey FALSE, so the values below it are skipped
            // instead of landing in the previous key.
            inKey = ParseEscaped(line, i, ']', units);
            if (inKey) {
                key = SplitKey(CUtf16::ToUtf8(units));
                // A key deeper than kMaxKeyDepth is logged with at most 200 characters of its
                // line, and its values are skipped.
                if (key.size() > kMaxKeyDepth) {
                    LogWrite("REGISTRY KEY TOO DEEP : " + line.substr(0, 200));
                    inKey = false;
                    continue;
                }
                // The key is created even when no value line follows, so empty keys survive a
                // read.
                MakeNode(key);
            }
            continue;
        }
        if (!inKey) {
            continue;
        }
        std::string name;
        // After "@" the '=' must follow at once; after a quoted name, i is just past the closing
        // quote.
        if (line[0] == '@') {
            i = 1;
        } else if (line[0] == '"' && ParseEscaped(line, i, '"', units)) {
            name = CUtf16::ToUtf8(units);
        } else {
            continue;
        }
        SRegValue value;
        // Bad data drops this value alone; the key's other values are still read.
        if (i < line.size() && line[i] == '=' && ParseData(lines, line, i + 1, value)) {
            SetValueAt(key, name, value);
        }
    }
    // Skipped lines are not reported, so once the header matches Parse answers TRUE.
    return true;
}

std::string CWineRegistry::Format(const CMemoryRegistry& registry, const std::string& relativeTo) {
    // relativeTo appears only in this comment line; the key paths written are the same whatever it
    // is.
    std::string out = std::string(kHeader) + "\n;; All keys relative to " + relativeTo + "\n\n#arch=win32\n";
    FormatTree(registry.Root(), out);
    return out;
}

bool CWineRegistry::Save(const CMemoryRegistry& registry, const std::string& path, std::string& error,
                         const std::string& relativeTo) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << Format(registry, relativeTo);
    out.close();
    // Checked after close so that a failed flush counts; a file that could not be opened fails
    // this check too.
    if (!out) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}
