// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "platform/IScanTarget.h"

class IRegistry;

// The machine description of a scanned Windows system in the fixed texts that IPT files store and the
// collection step groups by: the processor description and the operating-system edition name. Both are
// pure functions of what the target answers, so an offline system is described as it would describe
// itself. The price of an edition is CUtility::GetOsPrice.
class CMachineInfo {
public:
    // ProcessorNameString (or Identifier without its quotes) of the first processor's key, trimmed; when
    // that gives nothing, the description built from the system information. registry may be null.
    static std::string GetCpuName(const IRegistry* registry, const SSystemInfo& info);
    // "%s %s Revision %x" from architecture, level and revision.
    static std::string CpuNameFromSystemInfo(const SSystemInfo& info);

    // The edition name, such as "WindowsXP(Pro)"; empty when the version is unknown or names no edition.
    // The registry is read only for a system that answered the basic record alone (its ProductOptions).
    static std::string GetOsName(const SOsVersion& version, const SSystemInfo& info, const IRegistry* registry);

    // What GetVersionEx and GetProductInfo would answer on the system whose registry this is; known is
    // FALSE when the registry records no version.
    static SOsVersion OsVersionFromRegistry(const IRegistry& registry);
    // What GetSystemInfo would answer, from the processor variables the system sets for every program
    // (PROCESSOR_ARCHITECTURE, PROCESSOR_LEVEL, PROCESSOR_REVISION of Session Manager\Environment).
    static SSystemInfo SystemInfoFromRegistry(const IRegistry& registry);

    // "x86" 0, "AMD64" 9, "IA64" 6, ...; 0xFFFF for a name Windows does not know.
    static uint16_t ArchitectureFromName(const std::string& name);
    // The PRODUCT_* number of an EditionID ("Business" 6); 0 (undefined) for an unknown edition.
    static uint32_t ProductFromEditionId(const std::string& editionId);
    // VER_SUITE_* bits of the ProductSuite names ("Enterprise" 0x2, "Personal" 0x200, ...).
    static uint16_t SuiteMaskFromNames(const std::vector<std::string>& names);

    static constexpr const char* kCpuKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    static constexpr const char* kNtVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    static constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    static constexpr const char* kProductOptionsKey = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
    static constexpr const char* kEnvironmentKey =
        "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
};
