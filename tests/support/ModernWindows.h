// SPDX-License-Identifier: Apache-2.0
#pragma once
// What Windows 7 and later write about themselves in the registry, for the tests that name them from it.
#include <cstdint>
#include <string>

#include "platform/CMemoryRegistry.h"

struct SModernWindows {
    const char* currentVersion;
    int major; // CurrentMajorVersionNumber (minor 0); -1: none, as before Windows 10
    const char* build;
    const char* productType;      // ProductOptions; nullptr: no SYSTEM hive
    const char* installationType; // nullptr: none
    const char* editionId;        // nullptr: none
    const char* productName;
};

inline void DescribeModernWindows(CMemoryRegistry& r, const SModernWindows& w) {
    const std::string nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    r.SetString(nt, "CurrentVersion", w.currentVersion);
    if (w.major >= 0) {
        r.SetDword(nt, "CurrentMajorVersionNumber", static_cast<uint32_t>(w.major));
        r.SetDword(nt, "CurrentMinorVersionNumber", 0);
    }
    r.SetString(nt, "CurrentBuildNumber", w.build);
    r.SetString(nt, "CurrentBuild", w.build);
    if (w.productType) r.SetString("SYSTEM\\ControlSet001\\Control\\ProductOptions", "ProductType", w.productType);
    if (w.installationType) r.SetString(nt, "InstallationType", w.installationType);
    if (w.editionId) r.SetString(nt, "EditionID", w.editionId);
    r.SetString(nt, "ProductName", w.productName);
}
