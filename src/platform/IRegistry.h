// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SRegValue.h"

// The local-machine registry of a scan target. Key paths are relative to its root ("SOFTWARE\Microsoft\...",
// "SYSTEM\CurrentControlSet\Control\ProductOptions"); components are separated by "\" and, as on Windows,
// key and value names match ignoring case. "SYSTEM\CurrentControlSet" leads to the control set that
// "SYSTEM\Select" names as current, as it does on a running system. The empty value name is the default
// value. Nothing here changes the registry.
class IRegistry {
public:
    virtual ~IRegistry() = default;

    // TRUE when the key exists (what opening it for reading answers).
    bool OpenKey(const std::string& key) const;
    bool ReadValue(const std::string& key, const std::string& name, SRegValue& value) const;
    // Names of the direct subkeys, in the order Windows enumerates them.
    bool EnumSubkeys(const std::string& key, std::vector<std::string>& names) const;
    bool EnumValues(const std::string& key, std::vector<std::string>& names) const;

    bool ReadString(const std::string& key, const std::string& name, std::string& utf8) const;
    bool ReadDword(const std::string& key, const std::string& name, uint32_t& value) const;
    bool ReadMultiString(const std::string& key, const std::string& name, std::vector<std::string>& utf8) const;

    // Every direct subkey of a key with all of its values, one subkey at a time in enumeration order; a
    // visit answering FALSE ends the walk. FALSE when the key does not exist. One pass over a list of
    // thousands of entries (the installed programs), where a lookup per value would find each subkey
    // again from the root.
    using CValueList = std::vector<std::pair<std::string, SRegValue>>;
    using CSubkeyVisit = std::function<bool(const std::string& name, const CValueList& values)>;
    bool ReadSubkeyValues(const std::string& key, const CSubkeyVisit& visit) const;
    // The value of that name in a list, ignoring case; nullptr when absent.
    static const SRegValue* FindValue(const CValueList& values, const std::string& name);

    using CKeyPath = std::vector<std::string>;
    // "A\\B\C\" -> {"A", "B", "C"}: empty components are dropped.
    static CKeyPath SplitKey(const std::string& key);
    static bool SameName(const std::string& a, const std::string& b);
    // Upper-cased ASCII, the order Windows keeps subkeys in.
    static std::string SortKey(const std::string& name);

protected:
    virtual bool DoOpenKey(const CKeyPath& key) const = 0;
    virtual bool DoReadValue(const CKeyPath& key, const std::string& name, SRegValue& value) const = 0;
    virtual bool DoEnumSubkeys(const CKeyPath& key, std::vector<std::string>& names) const = 0;
    virtual bool DoEnumValues(const CKeyPath& key, std::vector<std::string>& names) const = 0;
    // Through the four above; a registry that can do better answers it itself.
    virtual bool DoReadSubkeyValues(const CKeyPath& key, const CSubkeyVisit& visit) const;

private:
    CKeyPath Resolve(const std::string& key) const;
    std::string CurrentControlSet() const;
};
