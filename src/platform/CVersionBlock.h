// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One node of a version resource (VS_VERSIONINFO, StringFileInfo, a string table, a string, VarFileInfo,
// Translation): a 16-bit length, the value's length, the value's type (1 text, 0 binary), a NUL-terminated
// UTF-16 key, the value and the children, each starting on a 32-bit boundary of the resource.
class CVersionBlock {
public:
    // Reads the node at offset; its length is cut to limit. FALSE for a node that cannot be one (too
    // short, key without its NUL), which ends the walk of its parent's children.
    bool Parse(const std::vector<uint8_t>& data, size_t offset, size_t limit);

    // Walks from the root node along "\StringFileInfo\040904b0\CompanyName" ("\" alone is the root).
    // Names are compared ignoring the case of ASCII letters, as Windows does.
    static bool Find(const std::vector<uint8_t>& data, const std::string& subBlock, CVersionBlock& found);

    const std::string& Key() const { return m_key; } // UTF-8
    bool IsText() const { return m_bText; }
    size_t ValueOffset() const { return m_valueOffset; }
    // In bytes, cut to the node's end. A text node's length field counts UTF-16 units.
    size_t ValueSize() const { return m_valueSize; }
    // The value of a text node, up to its NUL or the node's end; empty when the length field says 0.
    std::string Text(const std::vector<uint8_t>& data) const;
    size_t ChildrenOffset() const { return m_childrenOffset; }
    size_t End() const { return m_end; }

    static size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

private:
    bool FindChild(const std::vector<uint8_t>& data, const std::string& lowerName, CVersionBlock& child) const;

    std::string m_key;
    size_t m_valueOffset = 0;
    size_t m_valueSize = 0;
    size_t m_childrenOffset = 0;
    size_t m_end = 0;
    bool m_bText = false;
};
