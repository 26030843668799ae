// SPDX-License-Identifier: Apache-2.0
#include "platform/IRegistry.h"

#include <cstdio>

#include "core/CTextCodec.h"

// Walks from separator to separator, with start running up to key.size() inclusive so the last
// component is taken; "A\\B\C\" yields "A", skips the empty piece at 2, then "B" and "C", and ends
// with start at 8. An empty key gives an empty path.
IRegistry::CKeyPath IRegistry::SplitKey(const std::string& key) {
    CKeyPath parts;
    size_t start = 0;
    while (start <= key.size()) {
        size_t stop = key.find('\\', start);
        if (stop == std::string::npos) {
            stop = key.size();
        }
        if (stop > start) {
            parts.push_back(key.substr(start, stop - start));
        }
        start = stop + 1;
    }
    return parts;
}

bool IRegistry::SameName(const std::string& a, const std::string& b) {
    // Comparing lengths first avoids lowering both names when they cannot match.
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

std::string IRegistry::SortKey(const std::string& name) {
    std::string upper = name;
    // Only a-z change, so the bytes of UTF-8 characters keep their values.
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// The control set that "CurrentControlSet" stands for: the one Select\Current names; else the target of
// the link value a Wine registry keeps on the key itself; else the key as it stands, when it is a real key;
// else ControlSet001.
std::string IRegistry::CurrentControlSet() const {
    SRegValue value;
    uint32_t current = 0;
    // Accepting only 1 to 999 keeps the number at three digits, e.g. Current = 2 gives
    // "ControlSet002", which is used only when that key exists.
    if (DoReadValue({"SYSTEM", "Select"}, "Current", value) && value.GetDword(current) && current > 0 &&
        current < 1000) {
        char name[32];
        std::snprintf(name, sizeof name, "ControlSet%03u", current);
        if (DoOpenKey({"SYSTEM", name})) {
            return name;
        }
    }
    std::string target;
    // The link target is a full path; its last component, such as "ControlSet001" from a path
    // ending in "\ControlSet001", names the set.
    if (DoReadValue({"SYSTEM", "CurrentControlSet"}, "SymbolicLinkValue", value) && value.type == kRegLink &&
        value.GetString(target) && target.rfind('\\') != std::string::npos) {
        const std::string name = target.substr(target.rfind('\\') + 1);
        if (DoOpenKey({"SYSTEM", name})) {
            return name;
        }
    }
    std::vector<std::string> children;
    // A CurrentControlSet with subkeys holds the data itself rather than being only a link.
    if (DoEnumSubkeys({"SYSTEM", "CurrentControlSet"}, children) && !children.empty()) {
        return "CurrentControlSet";
    }
    return DoOpenKey({"SYSTEM", "ControlSet001"}) ? "ControlSet001" : "CurrentControlSet";
}

IRegistry::CKeyPath IRegistry::Resolve(const std::string& key) const {
    CKeyPath path = SplitKey(key);
    if (path.size() >= 2 && SameName(path[0], "SYSTEM") && SameName(path[1], "CurrentControlSet")) {
        // Only the second component is replaced, matched ignoring case, e.g.
        // "system\currentcontrolset\Services" becomes {"system", "ControlSet001", "Services"}; the
        // set is worked out again on every call through here.
        path[1] = CurrentControlSet();
    }
    return path;
}

bool IRegistry::OpenKey(const std::string& key) const { return DoOpenKey(Resolve(key)); }

bool IRegistry::ReadValue(const std::string& key, const std::string& name, SRegValue& value) const {
    return DoReadValue(Resolve(key), name, value);
}

bool IRegistry::EnumSubkeys(const std::string& key, std::vector<std::string>& names) const {
    // Cleared first so that names from an earlier call never remain.
    names.clear();
    return DoEnumSubkeys(Resolve(key), names);
}

bool IRegistry::EnumValues(const std::string& key, std::vector<std::string>& names) const {
    names.clear();
    return DoEnumValues(Resolve(key), names);
}

bool IRegistry::ReadString(const std::string& key, const std::string& name, std::string& utf8) const {
    SRegValue value;
    return ReadValue(key, name, value) && value.GetString(utf8);
}

bool IRegistry::ReadDword(const std::string& key, const std::string& name, uint32_t& v) const {
    SRegValue value;
    return ReadValue(key, name, value) && value.GetDword(v);
}

bool IRegistry::ReadMultiString(const std::string& key, const std::string& name,
                                std::vector<std::string>& utf8) const {
    SRegValue value;
    return ReadValue(key, name, value) && value.GetMultiString(utf8);
}

bool IRegistry::ReadSubkeyValues(const std::string& key, const CSubkeyVisit& visit) const {
    return DoReadSubkeyValues(Resolve(key), visit);
}

bool IRegistry::DoReadSubkeyValues(const CKeyPath& key, const CSubkeyVisit& visit) const {
    std::vector<std::string> names;
    if (!DoEnumSubkeys(key, names)) {
        return false;
    }
    // One path and two lists are reused for every subkey, with only the last component replaced.
    CKeyPath child = key;
    child.emplace_back();
    std::vector<std::string> valueNames;
    CValueList values;
    for (const std::string& name : names) {
        child.back() = name;
        valueNames.clear();
        values.clear();
        // A subkey whose values cannot be listed, or a value that cannot be read, is still
        // visited, with fewer or no values.
        DoEnumValues(child, valueNames);
        for (const std::string& valueName : valueNames) {
            SRegValue value;
            if (DoReadValue(child, valueName, value)) {
                values.emplace_back(valueName, std::move(value));
            }
        }
        if (!visit(name, values)) {
            break;
        }
    }
    // TRUE also when a visit ended the walk early; only a key that cannot be enumerated answers
    // FALSE.
    return true;
}

// Returns the first matching name in list order.
const SRegValue* IRegistry::FindValue(const CValueList& values, const std::string& name) {
    for (const auto& [valueName, value] : values) {
        if (SameName(valueName, name)) {
            return &value;
        }
    }
    return nullptr;
}
