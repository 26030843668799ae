// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>

#include "platform/IRegistry.h"

// The registry's installed-programs lists: the "Uninstall" keys that Apps & Features shows, machine-wide
// (and for 32-bit programs on a 64-bit system, under WOW6432Node) and in each user's own registry. Tells
// which entries a user would see there and what each says about its program.
class CUninstallList {
public:
    static constexpr const char* kMachineKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    static constexpr const char* kMachine32Key =
        "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    static constexpr const char* kUserKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

    // One shown entry, its texts trimmed and kept on one line; empty where the entry says nothing.
    struct SEntry {
        std::string company;   // Publisher
        std::string product;   // DisplayName
        std::string version;   // DisplayVersion as written
        std::string exeFile;   // the executable's name that DisplayIcon gives, when it gives one
        std::string location;  // InstallLocation, without quotes and trailing backslash
    };
    using CVisit = std::function<bool(const std::string& subkey, const SEntry& entry)>;

    // Calls visit for every shown entry of the list under key, in the registry's order, until it answers
    // FALSE. FALSE when the key does not exist.
    static bool Read(const IRegistry& registry, const std::string& key, const CVisit& visit);
    // Whether Apps & Features shows an entry with these values: it has a DisplayName, and it is no system
    // component, no part of another entry (ParentKeyName) and no update or hotfix (ReleaseType). When it
    // is shown, entry receives its texts.
    static bool Shown(const IRegistry::CValueList& values, SEntry& entry);
    // "\"C:\\App\\app.exe\",0" -> "app.exe"; empty when the icon is not taken from an executable.
    static std::string ExeFromIcon(const std::string& icon);
};
