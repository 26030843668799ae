// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ITargetFiles;

// The version information of one executable at a time: loads its version resource and answers the
// values of its string table in the language and code page that its translation names.
class CVersionInfo {
public:
    // FALSE when the file has no version resource, it cannot be read, or it has no translation.
    bool Load(const std::string& path);
    // One string-table value (UTF-8), "-" when missing or empty, with line breaks, tabs and every other
    // control character turned into spaces so that it never breaks a row. The empty string when nothing
    // is loaded.
    std::string Query(const std::string& name) const;
    std::string GetCompanyName() const { return Query("CompanyName"); }
    std::string GetProductName() const { return Query("ProductName"); }
    std::string GetProductVersion() const { return Query("ProductVersion"); }
    std::string GetOriginalFilename() const { return Query("OriginalFilename"); }
    void Free();

    // Files of a target that are not on this host (a disk image) are read through it; nullptr: the host.
    void SetFiles(const ITargetFiles* files) { m_pFiles = files; }

    bool IsLoaded() const { return !m_buffer.empty(); }
    // Language in the high 16 bits, code page in the low 16 bits: prints as "041204b0".
    uint32_t GetTranslation() const { return m_translation; }
    // Bytes read from the file by the last Load (the benchmark watches this).
    uint64_t BytesRead() const { return m_bytesRead; }

private:
    bool QueryText(const std::string& subBlock, std::string& value) const;

    std::vector<uint8_t> m_buffer;
    uint32_t m_translation = 0;
    uint64_t m_bytesRead = 0;
    const ITargetFiles* m_pFiles = nullptr;
};
