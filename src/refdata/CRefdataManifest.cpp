// SPDX-License-Identifier: Apache-2.0
#include "refdata/CRefdataManifest.h"

#include <ctime>
#include <sstream>

#include "refdata/CMinisign.h"

namespace {

bool AllOf(const std::string& text, const char* chars) {
    return !text.empty() && text.find_first_not_of(chars) == std::string::npos;
}

// The 19-digit limit keeps stoull within uint64_t, whose largest value has 20 digits. Leading
// zeros pass, so "007" gives 7.
bool ParseNumber(const std::string& text, uint64_t& value) {
    if (!AllOf(text, "0123456789") || text.size() > 19) return false;
    value = std::stoull(text);
    return true;
}

// A bare file name: the manifest may name only files of the update's folder.
bool IsPlainName(const std::string& name) {
    // Control bytes, DEL, both kinds of slash and ':' are refused, so a name cannot carry a path.
    // Spaces and non-ASCII bytes pass.
    if (name.empty() || name == "." || name == "..") return false;
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

} // namespace

void CRefdataManifest::Add(const std::string& name, const std::string& bytes) {
    // Add appends without checking for a duplicate name, as Parse does. Format then writes the
    // entries in the order they were added.
    m_entries.push_back({name, bytes.size(), CMinisign::Sha256Hex(bytes)});
}

const CRefdataManifest::SEntry* CRefdataManifest::Find(const std::string& name) const {
    for (const SEntry& entry : m_entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::string CRefdataManifest::Format() const {
    std::string text = "serial " + std::to_string(m_serial) + "\n";
    for (const SEntry& entry : m_entries)
        text += entry.sha256 + " " + std::to_string(entry.size) + " " + entry.name + "\n";
    return text;
}

// The state is reset before parsing. On failure the serial read so far and the entries accepted
// before the bad line stay in place.
bool CRefdataManifest::Parse(const std::string& text, std::string& error) {
    m_serial = 0;
    m_entries.clear();
    std::istringstream in(text);
    std::string line;
    bool serial = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Blank lines are skipped but still counted, so the line number in an error matches the
        // file as a person sees it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::string where = std::string(kName) + " line " + std::to_string(number) + ": ";
        if (!serial) {
            if (!line.starts_with("serial ") || !ParseNumber(line.substr(7), m_serial)) {
                error = where + "expected \"serial NUMBER\"";
                return false;
            }
            serial = true;
            continue;
        }
        // The name is everything after the second space, so it may contain spaces: "<64 hex> 12 my
        // file.dat" gives the name "my file.dat". A line with fewer than two spaces is refused.
        const size_t first = line.find(' ');
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        SEntry entry;
        if (second == std::string::npos) {
            error = where + "expected \"SHA256 SIZE NAME\"";
            return false;
        }
        entry.sha256 = line.substr(0, first);
        entry.name = line.substr(second + 1);
        if (entry.sha256.size() != 64 || !AllOf(entry.sha256, "0123456789abcdef") ||
            !ParseNumber(line.substr(first + 1, second - first - 1), entry.size)) {
            error = where + "expected \"SHA256 SIZE NAME\"";
            return false;
        }
        if (!IsPlainName(entry.name)) {
            error = where + "\"" + entry.name + "\" is not a plain file name";
            return false;
        }
        // Find sees only the entries accepted so far, so the error is reported on the second
        // occurrence of the name.
        if (Find(entry.name)) {
            error = where + entry.name + " is listed twice";
            return false;
        }
        m_entries.push_back(entry);
    }
    // A text that is empty, or holds only blank lines, never reads a serial.
    if (!serial) {
        error = std::string(kName) + " is empty";
        return false;
    }
    return true;
}

bool CRefdataManifest::Check(const std::string& name, const std::string& bytes, std::string& error) const {
    const SEntry* entry = Find(name);
    if (!entry) {
        error = "not listed in the signed " + std::string(kName);
        return false;
    }
    // The size is compared first, which is cheap, and the file is hashed only when the sizes
    // agree.
    if (bytes.size() != entry->size) {
        error = "the download has " + std::to_string(bytes.size()) + " bytes, the signed " + kName +
                " says " + std::to_string(entry->size);
        return false;
    }
    if (CMinisign::Sha256Hex(bytes) != entry->sha256) {
        error = "the download's SHA-256 differs from the signed " + std::string(kName);
        return false;
    }
    return true;
}

// The serial is the UTC time as a 14-digit number: 2026-12-17 19:08:00 gives 20261217190800. When
// previous is already at or above that (two publications in one second, or a clock that is
// behind), previous + 1 is returned, so the serial still grows.
uint64_t CRefdataManifest::NextSerial(uint64_t previous) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
    const uint64_t serial = std::stoull(text);
    return serial > previous ? serial : previous + 1;
}
