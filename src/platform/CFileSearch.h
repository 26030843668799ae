// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

class IScanTarget;
class ITargetFiles;

// FindFirstFile for the scan: the first entry that a Windows file search with the wildcards "*" and "?"
// gives, in the order NTFS keeps names (upper-cased ASCII), names matched ignoring ASCII case.
class CFileSearch {
public:
    struct SFound {
        std::string name;       // as on disk; "." or ".." when the search gives those first
        std::string hostPath;   // where it is on this host
        std::string storedPath; // the same in the target's notation ("C:\Program Files\App\app.exe")
        bool isFolder = false;
    };

    static bool HasWildcards(const std::string& text);
    // Windows' matching: "*" any run, "?" one character, ASCII case ignored, and a pattern that ends in
    // ".*" also matches the name without an extension (so "*.*" matches every name).
    static bool Matches(const std::string& pattern, const std::string& name);
    // The order entries come in on NTFS: byte order of the names with ASCII letters upper-cased.
    static bool NtfsLess(const std::string& a, const std::string& b);

    // The first entry of hostFolder that matches. Outside a drive root a search also meets "." and ".."
    // first, as Windows gives them, and the caller decides what to make of them.
    // files: how the folder is read when it is not on this host (a disk image).
    static bool FindFirstIn(const std::string& hostFolder, const std::string& pattern, bool driveRoot, SFound& found,
                            const ITargetFiles* files = nullptr);
    // A path in the target's notation, wildcards allowed in its last component only; the folders on the
    // way are matched ignoring case (IScanTarget::HostPath).
    static bool FindFirst(const IScanTarget& target, const std::string& storedPattern, SFound& found);
};
