// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "platform/CMemoryRegistry.h"
#include "tools/CPcManifest.h"

// Builds one sample PC as an offline Windows system: its files under a folder that stands for drive C:,
// its registry as the SOFTWARE and SYSTEM hives in the Windows folder's System32\config, or for a Wine
// prefix as system.reg beside drive_c.
class CPcBuilder {
public:
    // Builds the PC under outDir/<id>. root receives the folder a scan takes as drive C: (outDir/<id>, or
    // outDir/<id>/drive_c for a Wine prefix). FALSE with the reason in error.
    static bool Build(const SPcSpec& pc, const std::string& outDir, std::string& root, std::string& error);

    // The root key's name in a user's hive file (NTUSER.DAT), as Windows makes it.
    static constexpr const char* kUserHiveRoot = "$$$PROTO.HIV";

    // The machine registry the PC describes (what Build writes out).
    static void DescribeRegistry(const SPcSpec& pc, CMemoryRegistry& registry);
    // A profile's own registry, its keys under prefix ("" for Wine's user.reg, kUserHiveRoot + "\\" for
    // a hive file).
    static void DescribeUserRegistry(const SPcSpec& pc, const std::string& user, const std::string& prefix,
                                     CMemoryRegistry& registry);
    // The profile folder of a user ("C:\Documents and Settings\kim" before Vista, "C:\Users\kim" later).
    static std::string ProfileFolder(const SPcSpec& pc, const std::string& user);
    // The Windows folder as the PC reports it ("C:\WINDOWS").
    static std::string WindowsFolder(const SPcSpec& pc);
    // The folder of the hives under the Windows folder: "system32\config" before Vista, "System32\config"
    // from Vista on, as the systems spell them.
    static std::string ConfigFolder(const SPcSpec& pc);
};
