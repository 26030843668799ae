// SPDX-License-Identifier: Apache-2.0
#include "platform/CVersionBlock.h"

#include <algorithm>

#include "core/CTextCodec.h"
#include "platform/CLittleEndian.h"
#include "platform/CUtf16.h"

namespace {
constexpr size_t kHeaderSize = 6; // wLength, wValueLength, wType
constexpr size_t kMaxDepth = 8;   // real resources have four levels
} // namespace

bool CVersionBlock::Parse(const std::vector<uint8_t>& data, size_t offset, size_t limit) {
    // Clamping to the buffer keeps a caller's oversized limit from reading past the data.
    limit = std::min(limit, data.size());
    if (offset >= limit || limit - offset < kHeaderSize) {
        return false;
    }
    const uint8_t* p = data.data() + offset;
    const size_t length = CLittleEndian::Get16(p);
    const size_t valueLength = CLittleEndian::Get16(p + 2);
    m_bText = CLittleEndian::Get16(p + 4) == 1;
    if (length < kHeaderSize) {
        return false; // also what keeps every walk moving forward
    }
    // Cutting to limit means a child that claims more than its parent stops at the parent's end,
    // so the parent's walk ends with it.
    m_end = std::min(offset + length, limit);
    size_t keyEnd = offset + kHeaderSize;
    std::u16string key;
    // Each key unit must lie wholly before m_end. A key whose NUL is not inside the node fails the
    // parse.
    for (;; keyEnd += 2) {
        if (keyEnd + 2 > m_end) {
            return false;
        }
        const char16_t unit = CLittleEndian::Get16(data.data() + keyEnd);
        if (unit == 0) {
            break;
        }
        key += unit;
    }
    m_key = CUtf16::ToUtf8(key);
    // For a node at 0 with the 15-unit key VS_VERSION_INFO, the NUL sits at 36, keyEnd + 2 = 38,
    // and the value starts at Align4(38) = 40.
    m_valueOffset = std::min(Align4(keyEnd + 2), m_end);
    // A text value's length counts units, so 5 becomes 10 bytes. Either way it is clipped to what
    // remains of the node.
    m_valueSize = std::min(m_bText ? valueLength * 2 : valueLength, m_end - m_valueOffset);
    m_childrenOffset = std::min(Align4(m_valueOffset + m_valueSize), m_end);
    return true;
}

std::string CVersionBlock::Text(const std::vector<uint8_t>& data) const {
    if (m_valueSize == 0) {
        return std::string();
    }
    // Tools disagree on whether the length counts units or bytes; the NUL ends the text either way.
    return CUtf16::ToUtf8(data.data() + m_valueOffset, m_end - m_valueOffset);
}

bool CVersionBlock::FindChild(const std::vector<uint8_t>& data, const std::string& lowerName,
                              CVersionBlock& child) const {
    // Children are tried in order and the first matching key wins. A child that fails to parse
    // ends the search with FALSE.
    size_t offset = m_childrenOffset;
    while (offset < m_end) {
        if (!child.Parse(data, offset, m_end)) {
            return false;
        }
        if (AsciiLower(child.Key()) == lowerName) {
            return true;
        }
        // Parse refuses lengths under 6, so End is past offset and each step moves forward. A
        // child cut at the limit ends the loop.
        offset = Align4(child.End());
    }
    return false;
}

bool CVersionBlock::Find(const std::vector<uint8_t>& data, const std::string& subBlock, CVersionBlock& found) {
    CVersionBlock node;
    if (!node.Parse(data, 0, data.size())) {
        return false;
    }
    size_t depth = 0;
    size_t start = 0;
    // The path is split on backslashes and empty pieces are skipped, so a leading "\" or a doubled
    // "\\" is harmless and "\" alone leaves the root. Each non-empty piece counts toward
    // kMaxDepth.
    while (start < subBlock.size()) {
        size_t stop = subBlock.find('\\', start);
        if (stop == std::string::npos) {
            stop = subBlock.size();
        }
        if (stop > start) {
            CVersionBlock child;
            if (++depth > kMaxDepth || !node.FindChild(data, AsciiLower(subBlock.substr(start, stop - start)), child)) {
                return false;
            }
            node = child;
        }
        start = stop + 1;
    }
    found = node;
    return true;
}
