// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/CMemoryRegistry.h"

// Makes registry hive files, for offline Windows targets built by tests, the demo and the benchmarks.
// hivex can change a hive but not create one, so the smallest hive it accepts (one 4 KiB base block, one
// 4 KiB bin with a root key and a shared security cell) is written first, then filled through hivex.
class CHiveBuilder {
public:
    // Writes every key and value below `rootKey` of the registry ("SOFTWARE", "SYSTEM") as a hive file.
    // FALSE with the reason in error.
    static bool Write(const CMemoryRegistry& registry, const std::string& rootKey, const std::string& path,
                      std::string& error);
    // The empty hive with a root key of that name.
    static std::vector<uint8_t> EmptyHive(const std::string& rootName);
};
