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

    // Writes a registry in the same format (what a Wine prefix made by a test looks like).
    static bool Save(const CMemoryRegistry& registry, const std::string& path, std::string& error);
    static std::string Format(const CMemoryRegistry& registry);
};
