// SPDX-License-Identifier: Apache-2.0
#include "scan/CUninstallList.h"

#include <algorithm>

#include "core/CTextCodec.h"
#include "core/CUtility.h"

namespace {

// The text of a string value, trimmed and on one line; empty when absent or not a string.
std::string Text(const IRegistry::CValueList& values, const char* name) {
    const SRegValue* value = IRegistry::FindValue(values, name);
    std::string text;
    // A missing or non-string value answers empty, the same as an empty string.
    if (!value || !value->GetString(text)) return {};
    return CUtility::Trim(CUtility::FlattenText(text));
}

bool IsUpdate(const std::string& releaseType) {
    const std::string type = AsciiLower(releaseType);
    // "Update", "Security Update", "Critical Update", "Update Rollup", "Hotfix", "Service Pack".
    return type.find("update") != std::string::npos || type.find("hotfix") != std::string::npos ||
           type == "service pack";
}

bool EndsWithExe(const std::string& name) {
    // The size must be over 4, so a bare ".exe" does not count as a name.
    return name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".exe";
}

}  // namespace

// One entry is reused across subkeys; when Shown answers true it overwrites all five fields before
// the visit sees them.
bool CUninstallList::Read(const IRegistry& registry, const std::string& key, const CVisit& visit) {
    SEntry entry;
    return registry.ReadSubkeyValues(key,
                                     [&](const std::string& subkey, const IRegistry::CValueList& values) {
                                         // A hidden entry answers true and the walk goes on; only
                                         // the visit answering false stops it.
                                         return !Shown(values, entry) || visit(subkey, entry);
                                     });
}

bool CUninstallList::Shown(const IRegistry::CValueList& values, SEntry& entry) {
    const std::string name = Text(values, "DisplayName");
    if (name.empty()) return false;
    uint32_t component = 0;
    const SRegValue* system = IRegistry::FindValue(values, "SystemComponent");
    // Only a DWORD SystemComponent equal to 1 hides the entry; other values or types keep it.
    if (system && system->GetDword(component) && component == 1) return false;
    // Child entries that name a parent key are hidden, as are updates, hotfixes and service packs.
    if (!Text(values, "ParentKeyName").empty() || IsUpdate(Text(values, "ReleaseType"))) return false;

    entry.product = name;
    entry.company = Text(values, "Publisher");
    entry.version = Text(values, "DisplayVersion");
    entry.exeFile = ExeFromIcon(Text(values, "DisplayIcon"));
    std::string location = Text(values, "InstallLocation");
    // Quotes and trailing separators are removed: a quoted "C:\App\" becomes "C:\App".
    std::erase(location, '"');
    location = CUtility::Trim(location);
    while (!location.empty() && (location.back() == '\\' || location.back() == '/')) location.pop_back();
    entry.location = location;
    return true;
}

std::string CUninstallList::ExeFromIcon(const std::string& icon) {
    std::string path = icon;
    std::erase(path, '"');
    // The icon's index in the file: "app.exe,0", "app.exe,-101".
    if (const size_t comma = path.find_last_of(','); comma != std::string::npos) {
        std::string index = CUtility::Trim(path.substr(comma + 1));
        if (!index.empty() && index[0] == '-') index.erase(0, 1);
        if (!index.empty() &&
            std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            path.erase(comma);
        }
    }
    path = CUtility::Trim(path);
    const size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only a name ending in ".exe", in any case, is returned; anything else answers empty.
    return EndsWithExe(name) ? name : std::string();
}
