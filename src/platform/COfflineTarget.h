// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/CEnvironment.h"
#include "platform/IRegistry.h"
#include "platform/IScanTarget.h"

// A Windows system offline: a mounted Windows volume, a disk image mounted read-only, or a Wine prefix's
// drive_c. The root folder is the system drive (the drive letter of its SystemRoot, C: nearly always),
// and everything the live system would answer (Windows folder, computer, last user, version, processor,
// environment) is read from its registry: the SOFTWARE and SYSTEM hives under Windows\System32\config,
// or for a Wine prefix the prefix's system.reg. Nothing on the target is changed.
class COfflineTarget : public IScanTarget {
public:
    // nullptr with the reason in error when the root is not a folder or holds no registry we can read.
    static std::unique_ptr<COfflineTarget> Open(const std::string& root, std::string& error);
    // A target whose registry is given (tests); registrySource says where it came from.
    COfflineTarget(const std::string& root, std::unique_ptr<IRegistry> registry,
                   const std::string& registrySource = "given");

    std::string Describe() const override { return m_root; }
    const IRegistry* Registry() const override { return m_registry.get(); }
    std::vector<SDrive> FixedDrives() const override;
    std::string WindowsFolder() const override { return m_winDir; }
    std::string ProfileFolder() const override { return m_profileDir; }
    bool IsSkippedFolder(const std::string& hostPath) const override;
    std::string StoredPath(const std::string& hostPath) const override;
    bool HostPath(const std::string& storedPath, std::string& hostPath) const override;
    bool GetEnv(const std::string& name, std::string& value) const override { return m_env.Get(name, value); }
    SOsVersion OsVersion() const override { return m_version; }
    SSystemInfo SystemInfo() const override { return m_systemInfo; }
    std::string CpuName() const override;
    std::string OsName() const override;
    std::string ComputerName() const override { return m_computer; }
    std::string UserName() const override { return m_user; }
    std::vector<std::string> UserHives() const override;
    std::unique_ptr<IRegistry> OpenUserHive(const std::string& name, std::string& error) const override;

    // A Wine prefix keeps its one user's registry in a text file beside system.reg (user.reg); it then
    // stands for the profiles' hives.
    void SetUserRegistryFile(const std::string& path) { m_userRegistryFile = path; }

    // "hive files: ...", "Wine registry: ...".
    const std::string& RegistrySource() const { return m_registrySource; }
    const CEnvironment& Environment() const { return m_env; }
    // "C:"
    const std::string& Drive() const { return m_drive; }

    // base + components, each component matched ignoring ASCII case where it is not there as written.
    static bool ResolveIgnoringCase(const std::string& base, const std::vector<std::string>& components,
                                    std::string& path);

protected:
    // Reads a user's hive found at this host path (a disk image copies it out first).
    virtual std::unique_ptr<IRegistry> MountUserHive(const std::string& hostPath, std::string& error) const;
    // The folders and name of "C:\a\..\b\c" after the drive: {"b", "c"}.
    static std::vector<std::string> PathComponents(const std::string& storedPath);

private:
    void ReadRegistry();
    void ReadEnvironment();

    std::string m_root; // absolute, no trailing "/" (except for "/" itself)
    std::string m_realRoot;
    std::unique_ptr<IRegistry> m_registry;
    std::string m_registrySource;
    std::string m_userRegistryFile;
    std::string m_drive = "C:";
    std::string m_winDir;
    std::string m_profileDir;
    std::string m_computer;
    std::string m_user;
    SOsVersion m_version;
    SSystemInfo m_systemInfo;
    CEnvironment m_env;
};
