// SPDX-License-Identifier: Apache-2.0
#include "platform/CPeReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/CUtility.h"
#include "platform/CLittleEndian.h"
#include "platform/ITargetFiles.h"

namespace {

constexpr size_t kHeadSize = 4096;        // DOS header, PE headers and section table of nearly every file
constexpr uint16_t kMaxSections = 1024;   // far above any linker's output; bounds a hostile table
constexpr uint32_t kMaxDirectoryEntries = 8192;
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint32_t kNameFlag = 0x80000000u;
constexpr uint32_t kVersionName = 1;      // VS_VERSION_INFO
constexpr uint32_t kNeutralLanguage = 0;

bool Slice(const std::vector<uint8_t>& head, uint64_t offset, size_t size, std::vector<uint8_t>& out) {
    if (offset + size > head.size()) {
        return false;
    }
    out.assign(head.begin() + static_cast<ptrdiff_t>(offset), head.begin() + static_cast<ptrdiff_t>(offset + size));
    return true;
}

} // namespace

CPeReader::~CPeReader() { Close(); }

// With a target's file set, the file is read through that target and its size comes from it;
// otherwise a host descriptor is opened and the size is taken from CUtility::OpenDataFile, whose
// error text is dropped because a failure only means no version resource.
bool CPeReader::Open(const std::string& path) {
    if (m_pFiles) {
        m_pFile = m_pFiles->Open(path);
        m_fileSize = m_pFile ? m_pFile->Size() : 0;
        return m_pFile != nullptr;
    }
    // A pipe or device called "x.exe" is refused at once instead of being waited on.
    std::string error;
    m_fd = CUtility::OpenDataFile(path, m_fileSize, error);
    return m_fd >= 0;
}

// Close can be called any number of times: the target file is released and the descriptor is set
// back to -1, so the destructor and both calls in ReadVersionResource never close the same
// descriptor twice.
void CPeReader::Close() {
    m_pFile.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CPeReader::ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& out) {
    // The offset is tested before the subtraction so that fileSize - offset cannot wrap: with a
    // file of 100 bytes, offset 90 and size 20, 20 > 10 refuses the read.
    if (offset > m_fileSize || size > m_fileSize - offset) {
        return false;
    }
    out.resize(size);
    if (m_pFile) {
        if (!m_pFile->ReadAt(offset, out.data(), size)) return false;
        m_bytesRead += size;
        return true;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        // A read interrupted by a signal is retried; a result of 0 before all bytes arrive means
        // the file ended early.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false; // the file shrank under us
        }
        done += static_cast<size_t>(n);
        m_bytesRead += static_cast<uint64_t>(n);
    }
    return true;
}

bool CPeReader::ReadVersionResource(const std::string& path, std::vector<uint8_t>& out) {
    // All per-file state is reset first so that a reused reader never maps offsets with the
    // previous file's sections or reports its byte count.
    out.clear();
    m_sections.clear();
    m_resource = {};
    m_bytesRead = 0;
    m_fileSize = 0;
    Close();
    bool ok = Open(path);
    uint32_t resourceRva = 0;
    uint32_t typeDir = 0;
    uint32_t nameDir = 0;
    uint32_t dataEntry = 0;
    // The steps run in order and each runs only if the last succeeded: headers, the resource
    // section's file span, then the three directory levels and the data entry.
    ok = ok && ReadHeaders(resourceRva) && RvaToFile(resourceRva, m_resource);
    // The type level must hold the version type by its exact id and point to a subdirectory (high
    // bit set); the name and language levels take id 1 and id 0 when present, or else their first
    // entry.
    ok = ok && FindEntry(0, kTypeVersion, false, typeDir) && (typeDir & kSubdirectoryFlag);
    ok = ok && FindEntry(typeDir & ~kSubdirectoryFlag, kVersionName, true, nameDir) && (nameDir & kSubdirectoryFlag);
    // The language level must end in a leaf, a data entry rather than another subdirectory.
    ok = ok && FindEntry(nameDir & ~kSubdirectoryFlag, kNeutralLanguage, true, dataEntry) &&
         !(dataEntry & kSubdirectoryFlag);
    ok = ok && ReadDataEntry(dataEntry, out);
    Close();
    if (!ok) {
        out.clear();
    }
    return ok;
}

bool CPeReader::ReadHeaders(uint32_t& resourceRva) {
    std::vector<uint8_t> head;
    // 64 bytes are needed because the offset of the PE header is the 32-bit value at 0x3C, ending
    // at byte 64.
    if (!ReadAt(0, static_cast<size_t>(std::min<uint64_t>(m_fileSize, kHeadSize)), head) || head.size() < 64 ||
        head[0] != 'M' || head[1] != 'Z') {
        return false;
    }
    // Most images keep every header in the first page; anything beyond it is read on its own.
    auto get = [&](uint64_t offset, size_t size, std::vector<uint8_t>& out) {
        // Bytes come from the first page when they lie wholly inside it; anything else is read on
        // its own from the file.
        return Slice(head, offset, size, out) || ReadAt(offset, size, out);
    };
    const uint64_t ntOffset = CLittleEndian::Get32(head.data() + 0x3C);
    std::vector<uint8_t> nt;
    // The 24 bytes are the 4-byte signature "PE\0\0" followed by the 20-byte file header, which
    // holds the section count at 6 and the optional header's size at 20.
    if (!get(ntOffset, 24, nt) || nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0) {
        return false;
    }
    const uint16_t sectionCount = CLittleEndian::Get16(nt.data() + 6);
    const uint16_t optionalSize = CLittleEndian::Get16(nt.data() + 20);
    std::vector<uint8_t> optional;
    if (optionalSize < 2 || !get(ntOffset + 24, optionalSize, optional)) {
        return false;
    }
    const uint16_t magic = CLittleEndian::Get16(optional.data());
    size_t countAt = 0;
    if (magic == 0x10B) {
        countAt = 92; // PE32
    } else if (magic == 0x20B) {
        countAt = 108; // PE32+
    } else {
        return false;
    }
    // The resource directory is the third data directory, after two 8-byte entries: for PE32, 92 +
    // 4 + 16 = 112, so the optional header must be at least 120 bytes.
    const size_t resourceAt = countAt + 4 + 2 * 8;
    // A directory count of 2 or less means the resource entry does not exist even if its bytes are
    // present.
    if (resourceAt + 8 > optional.size() || CLittleEndian::Get32(optional.data() + countAt) <= 2) {
        return false;
    }
    resourceRva = CLittleEndian::Get32(optional.data() + resourceAt);
    if (resourceRva == 0 || sectionCount == 0) {
        return false;
    }
    // The section table follows the optional header, 40 bytes per section; at most 1024 are read.
    const uint16_t count = std::min(sectionCount, kMaxSections);
    std::vector<uint8_t> table;
    return get(ntOffset + 24 + optionalSize, static_cast<size_t>(count) * 40, table) && ParseSections(table, count);
}

bool CPeReader::ParseSections(const std::vector<uint8_t>& table, uint16_t count) {
    m_sections.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* s = table.data() + static_cast<size_t>(i) * 40;
        // Each section header holds the virtual size at 8, the address at 12, the stored size at
        // 16 and the file offset at 20; the table read ensured count * 40 bytes exist.
        m_sections.push_back({CLittleEndian::Get32(s + 12), CLittleEndian::Get32(s + 8), CLittleEndian::Get32(s + 20),
                              CLittleEndian::Get32(s + 16)});
    }
    return true;
}

// Maps an address of the loaded image to the bytes of the file that hold it. Only bytes stored in the
// file count: an address in a section's zero-filled tail has nothing to read.
bool CPeReader::RvaToFile(uint32_t rva, SSpan& span) const {
    for (const SSection& s : m_sections) {
        // A section covers the larger of its virtual and stored sizes, so an address past the
        // stored bytes is recognised as belonging to this section and refused rather than matched
        // against another.
        const uint64_t extent = std::max(s.virtualSize, s.rawSize);
        if (rva < s.virtualAddress || rva - s.virtualAddress >= extent) {
            continue;
        }
        const uint64_t delta = rva - s.virtualAddress;
        if (delta >= s.rawSize) {
            return false;
        }
        span.offset = static_cast<uint64_t>(s.rawOffset) + delta;
        if (span.offset >= m_fileSize) {
            return false;
        }
        // Example: a section at 0x3000 stored 0x200 bytes at file offset 0x800; address 0x3010
        // maps to offset 0x810 with up to 0x1F0 bytes, clipped further at the end of the file.
        span.size = std::min<uint64_t>(s.rawSize - delta, m_fileSize - span.offset);
        return true;
    }
    return false;
}

// One level of the resource directory: the entry with the wanted numeric id, else (when preferFirst)
// the first entry of any kind. dirOffset is relative to the start of the resource section.
bool CPeReader::FindEntry(uint32_t dirOffset, uint32_t wantedId, bool preferFirst, uint32_t& entryValue) {
    std::vector<uint8_t> header;
    if (static_cast<uint64_t>(dirOffset) + 16 > m_resource.size || !ReadAt(m_resource.offset + dirOffset, 16, header)) {
        return false;
    }
    // room is the number of 8-byte entries that fit after the 16-byte header inside the resource
    // span: a span of 0x100 and a directory at 0x20 leave (256 - 32 - 16) / 8 = 26.
    const uint64_t room = (m_resource.size - dirOffset - 16) / 8;
    // Named entries (count at 12) precede id entries (count at 14); both are scanned, but only
    // entries without the name flag can match an id.
    uint64_t count = static_cast<uint64_t>(CLittleEndian::Get16(header.data() + 12)) + CLittleEndian::Get16(header.data() + 14);
    count = std::min<uint64_t>({count, room, kMaxDirectoryEntries});
    if (count == 0) {
        return false;
    }
    std::vector<uint8_t> entries;
    if (!ReadAt(m_resource.offset + dirOffset + 16, static_cast<size_t>(count) * 8, entries)) {
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t name = CLittleEndian::Get32(entries.data() + i * 8);
        if (!(name & kNameFlag) && name == wantedId) {
            entryValue = CLittleEndian::Get32(entries.data() + i * 8 + 4);
            return true;
        }
    }
    if (!preferFirst) {
        return false;
    }
    // The fallback takes the value of the first entry, whatever its name or id.
    entryValue = CLittleEndian::Get32(entries.data() + 4);
    return true;
}

bool CPeReader::ReadDataEntry(uint32_t entryOffset, std::vector<uint8_t>& out) {
    std::vector<uint8_t> entry;
    if (static_cast<uint64_t>(entryOffset) + 16 > m_resource.size || !ReadAt(m_resource.offset + entryOffset, 16, entry)) {
        return false;
    }
    const uint32_t rva = CLittleEndian::Get32(entry.data());
    // The data entry's address is relative to the image rather than to the section, so it is
    // mapped again; the length is capped at 64 KiB and must fit within the stored bytes of its
    // section.
    const uint32_t size = std::min(CLittleEndian::Get32(entry.data() + 4), kMaxResourceSize);
    SSpan data{};
    if (size == 0 || !RvaToFile(rva, data) || size > data.size) {
        return false;
    }
    return ReadAt(data.offset, size, out);
}
