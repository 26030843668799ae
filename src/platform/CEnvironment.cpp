// SPDX-License-Identifier: Apache-2.0
#include "platform/CEnvironment.h"

#include "platform/IRegistry.h"

// A linear search using Windows name matching. Setting "path" when "PATH" exists replaces the
// value but keeps the spelling "PATH" and its place in the list.
void CEnvironment::Set(const std::string& name, const std::string& value) {
    for (auto& var : m_vars) {
        if (IRegistry::SameName(var.first, name)) {
            var.second = value;
            return;
        }
    }
    m_vars.emplace_back(name, value);
}

bool CEnvironment::Get(const std::string& name, std::string& value) const {
    for (const auto& var : m_vars) {
        if (IRegistry::SameName(var.first, name)) {
            value = var.second;
            return true;
        }
    }
    return false;
}

CEnvironment::CLookup CEnvironment::Lookup() const {
    // The lookup captures this, so it must not outlive the environment.
    return [this](const std::string& name, std::string& value) { return Get(name, value); };
}

std::string CEnvironment::ExpandAll(const std::string& text, const CLookup& lookup) {
    std::string out;
    size_t pos = 0;
    // Each pass copies the text up to the next "%" pair, then either the value or the pair itself.
    // A "%" with no partner stops the loop and the rest is copied as it stands: "a%X%b%c" with X=1
    // gives "a1b%c".
    while (pos < text.size()) {
        const size_t open = text.find('%', pos);
        if (open == std::string::npos) break;
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(text, pos, open - pos);
        std::string value;
        const std::string name = text.substr(open + 1, close - open - 1);
        // An empty name ("%%") is never looked up and stays as written. The closing "%" of an
        // undefined pair is not reused as an opening one, so "%A%B%" with A undefined stays
        // "%A%B%".
        if (!name.empty() && lookup(name, value)) {
            out += value;
            pos = close + 1;
        } else {
            out.append(text, open, close + 1 - open);
            pos = close + 1;
        }
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string CEnvironment::ExpandFirst(const std::string& text, const CLookup& lookup) {
    const size_t open = text.find('%');
    if (open == std::string::npos) return text;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) return text;
    std::string value;
    if (!lookup(text.substr(open + 1, close - open - 1), value)) return text;
    // 260 characters, not bytes: a multibyte character is never cut.
    size_t chars = 0;
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) are counted. On reaching the
    // 261st character, the value is cut just before its lead byte, so that character's
    // continuation bytes go with it.
    for (size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && ++chars > 260) {
            value.resize(i);
            break;
        }
    }
    return value + text.substr(close + 1);
}
