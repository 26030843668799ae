// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/IRegistry.h"

class ITargetFiles;

// The operating-system version record of a target, as GetVersionEx and GetProductInfo would answer it
// on that system. An offline target reads it from its registry.
struct SOsVersion {
    enum EPlatform : uint32_t { kWin32s = 0, kWin9x = 1, kNt = 2 };

    bool known = false;    // FALSE: neither record could be had (the name is then empty)
    bool extended = false; // the extended record (product type, suite mask, service-pack numbers)
    EPlatform platform = kNt;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    std::string servicePack; // the CSD text, such as "Service Pack 3" or " A" on Windows 98 SE
    uint16_t spMajor = 0;
    uint16_t spMinor = 0;
    uint16_t suiteMask = 0;  // VER_SUITE_*
    uint8_t productType = 0; // 1 workstation, 2 domain controller, 3 server
    bool hasProductInfo = false; // GetProductInfo exists on the system
    uint32_t productInfo = 0;    // what it answered (PRODUCT_*), 0 when it failed
    // What the registry says beside the numbers; only NT 6.1 and later are named from these.
    std::string editionId;        // "Professional", "ServerStandard", ...; empty when none
    std::string productName;      // "Windows 10 Pro" (Windows 11 still says 10 here)
    std::string installationType; // "Client", "Server", "Server Core"; empty before 2008 R2
};

// What GetSystemInfo answers about the processor.
struct SSystemInfo {
    uint16_t architecture = 0; // PROCESSOR_ARCHITECTURE_*: 0 Intel, 6 Itanium, 9 x64, 0xFFFF other
    uint16_t level = 0;
    uint16_t revision = 0;
};

// One fixed drive of a target: where it is on this host, and the drive string the scan stores for it.
struct SDrive {
    std::string hostRoot;   // "/mnt/win" or "/"; no trailing "/" except for "/" itself
    std::string storedRoot; // "C:\" for an offline Windows system, the mount point for the live host
};

// The system a scan audits: the live host, or a Windows system offline (a mounted volume, an image
// mounted read-only, a Wine prefix's drive_c). The scan reads and walks files through host paths and
// stores paths in the target's own notation ("C:\Program Files\App" offline). Nothing here changes
// the target.
class IScanTarget {
public:
    virtual ~IScanTarget() = default;

    // For messages: "이 컴퓨터" for the live host, else the root folder.
    virtual std::string Describe() const = 0;

    // The local-machine registry, or nullptr when the target has none (the live host).
    virtual const IRegistry* Registry() const = 0;

    // Fixed drives in drive order.
    virtual std::vector<SDrive> FixedDrives() const = 0;

    // The Windows folder as the system reports it ("C:\WINDOWS", no trailing backslash) and the profile
    // folder derived from it ("C:\Documents and Settings"); both empty for the live host.
    virtual std::string WindowsFolder() const = 0;
    virtual std::string ProfileFolder() const = 0;
    // TRUE when the walk must not enter this host folder: the Windows or the profile folder, ignoring case.
    virtual bool IsSkippedFolder(const std::string& hostPath) const = 0;

    // A host path under one of the drives in the target's notation: "/mnt/win/Program Files/App" ->
    // "C:\Program Files\App". A drive root alone gives the drive without separator ("C:").
    virtual std::string StoredPath(const std::string& hostPath) const = 0;
    // The other way, for paths the target's registry holds: "C:\program files\app\app.exe" -> the host
    // path, each component matched ignoring case as Windows would. FALSE when the path is not on the
    // target or does not exist.
    virtual bool HostPath(const std::string& storedPath, std::string& hostPath) const = 0;

    // An environment variable as programs on the target see it (SystemRoot, ProgramFiles, ...).
    virtual bool GetEnv(const std::string& name, std::string& value) const = 0;

    virtual SOsVersion OsVersion() const = 0;
    virtual SSystemInfo SystemInfo() const = 0;
    // The machine description of the target, in the fixed texts stored in IPT files.
    virtual std::string CpuName() const = 0;
    virtual std::string OsName() const = 0;
    // The maker the OS row names: Windows systems are Microsoft's; the live host says its own.
    virtual std::string OsVendor() const { return "Microsoft"; }
    // Computer and last logged-on user, as far as the target records them (empty when it does not).
    virtual std::string ComputerName() const = 0;
    virtual std::string UserName() const = 0;

    // How the drives' files are read when they are not files of this host (a disk image); nullptr when
    // the host paths are this host's own.
    virtual const ITargetFiles* Files() const { return nullptr; }

    // The users' own registries (what each user sees as HKEY_CURRENT_USER): the NTUSER.DAT of every
    // profile the ProfileList key names, or a Wine prefix's user.reg. Each is named for messages and for
    // OpenUserHive ("C:\Users\kim\NTUSER.DAT"); none for the live host.
    virtual std::vector<std::string> UserHives() const { return {}; }
    // One of them, its keys relative to the user's root ("Software\Microsoft\..."); nullptr with the
    // reason in error when it cannot be read.
    virtual std::unique_ptr<IRegistry> OpenUserHive(const std::string& name, std::string& error) const {
        error = name + ": no such user registry";
        return nullptr;
    }
};
