// SPDX-License-Identifier: Apache-2.0
#include "platform/CFileSearch.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "core/CTextCodec.h"
#include "platform/IScanTarget.h"
#include "platform/ITargetFiles.h"

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// When files is given, the path is checked through the target's file interface; otherwise it is
// checked on this host with stat, which follows symbolic links.
bool IsFolder(const std::string& path, const ITargetFiles* files = nullptr) {
    if (files) {
        STargetEntry entry;
        return files->Stat(path, entry) && entry.isFolder;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a folder, "." and ".." left out.
bool ListNames(const std::string& folder, const ITargetFiles* files, std::vector<std::string>& names) {
    // names is cleared first, so a failed listing leaves no stale entries from a previous call.
    names.clear();
    if (files) {
        std::vector<STargetEntry> entries;
        if (!files->List(folder, false, entries)) return false;
        for (STargetEntry& entry : entries) names.push_back(std::move(entry.name));
        return true;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    // readdir returns entries in no set order; FindFirstIn picks the smallest match by NtfsLess
    // instead of relying on this order.
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return true;
}

std::string Join(const std::string& folder, const std::string& name) {
    // This avoids a doubled separator: both "/mnt/c/" and "/mnt/c" joined with "x" give
    // "/mnt/c/x".
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// fnmatch knows brackets and escapes, Windows does not: those characters stand for themselves.
std::string FnmatchPattern(const std::string& windowsPattern) {
    std::string out;
    // The pattern is lower-cased here and Matches lower-cases the name, so ASCII case is ignored.
    // Escaping makes "[a]" match the literal text "[a]" rather than the character class.
    for (char c : AsciiLower(windowsPattern)) {
        if (c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

} // namespace

bool CFileSearch::HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool CFileSearch::Matches(const std::string& pattern, const std::string& name) {
    const std::string lowerName = AsciiLower(name);
    // With flags 0, "*" and "?" also match "/" and a leading ".", so "*" matches ".profile", as in
    // a Windows search.
    if (fnmatch(FnmatchPattern(pattern).c_str(), lowerName.c_str(), 0) == 0) return true;
    // The fallback applies only to a name with no dot. "*.*" against "README" fails the first
    // test, then its stem "*" matches; "a.*" against "ab" tries the stem "a" and fails.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos) {
        const std::string stem = pattern.substr(0, pattern.size() - 2);
        return fnmatch(FnmatchPattern(stem).c_str(), lowerName.c_str(), 0) == 0;
    }
    return false;
}

// Upper-cased bytes are compared as unsigned, so bytes above 0x7F sort after ASCII letters. When
// one name is a prefix of the other, the shorter comes first, so "AB" sorts before "ABC".
bool CFileSearch::NtfsLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(Upper(a[i]));
        const auto cb = static_cast<unsigned char>(Upper(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b; // names differing only in case: a stable order all the same
}

bool CFileSearch::FindFirstIn(const std::string& hostFolder, const std::string& pattern, bool driveRoot,
                              SFound& found, const ITargetFiles* files) {
    if (pattern.empty() || !IsFolder(hostFolder, files)) return false;
    if (!driveRoot) {
        // "." is tried before "..", so "*" yields "." without listing the folder at all. hostPath
        // is then the folder itself, and FindFirst fills in storedPath.
        for (const char* dots : {".", ".."}) {
            if (Matches(pattern, dots)) {
                found = {dots, hostFolder, {}, true};
                return true;
            }
        }
    }
    std::vector<std::string> names;
    if (!ListNames(hostFolder, files, names)) return false;
    // A single pass keeps the smallest match under NtfsLess instead of sorting; the first match
    // seeds best.
    std::string best;
    bool any = false;
    for (const std::string& name : names) {
        if (!Matches(pattern, name)) continue;
        if (!any || NtfsLess(name, best)) best = name;
        any = true;
    }
    if (!any) return false;
    found.name = best;
    found.hostPath = Join(hostFolder, best);
    found.storedPath.clear();
    // Listing gives names only, so whether the entry is a folder needs a second lookup.
    found.isFolder = IsFolder(found.hostPath, files);
    return true;
}

bool CFileSearch::FindFirst(const IScanTarget& target, const std::string& storedPattern, SFound& found) {
    size_t sep = storedPattern.size();
    while (sep > 0 && !IsSeparator(storedPattern[sep - 1])) --sep;
    if (sep == 0 || sep == storedPattern.size()) return false; // no folder, or no name to look for
    const std::string pattern = storedPattern.substr(sep);
    // "C:\x" and "/x" search the drive root itself; otherwise the folder without its separator.
    std::string folder = storedPattern.substr(0, sep - 1);
    // "C:\x" yields "C:", which gets its separator back to become "C:\". "/x" yields "", which
    // becomes "/".
    if (folder.empty() || folder.back() == ':') folder = storedPattern.substr(0, sep);
    if (HasWildcards(folder)) return false;

    std::string hostFolder;
    if (!target.HostPath(folder, hostFolder)) return false;
    // Without wildcards, the stored path is resolved directly and the folder is not listed. name
    // is the last component of the resolved host path.
    if (!HasWildcards(pattern)) {
        std::string hostPath;
        if (!target.HostPath(storedPattern, hostPath)) return false;
        const size_t slash = hostPath.find_last_of('/');
        found.name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
        found.hostPath = hostPath;
        found.isFolder = IsFolder(hostPath, target.Files());
    } else {
        bool driveRoot = false;
        // When the folder is the host root of any fixed drive, FindFirstIn does not produce "." or
        // "..".
        for (const SDrive& drive : target.FixedDrives()) driveRoot = driveRoot || drive.hostRoot == hostFolder;
        if (!FindFirstIn(hostFolder, pattern, driveRoot, found, target.Files())) return false;
    }
    // Both branches set storedPath from the host path found.
    found.storedPath = target.StoredPath(found.hostPath);
    return true;
}
