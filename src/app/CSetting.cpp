#include "app/CSetting.h"

#include "core/CIniFile.h"
#include "core/CUtility.h"

namespace {
int Read(const char* key) {
    return CIniFile::GetInt(TheUtility().GetSettingPath(), CUtility::kSettingSection, key, 0);
}
bool Write(const char* key, int value) {
    return CIniFile::WriteString(TheUtility().GetSettingPath(), CUtility::kSettingSection, key,
                                 CUtility::IntToText(value != 0 ? 1 : 0));
}
} // namespace

int CSetting::DetailSearch() { return Read("DetailSearch"); }
int CSetting::EndClose() { return Read("EndClose"); }

bool CSetting::Save(int detailSearch, int endClose) {
    bool ok = Write("DetailSearch", detailSearch);
    return Write("EndClose", endClose) && ok;
}

std::string CSetting::UpdateUrl() {
    std::string url = CUtility::Trim(
        CIniFile::GetString(TheUtility().GetSettingPath(), CUtility::kSettingSection, "UpdateUrl", ""));
    return url.empty() ? CUtility::LoadText(CUtility::kIdsUpdateBaseUrl) : url;
}

int CSetting::UpdateTimeout() {
    const int seconds = CIniFile::GetInt(TheUtility().GetSettingPath(), CUtility::kSettingSection, "UpdateTimeout", 0);
    return seconds > 0 ? seconds : 120;
}
