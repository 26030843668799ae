// SPDX-License-Identifier: Apache-2.0
#include "app/CSetting.h"

#include "core/CIniFile.h"
#include "core/CUtility.h"

namespace {
// Each call reads the file again with no cache. An absent key, or one the file cannot give, reads
// as 0.
int Read(const char* key) {
    return CIniFile::GetInt(TheUtility().GetSettingPath(), CUtility::kSettingSection, key, 0);
}
// Any non-zero value is stored as "1" and zero as "0". For example, Save(5, 0) writes
// DetailSearch=1 and EndClose=0.
bool Write(const char* key, int value) {
    return CIniFile::WriteString(TheUtility().GetSettingPath(), CUtility::kSettingSection, key,
                                 CUtility::IntToText(value != 0 ? 1 : 0));
}
} // namespace

int CSetting::DetailSearch() { return Read("DetailSearch"); }
int CSetting::EndClose() { return Read("EndClose"); }

bool CSetting::Save(int detailSearch, int endClose) {
    // The second write comes before "&& ok", so EndClose is still written when DetailSearch
    // failed. FALSE means either write failed.
    bool ok = Write("DetailSearch", detailSearch);
    return Write("EndClose", endClose) && ok;
}

int CSetting::InstalledSearch() { return Read("InstalledSearch"); }

bool CSetting::SaveInstalledSearch(int installedSearch) { return Write("InstalledSearch", installedSearch); }

std::string CSetting::UpdateUrl() {
    std::string url = CUtility::Trim(
        CIniFile::GetString(TheUtility().GetSettingPath(), CUtility::kSettingSection, "UpdateUrl", ""));
    // A value of only spaces trims to empty, so it falls back to the built-in address like an
    // absent key.
    return url.empty() ? CUtility::LoadText(CUtility::kIdsUpdateBaseUrl) : url;
}

int CSetting::UpdateTimeout() {
    const int seconds = CIniFile::GetInt(TheUtility().GetSettingPath(), CUtility::kSettingSection, "UpdateTimeout", 0);
    // Zero, a negative number and an absent key all give 120. For example, "-5" gives 120 and "30"
    // gives 30.
    return seconds > 0 ? seconds : 120;
}

std::string CSetting::UpdatePublicKey() {
    return CUtility::Trim(
        CIniFile::GetString(TheUtility().GetSettingPath(), CUtility::kSettingSection, "UpdatePublicKey", ""));
}

// An absent key reads as "", which is not "0", so the signature is required by default.
bool CSetting::UpdateRequireSignature() {
    // Only a plain "0" turns the check off: a typo must not.
    return CUtility::Trim(CIniFile::GetString(TheUtility().GetSettingPath(), CUtility::kSettingSection,
                                              "UpdateRequireSignature", "")) != "0";
}

namespace {
const char* const kLastScanSection = "LastScan";
} // namespace

std::string CSetting::LastGroupName() {
    return CIniFile::GetString(TheUtility().GetSettingPath(), kLastScanSection, "GroupName", "");
}

int CSetting::LastPcKind() {
    const int kind = CIniFile::GetInt(TheUtility().GetSettingPath(), kLastScanSection, "PcKind", -1);
    // Only 0 and 1 pass through. Any other stored number, such as 2, and an absent key (read as
    // -1) both give -1.
    return kind == 0 || kind == 1 ? kind : -1;
}

// pcKind is written as given, unchecked; LastPcKind filters it when it is read back. Both keys are
// written even when the first write fails.
bool CSetting::SaveLastScan(const std::string& groupName, int pcKind) {
    const std::string path = TheUtility().GetSettingPath();
    bool ok = CIniFile::WriteString(path, kLastScanSection, "GroupName", groupName);
    return CIniFile::WriteString(path, kLastScanSection, "PcKind", CUtility::IntToText(pcKind)) && ok;
}
