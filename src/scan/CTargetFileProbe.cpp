// SPDX-License-Identifier: Apache-2.0
#include "scan/CTargetFileProbe.h"

#include <vector>

#include "platform/ITargetFiles.h"
#include "refdata/CDiskFileProbe.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

bool CTargetFileProbe::Exists(const std::string& folder, const std::string& pattern) const {
    std::string_view rest(pattern);
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    // Leading separators are dropped, and a pattern made only of separators answers false.
    return !rest.empty() && ExistsFrom(folder, rest);
}

bool CTargetFileProbe::ExistsFrom(const std::string& folder, std::string_view rest) const {
    size_t cut = 0;
    while (cut < rest.size() && !IsSeparator(rest[cut])) ++cut;
    const std::string_view level = rest.substr(0, cut);
    std::string_view below = rest.substr(cut);
    while (!below.empty() && IsSeparator(below.front())) below.remove_prefix(1);

    std::vector<STargetEntry> entries;
    // A folder that cannot be listed answers false.
    if (!m_files.List(folder, false, entries)) return false;
    // A folder listing on the host also holds "." and "..", which a pattern such as "*" matches.
    if (below.empty() && (CDiskFileProbe::Match(level, ".") || CDiskFileProbe::Match(level, ".."))) return true;
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const STargetEntry& entry : entries) {
        if (!CDiskFileProbe::Match(level, entry.name)) continue;
        if (below.empty()) return true;
        // Only folders are descended into, and the first full match ends the search.
        if (entry.isFolder && ExistsFrom(base + entry.name, below)) return true;
    }
    return false;
}
