// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// Answers whether a folder holds a file or folder matching a name pattern ("*" and "?" as wildcards,
// letter case ignored, as a file search on the audited PC would). The edition lookup asks through it, so
// an offline scan can answer for a mounted target and tests for a made-up folder.
class IFileProbe {
public:
    virtual ~IFileProbe() = default;
    virtual bool Exists(const std::string& folder, const std::string& pattern) const = 0;
};
