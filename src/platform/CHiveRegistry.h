// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "platform/IRegistry.h"

struct hive_h;

// The registry of an offline Windows system, read from its hive files with hivex. Each hive is mounted
// under the name of the root key it holds ("SOFTWARE", "SYSTEM"); keys outside the mounted hives do not
// exist (HARDWARE, for one, lives only in a running system's memory).
class CHiveRegistry : public IRegistry {
public:
    CHiveRegistry() = default;
    CHiveRegistry(const CHiveRegistry&) = delete;
    CHiveRegistry& operator=(const CHiveRegistry&) = delete;
    ~CHiveRegistry() override;

    // FALSE (with the reason in error) when the file is not a hive hivex can read. An empty root name
    // makes the hive's root the registry's root: a user's hive (NTUSER.DAT) read as "Software\...".
    bool Mount(const std::string& rootName, const std::string& hivePath, std::string& error);

protected:
    bool DoOpenKey(const CKeyPath& key) const override;
    bool DoReadValue(const CKeyPath& key, const std::string& name, SRegValue& value) const override;
    bool DoEnumSubkeys(const CKeyPath& key, std::vector<std::string>& names) const override;
    bool DoEnumValues(const CKeyPath& key, std::vector<std::string>& names) const override;
    bool DoReadSubkeyValues(const CKeyPath& key, const CSubkeyVisit& visit) const override;

private:
    struct SHive {
        std::string rootName;
        hive_h* handle;
    };
    bool Find(const CKeyPath& key, hive_h*& hive, size_t& node) const;

    std::vector<SHive> m_hives;
};
