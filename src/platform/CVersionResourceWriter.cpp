// SPDX-License-Identifier: Apache-2.0
#include "platform/CVersionResourceWriter.h"

#include <string>

#include "platform/CLittleEndian.h"
#include "platform/CUtf16.h"

namespace {

constexpr uint16_t kBinary = 0;
constexpr uint16_t kText = 1;

// A node: header, key, value, then the children each on a 32-bit boundary. Its length field counts up to
// the end of its last child, without trailing padding (as windres writes it).
std::vector<uint8_t> Node(const std::string& key, uint16_t type, uint16_t valueLength,
                          const std::vector<uint8_t>& value, const std::vector<std::vector<uint8_t>>& children) {
    // The six header bytes are reserved as zeros and filled in only at the end, once the full size
    // is known.
    std::vector<uint8_t> out(6, 0);
    // The key is written as UTF-16LE with its NUL. Starting at offset 6, it ends on a 2-byte
    // boundary.
    const std::vector<uint8_t> keyBytes = CUtf16::BytesFromUtf8(key, true);
    out.insert(out.end(), keyBytes.begin(), keyBytes.end());
    // An empty value adds neither padding nor bytes. Children are still padded to a 32-bit
    // boundary below.
    if (!value.empty()) {
        CLittleEndian::PadTo(out, 4);
        out.insert(out.end(), value.begin(), value.end());
    }
    // Each child is padded to a 4-byte boundary relative to this node's start. Because every node
    // built here begins on such a boundary inside its parent, the alignment holds across the whole
    // resource.
    for (const auto& child : children) {
        CLittleEndian::PadTo(out, 4);
        out.insert(out.end(), child.begin(), child.end());
    }
    // The length is the byte count so far. It includes the last child but no padding after it.
    CLittleEndian::Put16(out.data(), static_cast<uint16_t>(out.size()));
    // The caller supplies valueLength in its own unit: UTF-16 units for text values, bytes for
    // binary ones.
    CLittleEndian::Put16(out.data() + 2, valueLength);
    CLittleEndian::Put16(out.data() + 4, type);
    return out;
}

std::vector<uint8_t> FixedInfo(const SVersionSpec& spec) {
    std::vector<uint8_t> out;
    // Four 16-bit parts pack into two 32-bit words, each with the more significant part high.
    // {1,2,3,4} gives 0x00010002 and 0x00030004.
    auto pair = [&](const uint16_t v[4]) {
        CLittleEndian::Append32(out, (static_cast<uint32_t>(v[0]) << 16) | v[1]);
        CLittleEndian::Append32(out, (static_cast<uint32_t>(v[2]) << 16) | v[3]);
    };
    // Thirteen 32-bit words follow, so the fixed value is always 52 bytes.
    CLittleEndian::Append32(out, 0xFEEF04BD); // signature
    CLittleEndian::Append32(out, 0x00010000); // structure version
    pair(spec.fileVersion);
    pair(spec.productVersion);
    CLittleEndian::Append32(out, 0x3F);    // flags mask
    CLittleEndian::Append32(out, 0);       // flags
    CLittleEndian::Append32(out, 0x40004); // NT, 32-bit Windows
    CLittleEndian::Append32(out, 1);       // application
    CLittleEndian::Append32(out, 0);       // subtype
    CLittleEndian::Append32(out, 0);       // date, high
    CLittleEndian::Append32(out, 0);       // date, low
    return out;
}

std::vector<uint8_t> StringNode(const std::string& key, const std::string& value) {
    const std::vector<uint8_t> text = CUtf16::BytesFromUtf8(value, true);
    // The length counts UTF-16 units including the NUL: "1.0" is 8 bytes, so 4.
    return Node(key, kText, static_cast<uint16_t>(text.size() / 2), text, {});
}

std::vector<uint8_t> StringFileInfo(const SVersionSpec& spec) {
    std::vector<std::vector<uint8_t>> tables;
    for (const auto& table : spec.tables) {
        std::vector<std::vector<uint8_t>> strings;
        for (const auto& [key, value] : table.strings) {
            strings.push_back(StringNode(key, value));
        }
        // String tables and StringFileInfo carry no value, so their value length is 0 while their
        // type stays text.
        tables.push_back(Node(table.name, kText, 0, {}, strings));
    }
    return Node("StringFileInfo", kText, 0, {}, tables);
}

std::vector<uint8_t> VarFileInfo(const SVersionSpec& spec) {
    std::vector<uint8_t> pairs;
    // Each pair is 4 bytes, language first and then code page. As a 32-bit read this puts the code
    // page high, which is why CVersionInfo::Load swaps the halves.
    for (const auto& [language, codePage] : spec.translations) {
        CLittleEndian::Append16(pairs, language);
        CLittleEndian::Append16(pairs, codePage);
    }
    // A binary value, so its length counts bytes: 4 per translation.
    const auto translation = Node("Translation", kBinary, static_cast<uint16_t>(pairs.size()), pairs, {});
    return Node("VarFileInfo", kText, 0, {}, {translation});
}

} // namespace

std::vector<uint8_t> CVersionResourceWriter::Build(const SVersionSpec& spec) {
    std::vector<std::vector<uint8_t>> children;
    // StringFileInfo is written only when there is at least one table, and VarFileInfo only when
    // asked for. When both are present, StringFileInfo comes first.
    if (!spec.tables.empty()) {
        children.push_back(StringFileInfo(spec));
    }
    if (spec.withVarFileInfo) {
        children.push_back(VarFileInfo(spec));
    }
    const std::vector<uint8_t> fixed = FixedInfo(spec);
    // The root's value is the 52-byte fixed block, typed binary with its length in bytes.
    return Node("VS_VERSION_INFO", kBinary, static_cast<uint16_t>(fixed.size()), fixed, children);
}
