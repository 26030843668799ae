// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The list of a published set of reference files that its publisher signs ("refdata.sums"):
//   serial 20261217190800
//   <sha256 hex> <size> <name>      (one line per file, ver.dat included)
// The serial only grows from one publication to the next, so a client can refuse an older set.
class CRefdataManifest {
public:
    static constexpr const char* kName = "refdata.sums";
    static constexpr const char* kSignatureName = "refdata.sums.minisig";

    struct SEntry {
        std::string name;
        uint64_t size = 0;
        std::string sha256;  // lower-case hex
    };

    void SetSerial(uint64_t serial) { m_serial = serial; }
    uint64_t Serial() const { return m_serial; }
    void Add(const std::string& name, const std::string& bytes);
    const std::vector<SEntry>& Entries() const { return m_entries; }
    const SEntry* Find(const std::string& name) const;

    std::string Format() const;
    // FALSE with the reason for a text that is no manifest, or names a file with a path or twice.
    bool Parse(const std::string& text, std::string& error);
    // FALSE with the reason when bytes are not the file the manifest lists under name.
    bool Check(const std::string& name, const std::string& bytes, std::string& error) const;
    // A serial above both the time now (YYYYMMDDhhmmss, UTC) and previous.
    static uint64_t NextSerial(uint64_t previous);

private:
    uint64_t m_serial = 0;
    std::vector<SEntry> m_entries;
};
