// SPDX-License-Identifier: Apache-2.0
#include "refdata/CDiskFileProbe.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace {

// Only ASCII capitals change; bytes of multibyte characters pass through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Length of the UTF-8 character starting at text[i] (a stray byte counts as one character).
size_t CharLength(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xC3 gives 2, 0xE2 gives 3. A continuation byte (0x80 to
    // 0xBF) counts as 1.
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text counts as one byte, so callers never step past the
    // end.
    if (i + n > text.size()) n = 1;
    return n;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// "?" consumes a whole UTF-8 character; literals compare byte by byte, ignoring ASCII case. An
// empty pattern matches only an empty name.
bool CDiskFileProbe::Match(std::string_view pattern, std::string_view name) {
    // Iterative matcher with one backtrack point for the last "*": linear in practice, never exponential.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for nothing; starN records where in the name it began.
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharLength(name, n);
        } else if (p < pattern.size() && Lower(pattern[p]) == Lower(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch after a "*", the star takes one more character of the name and
            // matching resumes after it. Example: "a*c" against "abbc" retries from "b", then "b",
            // then matches "c".
            p = starP + 1;
            starN += CharLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool CDiskFileProbe::Exists(const std::string& folder, const std::string& pattern) const {
    std::string_view rest(pattern);
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    // A pattern made only of separators names nothing, so it is never found.
    if (rest.empty()) return false;
    return ExistsFrom(folder, rest);
}

bool CDiskFileProbe::ExistsFrom(const std::string& folder, std::string_view rest) {
    size_t cut = 0;
    while (cut < rest.size() && !IsSeparator(rest[cut])) ++cut;
    const std::string_view level = rest.substr(0, cut);
    std::string_view below = rest.substr(cut);
    while (!below.empty() && IsSeparator(below.front())) below.remove_prefix(1);
    // Repeated separators are skipped, so "a//b" has two levels. last means this level must name
    // the file itself.
    const bool last = below.empty();
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";

    // The common case, a plain name written as it stands on disk, costs one stat.
    struct stat st {};
    if (!HasWildcard(level)) {
        const std::string direct = base + std::string(level);
        // stat is case-sensitive on most hosts. When it fails, or finds a non-folder where a
        // folder is needed, the listing below still tries a case-ignoring match.
        if (::stat(direct.c_str(), &st) == 0 && (last || S_ISDIR(st.st_mode))) {
            if (last || ExistsFrom(direct, below)) return true;
        }
    }
    // An empty folder lists the current directory.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (!Match(level, name)) continue;
        // "." and ".." can satisfy a pattern such as "*" at the last level but are never descended
        // into.
        if (last) return true;
        const std::string path = base + std::string(name);
        if (name != "." && name != ".." && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            ExistsFrom(path, below))
            return true;
    }
    return false;
}
