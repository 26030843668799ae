// SPDX-License-Identifier: Apache-2.0
#include "platform/CPeWriter.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "platform/CLittleEndian.h"
#include "platform/CPeReader.h"
#include "platform/CVersionResourceWriter.h"

namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kHeadersSize = 0x200;
constexpr uint32_t kNtOffset = 0x40;
constexpr uint32_t kCodeRva = 0x1000;

// Rounds up to a multiple of the alignment: AlignUp(0x201, 0x200) = 0x400, AlignUp(0, 0x200) = 0;
// the result is truncated to 32 bits.
uint32_t AlignUp(uint64_t n, uint32_t alignment) {
    return static_cast<uint32_t>((n + alignment - 1) / alignment * alignment);
}

void PutName(uint8_t* p, const char* name) {
    // At most 8 characters are copied and no terminator is written; the rest of the field stays
    // zero from the zero-filled buffer.
    for (int i = 0; i < 8 && name[i]; ++i) {
        p[i] = static_cast<uint8_t>(name[i]);
    }
}

void PutSection(uint8_t* p, const char* name, uint32_t virtualSize, uint32_t rva, uint32_t rawSize,
                uint32_t rawOffset, uint32_t characteristics) {
    PutName(p, name);
    // The field offsets are those CPeReader::ParseSections reads back, with the characteristics at
    // 36.
    CLittleEndian::Put32(p + 8, virtualSize);
    CLittleEndian::Put32(p + 12, rva);
    CLittleEndian::Put32(p + 16, rawSize);
    CLittleEndian::Put32(p + 20, rawOffset);
    CLittleEndian::Put32(p + 36, characteristics);
}

} // namespace

CPeWriter& CPeWriter::SetVersion(const SVersionSpec& spec) {
    m_version = CVersionResourceWriter::Build(spec);
    return *this;
}

CPeWriter& CPeWriter::AddResource(uint16_t type, uint16_t id, std::vector<uint8_t> bytes) {
    m_extra.push_back({type, id, std::move(bytes)});
    return *this;
}

std::vector<CPeWriter::SResource> CPeWriter::Resources() const {
    std::vector<SResource> all = m_extra;
    if (!m_version.empty()) {
        // The version resource always takes type 16, id 1, the ids the reader looks for first.
        all.push_back({static_cast<uint16_t>(CPeReader::kTypeVersion), 1, m_version});
    }
    // The directory lists numeric ids in ascending order at every level.
    std::stable_sort(all.begin(), all.end(), [](const SResource& a, const SResource& b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    return all;
}

// Root directory (types), one directory of ids per type, one language directory per resource, the data
// entries, then the data, each blob on an 8-byte boundary as linkers place them.
std::vector<uint8_t> CPeWriter::ResourceSection(uint32_t baseRva) const {
    const std::vector<SResource> all = Resources();
    std::map<uint16_t, std::vector<size_t>> byType;
    for (size_t i = 0; i < all.size(); ++i) {
        byType[all[i].type].push_back(i);
    }
    // Example with a version and one extra resource of another type: root 16 + 2 * 8 = 32, two id
    // directories of 24 each, language directories from 80, data entries from 80 + 2 * 24 = 128,
    // data from AlignUp(128 + 32, 8) = 160.
    const uint32_t rootSize = 16 + 8 * static_cast<uint32_t>(byType.size());
    uint32_t idDirsSize = 0;
    for (const auto& [type, members] : byType) {
        idDirsSize += 16 + 8 * static_cast<uint32_t>(members.size());
    }
    const uint32_t langDirsAt = rootSize + idDirsSize;
    const uint32_t entriesAt = langDirsAt + 24 * static_cast<uint32_t>(all.size());
    uint32_t dataAt = AlignUp(entriesAt + 16 * static_cast<uint32_t>(all.size()), 8);

    std::vector<uint8_t> out(dataAt, 0);
    CLittleEndian::Put16(out.data() + 14, static_cast<uint16_t>(byType.size()));
    uint32_t typeSlot = 16;
    uint32_t idDirAt = rootSize;
    for (const auto& [type, members] : byType) {
        CLittleEndian::Put32(out.data() + typeSlot, type);
        // The high bit marks an entry that points to a subdirectory; offsets are relative to the
        // section start.
        CLittleEndian::Put32(out.data() + typeSlot + 4, 0x80000000u | idDirAt);
        typeSlot += 8;
        CLittleEndian::Put16(out.data() + idDirAt + 14, static_cast<uint16_t>(members.size()));
        uint32_t idSlot = idDirAt + 16;
        for (const size_t i : members) {
            // A resource's language directory and data entry are placed by its index in the sorted
            // list, so their slots never collide.
            const uint32_t langDir = langDirsAt + 24 * static_cast<uint32_t>(i);
            const uint32_t entry = entriesAt + 16 * static_cast<uint32_t>(i);
            CLittleEndian::Put32(out.data() + idSlot, all[i].id);
            CLittleEndian::Put32(out.data() + idSlot + 4, 0x80000000u | langDir);
            idSlot += 8;
            // Each language directory holds one id entry whose id is m_language and whose value
            // has no high bit, making it a leaf that points to the data entry.
            CLittleEndian::Put16(out.data() + langDir + 14, 1);
            CLittleEndian::Put32(out.data() + langDir + 16, m_language);
            CLittleEndian::Put32(out.data() + langDir + 20, entry);
            out.resize(AlignUp(out.size(), 8), 0);
            // The data entry stores an image-relative address, the section's base address plus the
            // blob's offset, written before the blob is appended at the aligned end.
            CLittleEndian::Put32(out.data() + entry, baseRva + static_cast<uint32_t>(out.size()));
            CLittleEndian::Put32(out.data() + entry + 4, static_cast<uint32_t>(all[i].bytes.size()));
            out.insert(out.end(), all[i].bytes.begin(), all[i].bytes.end());
        }
        // The next type's id directory begins where this one's entries end.
        idDirAt = idSlot;
    }
    return out;
}

void CPeWriter::WriteHeaders(std::vector<uint8_t>& file, uint32_t codeRaw, uint32_t rsrcRva, uint32_t rsrcRaw,
                             uint32_t rsrcSize, uint32_t imageSize) const {
    uint8_t* p = file.data();
    p[0] = 'M';
    p[1] = 'Z';
    CLittleEndian::Put32(p + 0x3C, kNtOffset);
    uint8_t* nt = p + kNtOffset;
    nt[0] = 'P';
    nt[1] = 'E';
    const uint16_t sectionCount = rsrcSize ? 2 : 1;
    // 0xE0 and 0xF0 are each exactly the optional header with 16 data directories: 92 + 4 + 128 =
    // 224 and 108 + 4 + 128 = 240.
    const uint16_t optionalSize = m_b64 ? 0xF0 : 0xE0;
    CLittleEndian::Put16(nt + 4, m_b64 ? 0x8664 : 0x014C);
    CLittleEndian::Put16(nt + 6, sectionCount);
    CLittleEndian::Put16(nt + 20, optionalSize);
    CLittleEndian::Put16(nt + 22, m_b64 ? 0x0022 : 0x0102); // executable; large-address-aware or 32-bit
    uint8_t* opt = nt + 24;
    CLittleEndian::Put16(opt, m_b64 ? 0x20B : 0x10B);
    opt[2] = 2; // linker version
    CLittleEndian::Put32(opt + 4, codeRaw);     // size of code
    CLittleEndian::Put32(opt + 16, kCodeRva);   // entry point: the "ret"
    CLittleEndian::Put32(opt + 20, kCodeRva);   // base of code
    if (m_b64) {
        // PE32+ has an 8-byte image base at 24; PE32 keeps a 4-byte base of data at 24 and its
        // image base at 28.
        CLittleEndian::Put64(opt + 24, 0x140000000ull);
    } else {
        CLittleEndian::Put32(opt + 28, 0x400000);
    }
    CLittleEndian::Put32(opt + 32, kSectionAlignment);
    CLittleEndian::Put32(opt + 36, kFileAlignment);
    CLittleEndian::Put16(opt + 40, m_b64 ? 5 : 4); // operating-system version
    CLittleEndian::Put16(opt + 48, m_b64 ? 5 : 4); // subsystem version
    CLittleEndian::Put16(opt + 50, m_b64 ? 2 : 0);
    CLittleEndian::Put32(opt + 56, imageSize);
    CLittleEndian::Put32(opt + 60, kHeadersSize);
    CLittleEndian::Put16(opt + 68, 2); // Windows GUI
    const size_t sizes = 72; // stack and heap sizes
    if (m_b64) {
        CLittleEndian::Put64(opt + sizes, 0x200000);
        CLittleEndian::Put64(opt + sizes + 8, 0x1000);
        CLittleEndian::Put64(opt + sizes + 16, 0x100000);
        CLittleEndian::Put64(opt + sizes + 24, 0x1000);
    } else {
        CLittleEndian::Put32(opt + sizes, 0x200000);
        CLittleEndian::Put32(opt + sizes + 4, 0x1000);
        CLittleEndian::Put32(opt + sizes + 8, 0x100000);
        CLittleEndian::Put32(opt + sizes + 12, 0x1000);
    }
    const size_t countAt = m_b64 ? 108 : 92;
    CLittleEndian::Put32(opt + countAt, 16);
    if (rsrcSize) {
        // The resource entry is the third of the 16 data directories, at countAt + 4 + 16.
        CLittleEndian::Put32(opt + countAt + 4 + 16, rsrcRva);
        CLittleEndian::Put32(opt + countAt + 4 + 20, rsrcSize);
    }
    // The section table follows the optional header: for PE32 at 0x40 + 24 + 0xE0 = 0x140, so two
    // 40-byte headers end at 0x190, inside the 0x200 bytes of headers.
    uint8_t* sections = opt + optionalSize;
    // The code section has at least one byte, the "ret", and starts in the file right after the
    // headers.
    PutSection(sections, ".text", static_cast<uint32_t>(std::max<size_t>(m_codeSize, 1)), kCodeRva, codeRaw, kHeadersSize, 0x60000020);
    if (rsrcSize) {
        PutSection(sections + 40, ".rsrc", rsrcSize, rsrcRva, rsrcRaw, kHeadersSize + codeRaw, 0x40000040);
    }
}

std::vector<uint8_t> CPeWriter::Build() const {
    // With the default one-byte code: codeRaw is 0x200 and rsrcRva is AlignUp(0x1200, 0x1000) =
    // 0x2000, while the resource bytes start at file offset 0x400.
    const uint32_t codeRaw = AlignUp(std::max<size_t>(m_codeSize, 1), kFileAlignment);
    const uint32_t rsrcRva = AlignUp(kCodeRva + codeRaw, kSectionAlignment);
    const bool withResources = !m_version.empty() || !m_extra.empty();
    const std::vector<uint8_t> rsrc = withResources ? ResourceSection(rsrcRva) : std::vector<uint8_t>();
    const uint32_t rsrcRaw = AlignUp(rsrc.size(), kFileAlignment);
    // The image size rounds up past the resources, or past one byte when there are none: a
    // 0x300-byte section gives 0x3000, and so does an empty one.
    const uint32_t imageSize = AlignUp(rsrcRva + std::max<size_t>(rsrc.size(), 1), kSectionAlignment);

    std::vector<uint8_t> file(kHeadersSize + codeRaw + rsrcRaw, 0);
    WriteHeaders(file, codeRaw, rsrcRva, rsrcRaw, static_cast<uint32_t>(rsrc.size()), imageSize);
    // The byte at the start of the code section sits at the entry point kCodeRva; the rest of the
    // section stays zero.
    file[kHeadersSize] = 0xC3; // ret
    std::copy(rsrc.begin(), rsrc.end(), file.begin() + kHeadersSize + codeRaw);
    return file;
}

bool CPeWriter::Write(const std::string& path) const {
    const std::vector<uint8_t> bytes = Build();
    // An existing file is truncated; the stream's state after close reflects a failed open, write
    // or close.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}
