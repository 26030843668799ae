// SPDX-License-Identifier: Apache-2.0
#include "platform/CVmdkSparse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/CLittleEndian.h"

namespace {

constexpr char kMagic[] = "KDMV";
constexpr char kDescriptorStart[] = "# Disk DescriptorFile";
constexpr uint64_t kGdAtEnd = UINT64_MAX; // a stream-optimized disk's directory, given in its footer
constexpr uint32_t kFlagCompressed = 1u << 16;
constexpr uint16_t kCompressionDeflate = 1;
constexpr uint64_t kMaxGrainSectors = 2048;   // 1 MiB; VMware and QEMU write 64 KiB
constexpr uint64_t kMaxDescriptor = 1 << 20;
// When this many tables are cached, Table clears the whole cache instead of evicting one table.
constexpr size_t kTablesKept = 1024;
constexpr size_t kMarkerSize = 12; // a compressed grain's disk sector (8 bytes) and length (4)

const char* const kConvert = "; convert the disk into one file first (qemu-img convert -O raw)";

bool IsPowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The lines of a descriptor that name where the disk's data lies ("RW 122880 SPARSE \"disk.vmdk\"").
std::vector<std::string> ExtentLines(const std::string& text, std::string& parent) {
    std::vector<std::string> extents;
    size_t start = 0;
    while (start < text.size()) {
        // Lines break at CR or LF. CRLF yields an empty line in between, which matches nothing.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        for (const char* access : {"RW ", "RDONLY ", "NOACCESS "}) {
            if (line.rfind(access, 0) == 0) extents.push_back(line);
        }
        // The value after '=' is kept with surrounding spaces, tabs and quotes stripped. A line
        // with no '=' leaves the value empty.
        if (line.rfind("parentCID", 0) == 0) {
            const size_t equals = line.find('=');
            parent = equals == std::string::npos ? "" : line.substr(equals + 1);
            parent.erase(0, parent.find_first_not_of(" \t\""));
            parent.erase(parent.find_last_not_of(" \t\"") + 1);
        }
        // When end reached the text's size, start passes it and the loop stops.
        start = end + 1;
    }
    return extents;
}

// Takes the text between the first two quotes: RW 122880 SPARSE "disk.vmdk" gives disk.vmdk.
// Without a closing quote, the whole line comes back.
std::string QuotedName(const std::string& line) {
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? line : line.substr(open + 1, close - open - 1);
}

} // namespace

CVmdkSparse::~CVmdkSparse() {
    if (m_fd >= 0) close(m_fd);
}

bool CVmdkSparse::IsVmdk(const char* head, size_t size) {
    // The size minus one leaves out the literal's terminating NUL.
    return (size >= 4 && std::memcmp(head, kMagic, 4) == 0) ||
           (size >= sizeof(kDescriptorStart) - 1 && std::memcmp(head, kDescriptorStart, sizeof(kDescriptorStart) - 1) == 0);
}

bool CVmdkSparse::PRead(uint64_t offset, void* buffer, size_t size) const {
    // Written so that offset + size cannot overflow: the size is compared with what remains after
    // offset.
    if (offset > m_fileSize || size > m_fileSize - offset) return false;
    for (size_t done = 0; done < size;) {
        // Short reads continue from where they stopped and EINTR is retried. End of file (0) or
        // any other error fails.
        const ssize_t n = pread(m_fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::unique_ptr<CVmdkSparse> CVmdkSparse::Open(const std::string& path, std::string& error) {
    std::unique_ptr<CVmdkSparse> disk(new CVmdkSparse);
    disk->m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // When open or fstat fails, the unique_ptr destroys the disk. Its destructor closes the
    // descriptor only when open succeeded.
    if (disk->m_fd < 0 || fstat(disk->m_fd, &st) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    disk->m_fileSize = static_cast<uint64_t>(st.st_size);

    char head[sizeof(kDescriptorStart)] = {};
    if (!disk->PRead(0, head, 4)) {
        error = "a VMDK file cut short";
        return nullptr;
    }
    if (std::memcmp(head, kMagic, 4) != 0) {
        // A text descriptor: the disk's data is in the files it names.
        std::string text(static_cast<size_t>(std::min<uint64_t>(disk->m_fileSize, kMaxDescriptor)), '\0');
        disk->PRead(0, text.data(), text.size());
        std::string parent;
        const std::vector<std::string> extents = ExtentLines(text, parent);
        error = "a VMDK descriptor whose disk lies in ";
        // Only the first extent's file is named, even when there are several.
        error += extents.empty() ? std::string("other files") : "another file (\"" + QuotedName(extents[0]) + "\")";
        error += ", which is not read: give that file itself when it is a flat disk (-flat.vmdk), or convert the "
                 "disk into one file first (qemu-img convert -O raw)";
        return nullptr;
    }

    SHeader header;
    if (!disk->ReadHeader(0, header, error)) return nullptr;
    // A directory offset of all ones means the real one is in the footer. The footer sits in the
    // second-to-last sector, just before the end-of-stream marker, so at least three sectors are
    // needed.
    if (header.gdOffset == kGdAtEnd) {
        // Stream-optimized: the header with the directory's place is the footer, before the end marker.
        if (disk->m_fileSize < 3 * kSector || !disk->ReadHeader(disk->m_fileSize - 2 * kSector, header, error)) {
            error = "a VMDK file cut short: its footer is missing";
            return nullptr;
        }
    }
    if (!disk->CheckDescriptor(header, error)) return nullptr;
    disk->m_capacity = header.capacity;
    disk->m_grainSize = header.grainSize;
    disk->m_gtesPerGt = header.gtesPerGt;
    disk->m_bCompressed = (header.flags & kFlagCompressed) != 0;
    if (disk->m_bCompressed && header.compression != kCompressionDeflate) {
        error = "a VMDK disk compressed in a way that cannot be read" + std::string(kConvert);
        return nullptr;
    }

    // tableCover is the number of sectors one grain table covers. With a grainSize of 128 and 512
    // entries that is 65536, so a capacity of 122880 needs 2 tables. ReadHeader's limits keep
    // these products from overflowing.
    const uint64_t tableCover = header.grainSize * header.gtesPerGt;
    const uint64_t tables = (header.capacity + tableCover - 1) / tableCover;
    // gdOffset counts sectors. The directory holds one 4-byte sector number per table and must fit
    // between that offset and the file's end.
    if (header.gdOffset == 0 || header.gdOffset > disk->m_fileSize / kSector ||
        tables * 4 > disk->m_fileSize - header.gdOffset * kSector) {
        error = "a VMDK file cut short: its grain directory reaches past the end of the file";
        return nullptr;
    }
    // Each directory entry is the sector of a grain table, and 0 means the table was never
    // allocated.
    disk->m_directory.resize(static_cast<size_t>(tables));
    std::vector<uint8_t> raw(static_cast<size_t>(tables) * 4);
    disk->PRead(header.gdOffset * kSector, raw.data(), raw.size());
    for (size_t i = 0; i < disk->m_directory.size(); ++i) disk->m_directory[i] = CLittleEndian::Get32(&raw[i * 4]);
    // CheckGrains loads every table, which also fills the cache.
    if (!disk->CheckGrains(error)) return nullptr;
    // One whole grain, used as the decompression target and cache. Its size also bounds a
    // compressed grain's length in ReadGrain.
    disk->m_grain.resize(static_cast<size_t>(header.grainSize * kSector));
    return disk;
}

bool CVmdkSparse::ReadHeader(uint64_t offset, SHeader& header, std::string& error) const {
    uint8_t raw[kSector];
    if (!PRead(offset, raw, sizeof raw) || std::memcmp(raw, kMagic, 4) != 0) {
        error = "a VMDK file cut short: its header is missing";
        return false;
    }
    // Capacity, grainSize, descriptor offset and size, and the directory offset all count 512-byte
    // sectors. compression sits at the unaligned offset 77.
    const uint32_t version = CLittleEndian::Get32(raw + 4);
    header.flags = CLittleEndian::Get32(raw + 8);
    header.capacity = CLittleEndian::Get64(raw + 12);
    header.grainSize = CLittleEndian::Get64(raw + 20);
    header.descriptorOffset = CLittleEndian::Get64(raw + 28);
    header.descriptorSize = CLittleEndian::Get64(raw + 36);
    header.gtesPerGt = CLittleEndian::Get32(raw + 44);
    header.gdOffset = CLittleEndian::Get64(raw + 56);
    header.compression = CLittleEndian::Get16(raw + 77);
    // Capacity is limited to 2^40 sectors, grainSize to a power of two of at most 2048, and
    // gtesPerGt to 1 through 65536. Under these limits, the arithmetic in Open stays within 64
    // bits.
    if (version < 1 || version > 3 || !IsPowerOfTwo(header.grainSize) || header.grainSize > kMaxGrainSectors ||
        header.gtesPerGt == 0 || header.gtesPerGt > 65536 || header.capacity == 0 ||
        header.capacity > (uint64_t{1} << 40)) {
        error = "a VMDK file with a damaged header";
        return false;
    }
    return true;
}

// The pieces of a split disk carry an empty descriptor or none: their disk's is a file of its own.
bool CVmdkSparse::CheckDescriptor(const SHeader& header, std::string& error) const {
    if (header.descriptorOffset == 0 || header.descriptorSize == 0) {
        error = "a piece of a VMDK disk split over several files" + std::string(kConvert);
        return false;
    }
    // Size is checked first, then offset, then the remainder, so no product or sum can overflow.
    // The descriptor is at most 1 MiB.
    if (header.descriptorSize > kMaxDescriptor / kSector || header.descriptorOffset > m_fileSize / kSector ||
        header.descriptorSize * kSector > m_fileSize - header.descriptorOffset * kSector) {
        error = "a VMDK file cut short: its descriptor reaches past the end of the file";
        return false;
    }
    std::string text(static_cast<size_t>(header.descriptorSize * kSector), '\0');
    PRead(header.descriptorOffset * kSector, text.data(), text.size());
    // An embedded descriptor is padded with zeros, so the text is cut at its first NUL.
    text.resize(std::strlen(text.c_str()));
    std::string parent;
    const std::vector<std::string> extents = ExtentLines(text, parent);
    // A parentCID of ffffffff, or none at all, means the disk has no parent.
    if (!parent.empty() && parent != "ffffffff") {
        error = "a VMDK snapshot, whose disk lies partly in its parent" + std::string(kConvert);
        return false;
    }
    if (extents.empty()) {
        error = "a piece of a VMDK disk split over several files" + std::string(kConvert);
        return false;
    }
    if (extents.size() > 1) {
        error = "a VMDK disk in " + std::to_string(extents.size()) + " files, of which this is one" + kConvert;
        return false;
    }
    return true;
}

// Every grain the tables point at must lie inside the file: a copy cut short is refused here rather than
// scanned with holes.
bool CVmdkSparse::CheckGrains(std::string& error) {
    // Only whole sectors count, so a partial final sector cannot hold data.
    const uint64_t sectors = m_fileSize / kSector;
    for (uint64_t i = 0; i < m_directory.size(); ++i) {
        if (m_directory[i] == 0) continue;
        const std::vector<uint32_t>* table = Table(i);
        if (!table) {
            error = "a VMDK file cut short: its grain tables reach past the end of the file";
            return false;
        }
        for (uint32_t sector : *table) {
            // 0: never written; 1: written as zeros.
            const uint64_t end = sector + (m_bCompressed ? 1 : m_grainSize);
            if (sector > 1 && end > sectors) {
                error = "a VMDK file cut short: its data reaches past the end of the file";
                return false;
            }
        }
    }
    return true;
}

const std::vector<uint32_t>* CVmdkSparse::Table(uint64_t index) {
    // Returned for an unallocated table. Read treats this empty table as every grain being sector
    // 0, that is zeros.
    static const std::vector<uint32_t> kNone;
    if (index >= m_directory.size()) return nullptr;
    if (m_directory[index] == 0) return &kNone;
    if (const auto found = m_tables.find(index); found != m_tables.end()) return &found->second;
    std::vector<uint8_t> raw(static_cast<size_t>(m_gtesPerGt) * 4);
    if (!PRead(uint64_t{m_directory[index]} * kSector, raw.data(), raw.size())) return nullptr;
    // Clearing destroys every cached table, so a pointer returned earlier must not be used after a
    // later call that loads a table.
    if (m_tables.size() >= kTablesKept) m_tables.clear();
    std::vector<uint32_t>& table = m_tables[index];
    table.resize(m_gtesPerGt);
    for (size_t i = 0; i < table.size(); ++i) table[i] = CLittleEndian::Get32(&raw[i * 4]);
    return &table;
}

bool CVmdkSparse::ReadGrain(uint64_t sector, char* grainBuffer) {
    uint8_t marker[kMarkerSize];
    // A compressed grain starts with a 12-byte marker holding its sector (unused here) and its
    // deflated length. The zlib data follows directly after.
    if (!PRead(sector * kSector, marker, sizeof marker)) return false;
    const uint32_t size = CLittleEndian::Get32(marker + 8);
    // A zero length, or one above twice the grain plus a sector, is refused before allocating. A
    // 64 KiB grain allows up to 132 KiB.
    if (size == 0 || size > 2 * m_grain.size() + kSector) return false;
    std::vector<Bytef> packed(size);
    if (!PRead(sector * kSector + kMarkerSize, packed.data(), packed.size())) return false;
    uLongf length = static_cast<uLongf>(m_grain.size());
    // length goes in as the grain's size and comes back as the bytes produced. Output larger than
    // the grain fails.
    const int status = uncompress(reinterpret_cast<Bytef*>(grainBuffer), &length, packed.data(), size);
    if (status != Z_OK) return false;
    // A grain that inflates to less than its full size is padded with zeros.
    std::memset(grainBuffer + length, 0, m_grain.size() - length);
    return true;
}

bool CVmdkSparse::Read(uint64_t offset, char* buffer, size_t size) {
    // Checked against the disk's size without forming offset + size.
    if (offset > Size() || size > Size() - offset) return false;
    const uint64_t grainBytes = m_grainSize * kSector;
    while (size > 0) {
        // With a grainSize of 128 sectors, a grain is 65536 bytes. Offset 70000 then falls in
        // grain 1 at byte 4464, and at most 61072 bytes are copied from it.
        const uint64_t grain = offset / grainBytes;
        const uint64_t within = offset % grainBytes;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, grainBytes - within));
        // The table index is the grain divided by gtesPerGt, and the entry within it is the
        // remainder.
        const std::vector<uint32_t>* table = Table(grain / m_gtesPerGt);
        if (!table) return false;
        const uint64_t sector = table->empty() ? 0 : (*table)[grain % m_gtesPerGt];
        // Sector 0 was never written and sector 1 was written as zeros, so both read as zeros.
        if (sector <= 1) {
            std::memset(buffer, 0, n);
        } else if (!m_bCompressed) {
            if (!PRead(sector * kSector + within, buffer, n)) return false;
        } else {
            // The cache mark is dropped before reading, so a failed decompression cannot leave a
            // half-written buffer marked as holding a grain. Consecutive reads within one grain
            // inflate it only once.
            if (m_cachedGrain != grain) {
                m_cachedGrain = UINT64_MAX;
                if (!ReadGrain(sector, m_grain.data())) return false;
                m_cachedGrain = grain;
            }
            std::memcpy(buffer, m_grain.data() + within, n);
        }
        buffer += n;
        offset += n;
        size -= n;
    }
    return true;
}
