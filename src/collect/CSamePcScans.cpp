// SPDX-License-Identifier: Apache-2.0
#include "collect/CSamePcScans.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "core/CFileLineReader.h"
#include "core/CTextCodec.h"

namespace {

// The header and user sections come first and are a few short lines; a file that has not shown them by
// then is no scan this program wrote.
constexpr int kMaxHeadLines = 16;

// Answers cell number index (from 0) of a tab-separated row by dropping one cell and its tab per
// step; empty when the row has too few tabs. For "a\tb\tc", index 1 gives "b" and index 3 gives an
// empty view.
std::string_view Cell(std::string_view row, int index) {
    for (int i = 0; i < index; ++i) {
        const size_t tab = row.find('\t');
        if (tab == std::string_view::npos) return {};
        row.remove_prefix(tab + 1);
    }
    return row.substr(0, row.find('\t'));
}

// Any number of trailing CRs is stripped, so markers in CRLF-ended files compare equal to the
// plain ones.
std::string_view WithoutCr(std::string_view line) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Accepts only the shape "%Y%m%d_%H%M%S" writes: eight digits, '_', six digits. Digit values are
// not range-checked. Because the width is fixed, plain string comparison in IsNewer orders such
// texts by time.
bool IsScanTime(const std::string& text) {
    if (text.size() != 15 || text[8] != '_') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 8 && (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

} // namespace

bool CSamePcScans::ReadScan(const std::string& path, SPcScan& scan) {
    // Reset first, so a failed read leaves no fields of an earlier scan behind.
    scan = SPcScan();
    scan.path = path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // File time in nanoseconds, the tiebreaker IsNewer uses when scan times say nothing.
    scan.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    // Device and inode name the file itself, so Find can tell a second link or repeated path to
    // one file.
    scan.device = st.st_dev;
    scan.inode = st.st_ino;
    CFileLineReader reader;
    if (!reader.Open(path)) return false;
    std::string_view line;
    std::string section;
    for (int n = 0; n < kMaxHeadLines && reader.NextView(line); ++n) {
        line = WithoutCr(line);
        if (line == "#HEADER_START" || line == "#USERINFO_START") {
            // The section is the marker without "_START" (6 characters): "#HEADER_START" becomes
            // "#HEADER".
            section = std::string(line.substr(0, line.size() - 6));
        } else if (line.size() > 4 && line.substr(line.size() - 4) == "_END") {
            // Success needs the user row's second cell to be non-empty. A "-" name still passes
            // here and is left out by Find.
            if (line == "#USERINFO_END") return !scan.pcName.empty();
            section.clear();
        } else if (section == "#HEADER" && scan.startTime.empty()) {
            // Only the first row of each section counts: once the field is filled, later rows fall
            // to no branch.
            scan.startTime = std::string(Cell(line, 1));
        } else if (section == "#USERINFO" && scan.pcName.empty()) {
            scan.pcName = Cp949ToUtf8(Cell(line, 1));
        }
    }
    // The lines ran out, or kMaxHeadLines passed, before "#USERINFO_END".
    return false;
}

bool CSamePcScans::IsNewer(const SPcScan& a, const SPcScan& b) {
    const bool aTime = IsScanTime(a.startTime);
    const bool bTime = IsScanTime(b.startTime);
    // When exactly one of the two scan times is well formed, that scan is the newer.
    if (aTime != bTime) return aTime;
    if (aTime && a.startTime != b.startTime) return a.startTime > b.startTime;
    // Equal times, or two malformed ones, fall back to the file time. Equal file times answer
    // false both ways, so stable_sort keeps the input order.
    return a.modified > b.modified;
}

std::vector<CSamePcScans::SGroup> CSamePcScans::Find(const std::vector<std::string>& paths) {
    std::vector<SGroup> groups;
    std::map<std::string, size_t> byName; // lower-cased PC name -> group
    std::set<std::pair<uint64_t, uint64_t>> seen;
    for (const std::string& path : paths) {
        SPcScan scan;
        // Read failures and "-" names are skipped before their identity is recorded; a file
        // already seen is skipped after it is.
        if (!ReadScan(path, scan) || scan.pcName == "-" || !seen.insert({scan.device, scan.inode}).second) continue;
        // emplace keeps the first index for a name, so groups stay in the order their first file
        // came.
        auto [it, added] = byName.emplace(AsciiLower(scan.pcName), groups.size());
        if (added) groups.push_back({scan.pcName, {}});
        groups[it->second].scans.push_back(std::move(scan));
    }
    std::vector<SGroup> same;
    for (SGroup& group : groups) {
        // A PC with one file has no duplicate and is dropped.
        if (group.scans.size() < 2) continue;
        std::stable_sort(group.scans.begin(), group.scans.end(), IsNewer);
        // The group takes the newest scan's spelling, since files may differ in case.
        group.pcName = group.scans.front().pcName;
        same.push_back(std::move(group));
    }
    return same;
}

std::vector<std::string> CSamePcScans::KeepNewest(const std::vector<std::string>& paths,
                                                  const std::vector<SGroup>& groups) {
    std::map<std::string, bool> older;
    for (const SGroup& group : groups) {
        // Index 0 is the newest after Find's sort; every later scan is marked. Paths match by
        // exact text, as Find stored them.
        for (size_t i = 1; i < group.scans.size(); ++i) older[group.scans[i].path] = true;
    }
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        // Order is kept, and a path not in any group passes through.
        if (!older.count(path)) kept.push_back(path);
    }
    return kept;
}

std::string CSamePcScans::Describe(const std::vector<SGroup>& groups, const std::string& indent) {
    std::string text;
    for (const SGroup& group : groups) {
        text += group.pcName + "\n";
        for (const SPcScan& scan : group.scans) {
            // rfind answers npos when there is no '/', and npos + 1 wraps to 0, so the whole path
            // is shown.
            text += indent + scan.path.substr(scan.path.rfind('/') + 1);
            if (IsScanTime(scan.startTime)) {
                const std::string& t = scan.startTime;
                // Fixed offsets reshape "YYYYMMDD_HHMMSS" as "YYYY-MM-DD HH:MM:SS", skipping the
                // '_' at 8.
                text += " (" + t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(9, 2) +
                        ":" + t.substr(11, 2) + ":" + t.substr(13, 2) + ")";
            }
            text += "\n";
        }
    }
    return text;
}
