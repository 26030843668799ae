// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ITargetFiles.h"

// Reads the version resource (RT_VERSION) of a PE file, PE32 or PE32+. Only the headers, the three levels
// of the resource directory that lead to the version resource and the resource itself are read, each with
// one positioned read: never the whole file. Every offset and length is checked against the file and the
// section that holds it, and the walk is bounded, so a truncated, hostile or non-PE file is simply a file
// without version information.
class CPeReader {
public:
    CPeReader() = default;
    CPeReader(const CPeReader&) = delete;
    CPeReader& operator=(const CPeReader&) = delete;
    ~CPeReader();

    // The VS_VERSIONINFO block (at most 64 KiB, its length field being 16 bits). FALSE when the file
    // cannot be read, is not a PE image or has no version resource.
    bool ReadVersionResource(const std::string& path, std::vector<uint8_t>& out);

    // Files of a target that are not on this host (a disk image) are read through it; nullptr: the host.
    void SetFiles(const ITargetFiles* files) { m_pFiles = files; }

    // Bytes read from the file by the last ReadVersionResource.
    uint64_t BytesRead() const { return m_bytesRead; }

    static constexpr uint32_t kTypeVersion = 16;
    static constexpr uint32_t kMaxResourceSize = 0x10000;

private:
    struct SSection {
        uint32_t virtualAddress;
        uint32_t virtualSize;
        uint32_t rawOffset;
        uint32_t rawSize;
    };
    // A readable stretch of the file: where a resource-directory offset lands.
    struct SSpan {
        uint64_t offset;
        uint64_t size;
    };

    bool Open(const std::string& path);
    void Close();
    bool ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& out);
    bool ReadHeaders(uint32_t& resourceRva);
    bool ParseSections(const std::vector<uint8_t>& table, uint16_t count);
    bool RvaToFile(uint32_t rva, SSpan& span) const;
    bool FindEntry(uint32_t dirOffset, uint32_t wantedId, bool preferFirst, uint32_t& entryValue);
    bool ReadDataEntry(uint32_t entryOffset, std::vector<uint8_t>& out);

    std::vector<SSection> m_sections;
    SSpan m_resource{};
    uint64_t m_fileSize = 0;
    uint64_t m_bytesRead = 0;
    int m_fd = -1;
    const ITargetFiles* m_pFiles = nullptr;
    std::unique_ptr<ITargetFile> m_pFile;
};
