// SPDX-License-Identifier: Apache-2.0
#pragma once
// A made-up Windows system for the scan tests: each drive is a folder on this host ("C:" -> root/C),
// the registry lives in memory, and the environment is a map. Paths are turned between the two notations
// the way an offline target turns them, ignoring case where Windows would.
#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "core/CTextCodec.h"
#include "platform/CMemoryRegistry.h"
#include "platform/CWineRegistry.h"
#include "platform/IScanTarget.h"

namespace scan_test {

class CFakeScanTarget : public IScanTarget {
public:
    // Drives are added in drive order; the letter's folder under root must exist.
    void AddDrive(char letter, const std::string& hostRoot) {
        m_drives.push_back({hostRoot, std::string(1, letter) + ":\\"});
    }

    std::string m_windows = "C:\\WINDOWS";
    std::string m_profile = "C:\\Documents and Settings";
    std::string m_osName = "WindowsXP(Pro)";
    std::map<std::string, std::string> m_env;
    CMemoryRegistry m_registry;
    bool m_bHasRegistry = true;
    // The users' registries by name, in the order the target lists them; an empty text cannot be read.
    std::vector<std::pair<std::string, std::string>> m_userHives;

    // A user's registry as Wine text, from a registry described in memory.
    void AddUserHive(const std::string& name, const CMemoryRegistry& registry) {
        m_userHives.emplace_back(name, CWineRegistry::Format(registry, CWineRegistry::kUserRoot));
    }
    std::vector<std::string> UserHives() const override {
        std::vector<std::string> names;
        for (const auto& [name, text] : m_userHives) names.push_back(name);
        return names;
    }
    std::unique_ptr<IRegistry> OpenUserHive(const std::string& name, std::string& error) const override {
        for (const auto& [hive, text] : m_userHives) {
            auto registry = std::make_unique<CWineRegistry>();
            if (hive == name && registry->Parse(text, error)) return registry;
        }
        error = name + ": cannot be read";
        return nullptr;
    }

    std::string Describe() const override { return "fake"; }
    const IRegistry* Registry() const override { return m_bHasRegistry ? &m_registry : nullptr; }
    std::vector<SDrive> FixedDrives() const override { return m_drives; }
    std::string WindowsFolder() const override { return m_windows; }
    std::string ProfileFolder() const override { return m_profile; }
    bool IsSkippedFolder(const std::string& hostPath) const override {
        const std::string stored = AsciiLower(StoredPath(hostPath));
        return stored == AsciiLower(m_windows) || stored == AsciiLower(m_profile);
    }
    std::string StoredPath(const std::string& hostPath) const override {
        for (const SDrive& drive : m_drives) {
            if (hostPath.compare(0, drive.hostRoot.size(), drive.hostRoot) != 0) continue;
            std::string rest = hostPath.substr(drive.hostRoot.size());
            std::string stored = drive.storedRoot.substr(0, 2);
            for (char& c : rest) {
                if (c == '/') c = '\\';
            }
            if (rest.empty()) return stored;
            return stored + (rest[0] == '\\' ? "" : "\\") + rest;
        }
        return hostPath;
    }
    bool HostPath(const std::string& storedPath, std::string& hostPath) const override {
        if (storedPath.size() < 2 || storedPath[1] != ':') return false;
        const SDrive* drive = nullptr;
        for (const SDrive& d : m_drives) {
            if (AsciiLower(d.storedRoot.substr(0, 1)) == AsciiLower(storedPath.substr(0, 1))) drive = &d;
        }
        if (!drive) return false;
        std::string path = drive->hostRoot;
        size_t pos = 2;
        while (pos < storedPath.size()) {
            while (pos < storedPath.size() && storedPath[pos] == '\\') ++pos;
            const size_t end = std::min(storedPath.find('\\', pos), storedPath.size());
            if (end == pos) break;
            if (!Resolve(path, storedPath.substr(pos, end - pos))) return false;
            pos = end;
        }
        hostPath = path;
        return true;
    }
    bool GetEnv(const std::string& name, std::string& value) const override {
        for (const auto& [key, text] : m_env) {
            if (AsciiLower(key) == AsciiLower(name)) {
                value = text;
                return true;
            }
        }
        return false;
    }
    SOsVersion OsVersion() const override { return {}; }
    SSystemInfo SystemInfo() const override { return {}; }
    std::string CpuName() const override { return "Test CPU"; }
    std::string OsName() const override { return m_osName; }
    std::string ComputerName() const override { return "FAKE-PC"; }
    std::string UserName() const override { return "tester"; }

private:
    // One component, matched ignoring case as Windows matches it.
    static bool Resolve(std::string& path, const std::string& component) {
        DIR* dir = opendir(path.c_str());
        if (!dir) return false;
        bool found = false;
        while (const dirent* d = readdir(dir)) {
            if (AsciiLower(d->d_name) == AsciiLower(component)) {
                path += "/" + std::string(d->d_name);
                found = true;
                break;
            }
        }
        closedir(dir);
        return found;
    }

    std::vector<SDrive> m_drives;
};

} // namespace scan_test
