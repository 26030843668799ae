// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/IScanTarget.h"

// The Linux host the program runs on. It has no registry and no Windows folder; its drives are its local
// fixed file systems, its paths are stored as they stand.
class CLiveTarget : public IScanTarget {
public:
    CLiveTarget();

    std::string Describe() const override;
    const IRegistry* Registry() const override { return nullptr; }
    std::vector<SDrive> FixedDrives() const override;
    std::string WindowsFolder() const override { return {}; }
    std::string ProfileFolder() const override { return {}; }
    bool IsSkippedFolder(const std::string&) const override { return false; }
    std::string StoredPath(const std::string& hostPath) const override { return hostPath; }
    bool HostPath(const std::string& storedPath, std::string& hostPath) const override;
    bool GetEnv(const std::string& name, std::string& value) const override;
    // Linux keeps no Windows version record: the record is unknown, and OsName names the distribution.
    SOsVersion OsVersion() const override { return {}; }
    SSystemInfo SystemInfo() const override { return m_systemInfo; }
    std::string CpuName() const override;
    std::string OsName() const override { return m_osName; }
    std::string OsVendor() const override { return m_osVendor; }
    std::string ComputerName() const override;
    std::string UserName() const override;

    // The parts that read the host, apart so that tests can feed them.
    struct SMount {
        std::string device, mountPoint, type;
    };
    // /proc/self/mounts: "device mount-point type options 0 0", with "\040"-style escapes.
    static std::vector<SMount> ParseMounts(const std::string& text);
    // The mounts that are local fixed disks, in mount-point order, one per file system. isRemovable
    // answers for a "/dev/..." device; folderDevice answers the device number of a mount point that is
    // a folder (FALSE keeps bind-mounted files and vanished mounts out).
    static std::vector<SDrive> FixedDrivesOf(
        const std::vector<SMount>& mounts, const std::function<bool(const std::string&)>& isRemovable,
        const std::function<bool(const std::string&, uint64_t&)>& folderDevice);
    static bool IsFixedType(const std::string& type);
    // PRETTY_NAME of os-release, unquoted; NAME when there is none.
    static std::string OsNameFromOsRelease(const std::string& text);
    // VENDOR_NAME of os-release; NAME when there is none, "Linux" when os-release says neither.
    static std::string OsVendorFromOsRelease(const std::string& text);
    // "model name" of the first processor.
    static std::string CpuNameFromCpuInfo(const std::string& text);
    // family, model and stepping of /proc/cpuinfo as GetSystemInfo would put them (level, revision).
    static SSystemInfo SystemInfoOf(const std::string& machine, const std::string& cpuInfo);
    // The removable flag of a block device in sysfs (its own or, for a partition, its disk's).
    static bool IsRemovableDevice(const std::string& device);

private:
    std::string m_cpuInfo;
    std::string m_osName;
    std::string m_osVendor;
    SSystemInfo m_systemInfo;
};
