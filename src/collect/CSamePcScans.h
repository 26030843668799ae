// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One scanned file as far as telling PCs apart needs it.
struct SPcScan {
    std::string path;
    std::string pcName;    // "#USERINFO" PC_NAME, UTF-8
    std::string startTime; // "#HEADER" StartTime, "%Y%m%d_%H%M%S" when the scan wrote it
    int64_t modified = 0;  // the file's time, nanoseconds since the epoch
    uint64_t device = 0, inode = 0;
};

// The files among a collection's input that are scans of one PC: two scans of it on different days, or
// a copy under another name. Merging both would count the PC and each of its installations twice, so
// the caller asks (or is told) which to take before anything is merged.
class CSamePcScans {
public:
    struct SGroup {
        std::string pcName;          // as the newest scan spells it
        std::vector<SPcScan> scans;  // newest first
    };

    // Reads the header and user row of each file. PC names are compared ignoring ASCII case; a file
    // that cannot be read, or names no PC ("-" or empty), belongs to no group and is left to the merge;
    // so is one file given again (by its name or another link to it), which the merge itself refuses.
    // Groups come in the order their first file is given.
    static std::vector<SGroup> Find(const std::vector<std::string>& paths);
    // paths without the older scans of each group; the newest stays where it stood.
    static std::vector<std::string> KeepNewest(const std::vector<std::string>& paths,
                                               const std::vector<SGroup>& groups);
    // The groups as lines for a message: the PC, then its files, newest first.
    static std::string Describe(const std::vector<SGroup>& groups, const std::string& indent = "  ");

    // Newer: the later scan time, then the later file time; a scan time the scan could not have written
    // counts as older than any it could.
    static bool IsNewer(const SPcScan& a, const SPcScan& b);
    // FALSE when the file cannot be read as far as its user row.
    static bool ReadScan(const std::string& path, SPcScan& scan);
};
