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
