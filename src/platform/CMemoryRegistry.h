// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/IRegistry.h"

// A registry held in memory: for tests, for a Wine registry file once read, and as the description that
// CHiveBuilder and CWineRegistry write out. Setters take key paths as they stand (no control-set link) and
// create missing keys on the way.
class CMemoryRegistry : public IRegistry {
public:
    struct SNode {
        std::string name;
        std::map<std::string, std::unique_ptr<SNode>> children; // by SortKey(name)
        std::vector<std::pair<std::string, SRegValue>> values; // in the order they were set
    };

    // Windows refuses keys nested deeper than this; readers of outside registry files do the same.
    static constexpr size_t kMaxKeyDepth = 512;

    CMemoryRegistry();
    // Frees the tree without recursion: a key nested a million levels deep must not use up the stack.
    ~CMemoryRegistry() override;
    CMemoryRegistry(CMemoryRegistry&& other) noexcept : m_root(std::move(other.m_root)) {}
    // The tree given up goes with other, whose destructor frees it.
    CMemoryRegistry& operator=(CMemoryRegistry&& other) noexcept {
        std::swap(m_root, other.m_root);
        return *this;
    }

    void CreateKey(const std::string& key);
    void SetValue(const std::string& key, const std::string& name, const SRegValue& value);
    void SetString(const std::string& key, const std::string& name, const std::string& utf8, uint32_t type = kRegSz);
    void SetDword(const std::string& key, const std::string& name, uint32_t value);
    void SetMultiString(const std::string& key, const std::string& name, const std::vector<std::string>& utf8);
    bool DeleteValue(const std::string& key, const std::string& name);

    const SNode& Root() const { return *m_root; }
    const SNode* FindNode(const CKeyPath& key) const;

protected:
    bool DoOpenKey(const CKeyPath& key) const override;
    bool DoReadValue(const CKeyPath& key, const std::string& name, SRegValue& value) const override;
    bool DoEnumSubkeys(const CKeyPath& key, std::vector<std::string>& names) const override;
    bool DoEnumValues(const CKeyPath& key, std::vector<std::string>& names) const override;
    bool DoReadSubkeyValues(const CKeyPath& key, const CSubkeyVisit& visit) const override;

    SNode& MakeNode(const CKeyPath& key);
    void SetValueAt(const CKeyPath& key, const std::string& name, const SRegValue& value);

private:
    std::unique_ptr<SNode> m_root;
};
