// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A VMDK disk held whole in one file, read from that file alone: a monolithic sparse or a stream-optimized
// (compressed) disk, whose descriptor sits inside the file. The image library would open the file the
// descriptor names instead, which is another PC's disk once a VMDK has been renamed next to one; so every
// other layout (a descriptor with its data in other files, a piece of a split disk, a snapshot over a
// parent) is refused, as is a file cut short. The file is opened read-only.
class CVmdkSparse {
public:
    ~CVmdkSparse();
    CVmdkSparse(const CVmdkSparse&) = delete;
    CVmdkSparse& operator=(const CVmdkSparse&) = delete;

    // TRUE when the file starts as a VMDK does (a sparse extent's header or a text descriptor).
    static bool IsVmdk(const char* head, size_t size);
    // nullptr with the reason (without the path) when the file is not one whole VMDK disk.
    static std::unique_ptr<CVmdkSparse> Open(const std::string& path, std::string& error);

    // The disk's size in bytes.
    uint64_t Size() const { return m_capacity * kSector; }
    // FALSE when a grain cannot be read (the file changed or is damaged inside).
    bool Read(uint64_t offset, char* buffer, size_t size);

private:
    static constexpr uint64_t kSector = 512;
    struct SHeader {
        uint32_t flags = 0;
        uint64_t capacity = 0, grainSize = 0, descriptorOffset = 0, descriptorSize = 0;
        uint32_t gtesPerGt = 0;
        uint64_t gdOffset = 0;
        uint16_t compression = 0;
    };

    CVmdkSparse() = default;
    bool ReadHeader(uint64_t offset, SHeader& header, std::string& error) const;
    bool CheckDescriptor(const SHeader& header, std::string& error) const;
    bool CheckGrains(std::string& error);
    bool PRead(uint64_t offset, void* buffer, size_t size) const;
    // The grain table that covers grain table number index; nullptr when it cannot be read.
    const std::vector<uint32_t>* Table(uint64_t index);
    bool ReadGrain(uint64_t grain, char* grainBuffer);

    int m_fd = -1;
    uint64_t m_fileSize = 0;
    uint64_t m_capacity = 0;   // sectors
    uint64_t m_grainSize = 0;  // sectors
    uint32_t m_gtesPerGt = 0;
    bool m_bCompressed = false;
    std::vector<uint32_t> m_directory; // sector of each grain table
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_tables;
    uint64_t m_cachedGrain = UINT64_MAX; // the last grain read, whole
    std::vector<char> m_grain;
};
