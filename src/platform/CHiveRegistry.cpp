// SPDX-License-Identifier: Apache-2.0
#include "platform/CHiveRegistry.h"

#include <hivex.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A deleter for the buffers hivex returns, which the caller releases with free.
struct SFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using CMalloced = std::unique_ptr<T, SFree>;

} // namespace

// Each handle from Mount is closed once; copying is deleted, so no two objects own the same
// handle.
CHiveRegistry::~CHiveRegistry() {
    for (const SHive& hive : m_hives) {
        hivex_close(hive.handle);
    }
}

bool CHiveRegistry::Mount(const std::string& rootName, const std::string& hivePath, std::string& error) {
    // errno is cleared, so a failure that sets no errno reads "not a registry hive" rather than a
    // stale reason.
    errno = 0;
    hive_h* handle = hivex_open(hivePath.c_str(), 0);
    if (!handle) {
        error = hivePath + ": " + (errno ? std::strerror(errno) : "not a registry hive");
        return false;
    }
    // Hives are kept in mount order; Find and DoEnumSubkeys depend on that order.
    m_hives.push_back({rootName, handle});
    return true;
}

bool CHiveRegistry::Find(const CKeyPath& key, hive_h*& hive, size_t& node) const {
    // The first hive whose name matches key[0] (via SameName) answers, even if the rest of the
    // path is missing from it. A nameless hive answers any path, so hives mounted after one are
    // never searched.
    for (const SHive& h : m_hives) {
        // A hive mounted without a name is the root itself: the path starts inside it.
        const size_t first = h.rootName.empty() ? 0 : 1;
        if (first == 1 && (key.empty() || !SameName(h.rootName, key[0]))) {
            continue;
        }
        hive = h.handle;
        node = hivex_root(hive);
        // A missing child gives node 0, which ends the walk. For ["SOFTWARE","Classes"] on the
        // hive "SOFTWARE", the walk takes one step from its root.
        for (size_t i = first; i < key.size() && node != 0; ++i) {
            node = hivex_node_get_child(hive, node, key[i].c_str()); // ignores case
        }
        return node != 0;
    }
    return false;
}

bool CHiveRegistry::DoOpenKey(const CKeyPath& key) const {
    hive_h* hive = nullptr;
    size_t node = 0;
    return Find(key, hive, node);
}

bool CHiveRegistry::DoReadValue(const CKeyPath& key, const std::string& name, SRegValue& value) const {
    hive_h* hive = nullptr;
    size_t node = 0;
    if (!Find(key, hive, node)) {
        return false;
    }
    const hive_value_h v = hivex_node_get_value(hive, node, name.c_str()); // ignores case; "" is the default
    if (v == 0) {
        return false;
    }
    hive_type type{};
    size_t length = 0;
    // The raw bytes and type come back in one buffer, which is copied into value.data before it is
    // freed.
    CMalloced<char> bytes(hivex_value_value(hive, v, &type, &length));
    if (!bytes) {
        return false;
    }
    value.type = static_cast<uint32_t>(type);
    value.data.assign(bytes.get(), bytes.get() + length);
    return true;
}

bool CHiveRegistry::DoEnumSubkeys(const CKeyPath& key, std::vector<std::string>& names) const {
    hive_h* hive = nullptr;
    size_t node = 0;
    // With an empty path and named hives (or none), the root is virtual and its subkeys are the
    // mount names. Only the first hive decides: if it is nameless, the empty path lists that
    // hive's root.
    if (key.size() == 0 && (m_hives.empty() || !m_hives[0].rootName.empty())) {
        for (const SHive& h : m_hives) {
            names.push_back(h.rootName);
        }
        return true;
    }
    if (!Find(key, hive, node)) {
        return false;
    }
    CMalloced<hive_node_h> children(hivex_node_children(hive, node));
    if (!children) {
        return false;
    }
    // The arrays end with a 0 handle. A child whose name cannot be read is skipped and does not
    // fail the call.
    for (const hive_node_h* c = children.get(); *c != 0; ++c) {
        CMalloced<char> name(hivex_node_name(hive, *c));
        if (name) {
            names.emplace_back(name.get());
        }
    }
    return true;
}

bool CHiveRegistry::DoEnumValues(const CKeyPath& key, std::vector<std::string>& names) const {
    hive_h* hive = nullptr;
    size_t node = 0;
    if (!Find(key, hive, node)) {
        return false;
    }
    CMalloced<hive_value_h> values(hivex_node_values(hive, node));
    if (!values) {
        return false;
    }
    for (const hive_value_h* v = values.get(); *v != 0; ++v) {
        CMalloced<char> name(hivex_value_key(hive, *v));
        if (name) {
            names.emplace_back(name.get());
        }
    }
    return true;
}

bool CHiveRegistry::DoReadSubkeyValues(const CKeyPath& key, const CSubkeyVisit& visit) const {
    hive_h* hive = nullptr;
    size_t node = 0;
    if (!Find(key, hive, node)) {
        return false;
    }
    CMalloced<hive_node_h> children(hivex_node_children(hive, node));
    if (!children) {
        return false;
    }
    CValueList values;
    for (const hive_node_h* c = children.get(); *c != 0; ++c) {
        CMalloced<char> name(hivex_node_name(hive, *c));
        // The value list is fetched before the name check, and the v guard means a subkey whose
        // values cannot be read is still visited, with an empty list.
        CMalloced<hive_value_h> handles(hivex_node_values(hive, *c));
        if (!name) {
            continue;
        }
        // One list is reused for every subkey, so visit must copy anything it keeps past its own
        // call.
        values.clear();
        for (const hive_value_h* v = handles.get(); v && *v != 0; ++v) {
            CMalloced<char> valueName(hivex_value_key(hive, *v));
            hive_type type{};
            size_t length = 0;
            CMalloced<char> bytes(hivex_value_value(hive, *v, &type, &length));
            // A value whose name or data cannot be read is left out of the list.
            if (!valueName || !bytes) {
                continue;
            }
            SRegValue value;
            value.type = static_cast<uint32_t>(type);
            value.data.assign(bytes.get(), bytes.get() + length);
            values.emplace_back(valueName.get(), std::move(value));
        }
        // visit returning false ends the walk early; the call still returns true.
        if (!visit(name.get(), values)) {
            break;
        }
    }
    return true;
}
