// SPDX-License-Identifier: Apache-2.0
#include "platform/CMemoryRegistry.h"

// Builds an empty tree whose root node has no name, so an empty key path resolves to the root.
CMemoryRegistry::CMemoryRegistry() : m_root(std::make_unique<SNode>()) {}

// Every node is moved onto an explicit stack and its children are detached before it is released,
// so freeing a deep chain never recurses.
CMemoryRegistry::~CMemoryRegistry() {
    std::vector<std::unique_ptr<SNode>> pending;
    pending.push_back(std::move(m_root));
    while (!pending.empty()) {
        std::unique_ptr<SNode> node = std::move(pending.back());
        pending.pop_back();
        // A moved-from registry has a null root, and the move constructor leaves other in exactly
        // that state.
        if (!node) continue;
        // The children leave before the node goes, so its destructor finds only empty slots.
        for (auto& [sortKey, child] : node->children) pending.push_back(std::move(child));
    }
}

// Each path part is looked up by its SortKey, so any spelling with the same SortKey finds the
// node; an empty path gives the root and a missing part gives null.
const CMemoryRegistry::SNode* CMemoryRegistry::FindNode(const CKeyPath& key) const {
    const SNode* node = m_root.get();
    for (const std::string& part : key) {
        const auto it = node->children.find(SortKey(part));
        if (it == node->children.end()) {
            return nullptr;
        }
        node = it->second.get();
    }
    return node;
}

// Missing keys are created along the way, and a key keeps the spelling it was first created with,
// which is the name that later enumerations return.
CMemoryRegistry::SNode& CMemoryRegistry::MakeNode(const CKeyPath& key) {
    SNode* node = m_root.get();
    for (const std::string& part : key) {
        auto& slot = node->children[SortKey(part)];
        if (!slot) {
            slot = std::make_unique<SNode>();
            slot->name = part;
        }
        node = slot.get();
    }
    return *node;
}

void CMemoryRegistry::CreateKey(const std::string& key) { MakeNode(SplitKey(key)); }

void CMemoryRegistry::SetValue(const std::string& key, const std::string& name, const SRegValue& value) {
    SetValueAt(SplitKey(key), name, value);
}

// A value whose name matches by SameName is overwritten in place, keeping its first spelling and
// position; only a new name is appended, so values keep their set order.
void CMemoryRegistry::SetValueAt(const CKeyPath& key, const std::string& name, const SRegValue& value) {
    SNode& node = MakeNode(key);
    for (auto& [existing, v] : node.values) {
        if (SameName(existing, name)) {
            v = value;
            return;
        }
    }
    node.values.emplace_back(name, value);
}

void CMemoryRegistry::SetString(const std::string& key, const std::string& name, const std::string& utf8,
                                uint32_t type) {
    SetValue(key, name, SRegValue::String(utf8, type));
}

void CMemoryRegistry::SetDword(const std::string& key, const std::string& name, uint32_t value) {
    SetValue(key, name, SRegValue::Dword(value));
}

void CMemoryRegistry::SetMultiString(const std::string& key, const std::string& name,
                                     const std::vector<std::string>& utf8) {
    SetValue(key, name, SRegValue::MultiString(utf8));
}

bool CMemoryRegistry::DeleteValue(const std::string& key, const std::string& name) {
    // The key is checked first so that deleting from a missing key does not create it; MakeNode
    // then only finds the existing node, as a non-const reference.
    if (!FindNode(SplitKey(key))) {
        return false;
    }
    auto& values = MakeNode(SplitKey(key)).values;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (SameName(it->first, name)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

bool CMemoryRegistry::DoOpenKey(const CKeyPath& key) const { return FindNode(key) != nullptr; }

bool CMemoryRegistry::DoReadValue(const CKeyPath& key, const std::string& name, SRegValue& value) const {
    const SNode* node = FindNode(key);
    if (!node) {
        return false;
    }
    for (const auto& [existing, v] : node->values) {
        if (SameName(existing, name)) {
            value = v;
            return true;
        }
    }
    return false;
}

// Names are appended to whatever the caller's vector already holds, in the map's SortKey order,
// not in creation order.
bool CMemoryRegistry::DoEnumSubkeys(const CKeyPath& key, std::vector<std::string>& names) const {
    const SNode* node = FindNode(key);
    if (!node) {
        return false;
    }
    for (const auto& [sortKey, child] : node->children) {
        names.push_back(child->name);
    }
    return true;
}

bool CMemoryRegistry::DoEnumValues(const CKeyPath& key, std::vector<std::string>& names) const {
    const SNode* node = FindNode(key);
    if (!node) {
        return false;
    }
    for (const auto& [name, v] : node->values) {
        names.push_back(name);
    }
    return true;
}

// A visitor that returns false stops the walk early, and the call still reports true because the
// key exists.
bool CMemoryRegistry::DoReadSubkeyValues(const CKeyPath& key, const CSubkeyVisit& visit) const {
    const SNode* node = FindNode(key);
    if (!node) {
        return false;
    }
    for (const auto& [sortKey, child] : node->children) {
        if (!visit(child->name, child->values)) {
            break;
        }
    }
    return true;
}
