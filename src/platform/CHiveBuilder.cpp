// SPDX-License-Identifier: Apache-2.0
#include "platform/CHiveBuilder.h"

#include <hivex.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/CLittleEndian.h"

namespace {

// The hive is these two blocks back to back: 8192 bytes.
constexpr size_t kBaseBlockSize = 4096;
constexpr size_t kBinSize = 4096;
// Cell offsets count from the start of the first bin, so 0x20 skips the bin's 32-byte header.
constexpr uint32_t kRootCell = 0x20; // first cell of the first bin, offsets counted from the bin
constexpr uint32_t kNoCell = 0xFFFFFFFFu;

// A cell is a 4-byte size followed by its data, rounded up to a multiple of 8. A root named
// "SOFTWARE" needs 76 + 8 = 84 bytes, plus 4 makes 88.
size_t CellSize(size_t bytes) { return (bytes + 4 + 7) & ~static_cast<size_t>(7); }

void PutRootKey(uint8_t* cell, size_t cellSize, const std::string& name, uint32_t securityCell) {
    // A negative size marks the cell as in use; the free space after the cells is written with a
    // positive size.
    CLittleEndian::Put32(cell, static_cast<uint32_t>(-static_cast<int32_t>(cellSize)));
    uint8_t* nk = cell + 4;
    nk[0] = 'n';
    nk[1] = 'k';
    CLittleEndian::Put16(nk + 2, 0x2C); // hive entry, cannot be deleted, ASCII name
    CLittleEndian::Put32(nk + 16, kNoCell);          // parent
    CLittleEndian::Put32(nk + 28, kNoCell);          // subkey list
    CLittleEndian::Put32(nk + 32, kNoCell);          // volatile subkey list
    CLittleEndian::Put32(nk + 40, kNoCell);          // value list
    CLittleEndian::Put32(nk + 44, securityCell);
    CLittleEndian::Put32(nk + 48, kNoCell);          // class name
    // The name length is stored at offset 72 and the name bytes from offset 76, which is where
    // EmptyHive's 76 comes from.
    CLittleEndian::Put16(nk + 72, static_cast<uint16_t>(name.size()));
    std::memcpy(nk + 76, name.data(), name.size());
}

void PutSecurity(uint8_t* cell, size_t cellSize, uint32_t self) {
    CLittleEndian::Put32(cell, static_cast<uint32_t>(-static_cast<int32_t>(cellSize)));
    uint8_t* sk = cell + 4;
    sk[0] = 's';
    sk[1] = 'k';
    CLittleEndian::Put32(sk + 4, self);  // the only one: its own neighbour both ways
    CLittleEndian::Put32(sk + 8, self);
    CLittleEndian::Put32(sk + 12, 1);    // reference count
    CLittleEndian::Put32(sk + 16, 20);   // descriptor size
    sk[20] = 1;                          // revision
    CLittleEndian::Put16(sk + 22, 0x8004); // self-relative, DACL present (none given: everyone may)
}

bool AddChildren(hive_h* hive, hive_node_h parent, const CMemoryRegistry::SNode& node, std::string& error);

// hivex_node_set_values sets all of a node's values in one call, so they are gathered first. A
// node without values never reaches hivex.
bool SetValues(hive_h* hive, hive_node_h target, const CMemoryRegistry::SNode& node, std::string& error) {
    if (node.values.empty()) {
        return true;
    }
    std::vector<hive_set_value> values;
    for (const auto& [name, v] : node.values) {
        // The entries borrow name and data from node, which outlives the call. The casts only fit
        // hivex's non-const fields.
        values.push_back({const_cast<char*>(name.c_str()), static_cast<hive_type>(v.type), v.data.size(),
                          reinterpret_cast<char*>(const_cast<uint8_t*>(v.data.data()))});
    }
    if (hivex_node_set_values(hive, target, values.size(), values.data(), 0) != 0) {
        error = "cannot set the values of " + node.name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool AddChildren(hive_h* hive, hive_node_h parent, const CMemoryRegistry::SNode& node, std::string& error) {
    // Depth first, in the order node.children holds the children: each child's values and whole
    // subtree are added before its next sibling.
    for (const auto& [sortKey, child] : node.children) {
        const hive_node_h added = hivex_node_add_child(hive, parent, child->name.c_str());
        // hivex returns handle 0 on failure, with the reason left in errno.
        if (added == 0) {
            error = "cannot add the key " + child->name + ": " + std::strerror(errno);
            return false;
        }
        if (!SetValues(hive, added, *child, error) || !AddChildren(hive, added, *child, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<uint8_t> CHiveBuilder::EmptyHive(const std::string& rootName) {
    // The buffer is zero-filled, so every header field not set below, and every unused byte, is 0.
    std::vector<uint8_t> hive(kBaseBlockSize + kBinSize, 0);
    uint8_t* base = hive.data();
    std::memcpy(base, "regf", 4);
    CLittleEndian::Put32(base + 0x04, 1); // sequence numbers, equal: the hive is consistent
    CLittleEndian::Put32(base + 0x08, 1);
    CLittleEndian::Put32(base + 0x14, 1); // version 1.3
    CLittleEndian::Put32(base + 0x18, 3);
    CLittleEndian::Put32(base + 0x20, 1); // file format: direct memory load
    CLittleEndian::Put32(base + 0x24, kRootCell);
    CLittleEndian::Put32(base + 0x28, static_cast<uint32_t>(kBinSize));
    CLittleEndian::Put32(base + 0x2C, 1);
    // The checksum XORs the first 127 little-endian 32-bit words (0x1FC bytes) and is stored at
    // 0x1FC. Every header field must therefore be written before this loop.
    uint32_t checksum = 0;
    for (size_t i = 0; i < 0x1FC; i += 4) {
        checksum ^= CLittleEndian::Get32(base + i);
    }
    CLittleEndian::Put32(base + 0x1FC, checksum);

    uint8_t* bin = base + kBaseBlockSize;
    std::memcpy(bin, "hbin", 4);
    CLittleEndian::Put32(bin + 4, 0);
    CLittleEndian::Put32(bin + 8, static_cast<uint32_t>(kBinSize));
    const size_t rootSize = CellSize(76 + rootName.size());
    // The security cell directly follows the root key cell. For "SOFTWARE" the root cell is at
    // 0x20 with 88 bytes, so the security cell is at 0x78.
    const uint32_t securityCell = kRootCell + static_cast<uint32_t>(rootSize);
    // 20 bytes of header and a 20-byte descriptor, plus the 4-byte size, rounds up to 48.
    const size_t securitySize = CellSize(20 + 20);
    PutRootKey(bin + kRootCell, rootSize, rootName, securityCell);
    PutSecurity(bin + securityCell, securitySize, securityCell);
    // The rest of the bin is one free cell. For "SOFTWARE" that is 120 + 48 = 168, leaving a free
    // cell of 3928 bytes.
    const size_t freeAt = securityCell + securitySize;
    CLittleEndian::Put32(bin + freeAt, static_cast<uint32_t>(kBinSize - freeAt));
    return hive;
}

bool CHiveBuilder::Write(const CMemoryRegistry& registry, const std::string& rootKey, const std::string& path,
                         std::string& error) {
    const std::vector<uint8_t> empty = EmptyHive(rootKey);
    {
        // The scope closes the stream, flushing it, before hivex opens the file. The check catches
        // a failed open as well as a failed write.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(empty.data()), static_cast<std::streamsize>(empty.size()));
        if (!out) {
            error = path + ": cannot write";
            return false;
        }
    }
    hive_h* hive = hivex_open(path.c_str(), HIVEX_OPEN_WRITE);
    if (!hive) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // If the registry has no key of that name, the file stays the empty hive and Write still
    // succeeds.
    const CMemoryRegistry::SNode* top = registry.FindNode({rootKey});
    bool ok = !top || (SetValues(hive, hivex_root(hive), *top, error) && AddChildren(hive, hivex_root(hive), *top, error));
    // A null file name makes hivex_commit write back to the file that was opened. A failure while
    // filling skips the commit, leaving only the empty hive on disk.
    if (ok && hivex_commit(hive, nullptr, 0) != 0) {
        error = path + ": " + std::strerror(errno);
        ok = false;
    }
    // Every handle opened here is closed, whether or not the commit ran.
    hivex_close(hive);
    return ok;
}
