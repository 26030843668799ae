// SPDX-License-Identifier: Apache-2.0
#include "platform/SRegValue.h"

#include "core/CControlText.h"
#include "platform/CLittleEndian.h"
#include "platform/CUtf16.h"

namespace {

// The text of a value, as every reader of the registry gets it: a registry is the scanned system's, and a
// control character in a value must neither break a row nor reach a page or the terminal.
std::string Text(const uint8_t* bytes, size_t byteCount) {
    std::string utf8 = CUtf16::ToUtf8(bytes, byteCount);
    CControlText::Clean(utf8);
    return utf8;
}

}  // namespace

SRegValue SRegValue::String(const std::string& utf8, uint32_t type) {
    return SRegValue{type, CUtf16::BytesFromUtf8(utf8, true)};
}

SRegValue SRegValue::Dword(uint32_t value) {
    SRegValue v{kRegDword, {}};
    CLittleEndian::Append32(v.data, value);
    return v;
}

SRegValue SRegValue::MultiString(const std::vector<std::string>& utf8) {
    SRegValue v{kRegMultiSz, {}};
    for (const std::string& s : utf8) {
        const std::vector<uint8_t> bytes = CUtf16::BytesFromUtf8(s, true);
        v.data.insert(v.data.end(), bytes.begin(), bytes.end());
    }
    CLittleEndian::Append16(v.data, 0);
    return v;
}

SRegValue SRegValue::Binary(const std::vector<uint8_t>& bytes, uint32_t type) { return SRegValue{type, bytes}; }

bool SRegValue::GetString(std::string& utf8) const {
    if (!GetRawString(utf8)) return false;
    CControlText::Clean(utf8);
    return true;
}

bool SRegValue::GetRawString(std::string& utf8) const {
    if (type != kRegSz && type != kRegExpandSz && type != kRegMultiSz) {
        return false;
    }
    utf8 = CUtf16::ToUtf8(data.data(), data.size());
    return true;
}

bool SRegValue::GetDword(uint32_t& value) const {
    if (type != kRegDword || data.size() < 4) {
        return false;
    }
    value = CLittleEndian::Get32(data.data());
    return true;
}

bool SRegValue::GetMultiString(std::vector<std::string>& utf8) const {
    if (type != kRegMultiSz && type != kRegSz && type != kRegExpandSz) {
        return false;
    }
    utf8.clear();
    size_t start = 0;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        if (CLittleEndian::Get16(data.data() + i) != 0) {
            continue;
        }
        if (i == start) {
            break; // the empty string that ends the list
        }
        utf8.push_back(Text(data.data() + start, i - start));
        start = i + 2;
    }
    if (start + 1 < data.size() && CLittleEndian::Get16(data.data() + start) != 0) {
        utf8.push_back(Text(data.data() + start, data.size() - start));  // list without its last NUL
    }
    return true;
}
