// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "platform/CMemoryRegistry.h"

// The machine registry of a Wine prefix, read from its text file (system.reg: "[key path] time" lines,
// "name"=value lines, "@" for the default value, escaped strings, str(N), dword and hex(N) values, long hex
// values continued after a trailing backslash, "#" metadata lines). Keys in the file are relative to the
// machine root, as IRegistry's are.
class CWineRegistry : public CMemoryRegistry {
public:
    // FALSE with the reason in error when the file cannot be read or does not start with the Wine
    // registry header. A line that cannot be understood is skipped, as Wine itself does.
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, std::string& error);

    // The root a user's file (user.reg) is relative to, as Wine writes it for the prefix's one user.
    static constexpr const char* kUserRoot = "\\\\User\\\\S-1-5-21-0-0-0-1000";

    // Writes a registry in the same format (what a Wine prefix made by a test looks like): system.reg,
    // or with the user root given, user.reg.
    static bool Save(const CMemoryRegistry& registry, const std::string& path, std::string& error,
                     const std::string& relativeTo = "\\\\Machine");
    static std::string Format(const CMemoryRegistry& registry, const std::string& relativeTo = "\\\\Machine");
};
