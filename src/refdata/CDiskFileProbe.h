// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <string_view>

#include "refdata/IFileProbe.h"

// The file probe over the host's file system. The folder is a host path. The pattern may hold folder
// levels separated by "\" or "/"; each level is matched without regard to ASCII letter case, "*" standing
// for any run of characters and "?" for exactly one character. Every other character is literal, as
// in a Windows file search ("[" included).
class CDiskFileProbe : public IFileProbe {
public:
    bool Exists(const std::string& folder, const std::string& pattern) const override;

    // The wildcard match of one name (exposed for the tests).
    static bool Match(std::string_view pattern, std::string_view name);

private:
    static bool ExistsFrom(const std::string& folder, std::string_view rest);
};
