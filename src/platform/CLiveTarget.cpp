// SPDX-License-Identifier: Apache-2.0
#include "platform/CLiveTarget.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/CUtility.h"
#include "platform/CMachineInfo.h"

namespace {

// The whole file is read as bytes. A file that cannot be opened yields an empty string, which
// callers treat as absent; the os-release fallback in the constructor depends on this.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "\040" and the like, as the kernel escapes blanks in the mount table.
std::string Unescape(const std::string& field) {
    // A backslash followed by three octal digits becomes one byte. "\040" is octal 40, which is
    // 32, a space, so "/mnt/my\040disk" reads "/mnt/my disk". A backslash with fewer than three
    // octal digits after it is kept as it stands.
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t k) { return k < field.size() && field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// "key : value" lines of /proc/cpuinfo, first processor only.
std::string CpuInfoField(const std::string& cpuInfo, const std::string& key) {
    // Lines without a colon are skipped, but a blank one ends the search, since the first
    // processor's block ends there. Keys are compared after trimming, so "model name\t: X" gives
    // "X".
    std::istringstream lines(cpuInfo);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (CUtility::Trim(line).empty()) break; // the end of the first processor
            continue;
        }
        if (CUtility::Trim(line.substr(0, colon)) == key) return CUtility::Trim(line.substr(colon + 1));
    }
    return {};
}

// stat follows links. A mount point that is a file, or that no longer exists, answers false and
// leaves device untouched.
bool FolderDevice(const std::string& path, uint64_t& device) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    device = st.st_dev;
    return true;
}

} // namespace

CLiveTarget::CLiveTarget() {
    // The cpuinfo text is kept for CpuName. The other fields are worked out once here and returned
    // unchanged afterwards.
    m_cpuInfo = ReadText("/proc/cpuinfo");
    std::string osRelease = ReadText("/etc/os-release");
    if (osRelease.empty()) osRelease = ReadText("/usr/lib/os-release");
    m_osName = OsNameFromOsRelease(osRelease);
    m_osVendor = OsVendorFromOsRelease(osRelease);
    struct utsname uts {};
    // If uname fails, the machine name is empty, which SystemInfoOf maps to architecture 0xFFFF.
    m_systemInfo = SystemInfoOf(uname(&uts) == 0 ? uts.machine : "", m_cpuInfo);
}

std::string CLiveTarget::Describe() const { return "이 컴퓨터"; }

std::vector<SDrive> CLiveTarget::FixedDrives() const {
    // The mount table is read again at each call, so mounts made after construction appear.
    return FixedDrivesOf(ParseMounts(ReadText("/proc/self/mounts")), IsRemovableDevice,
                         [](const std::string& path, uint64_t& device) { return FolderDevice(path, device); });
}

bool CLiveTarget::HostPath(const std::string& storedPath, std::string& hostPath) const {
    struct stat st;
    // A stored path is already a host path. One that stat cannot reach yields false and leaves
    // hostPath untouched.
    if (storedPath.empty() || stat(storedPath.c_str(), &st) != 0) return false;
    hostPath = storedPath;
    return true;
}

bool CLiveTarget::GetEnv(const std::string& name, std::string& value) const {
    const char* text = std::getenv(name.c_str());
    if (!text) return false;
    value = text;
    return true;
}

std::string CLiveTarget::CpuName() const {
    const std::string model = CpuNameFromCpuInfo(m_cpuInfo);
    // Without a "model name" line, a name is built from architecture, level and revision. No
    // registry is passed.
    return model.empty() ? CMachineInfo::GetCpuName(nullptr, m_systemInfo) : model;
}

std::string CLiveTarget::ComputerName() const {
    char name[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when
    // gethostname truncates it.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string CLiveTarget::UserName() const {
    char name[LOGIN_NAME_MAX + 1] = {};
    if (getlogin_r(name, sizeof name) == 0 && name[0]) return name;
    // No controlling terminal (a service, a container): the owner of the process.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
    // The USER variable is the last resort, then an empty string.
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::vector<CLiveTarget::SMount> CLiveTarget::ParseMounts(const std::string& text) {
    std::vector<SMount> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        SMount m;
        // Lines with fewer than three fields are skipped. Fields are split on blanks before
        // unescaping, so an escaped space stays inside its field.
        if (!(fields >> m.device >> m.mountPoint >> m.type)) continue;
        m.device = Unescape(m.device);
        m.mountPoint = Unescape(m.mountPoint);
        mounts.push_back(m);
    }
    return mounts;
}

bool CLiveTarget::IsFixedType(const std::string& type) {
    // Disk file systems. Network (nfs, cifs, sshfs), optical (iso9660, udf), RAM (tmpfs, ramfs) and the
    // kernel's own (proc, sysfs, cgroup, ...) are not fixed drives.
    static const std::set<std::string> fixed = {"ext2",  "ext3",  "ext4",    "xfs",   "btrfs", "bcachefs",
                                                "f2fs",  "jfs",   "reiserfs", "nilfs2", "zfs",  "ntfs",
                                                "ntfs3", "fuseblk", "vfat",  "msdos", "exfat", "hfs",
                                                "hfsplus", "ufs"};
    return fixed.count(type) > 0;
}

std::vector<SDrive> CLiveTarget::FixedDrivesOf(
    const std::vector<SMount>& mounts, const std::function<bool(const std::string&)>& isRemovable,
    const std::function<bool(const std::string&, uint64_t&)>& folderDevice) {
    // A later mount on the same point hides the earlier one.
    std::map<std::string, SMount> visible;
    // The map keeps the last mount for each point and iterates in byte order of the paths. "/" is
    // a prefix of every other absolute path, so it comes first.
    for (const SMount& m : mounts) visible[m.mountPoint] = m;

    std::vector<SDrive> drives;
    std::set<uint64_t> devices;
    for (const auto& [point, m] : visible) { // mount-point order: "/" first
        // The root is always walked: in a container it is an overlay, and still the system's own disk.
        const bool root = point == "/";
        // A mount other than the root needs a listed type. A "/dev/" device must also not be
        // removable; other device names skip the removable check.
        if (!root && (!IsFixedType(m.type) || (m.device.rfind("/dev/", 0) == 0 && isRemovable(m.device)))) {
            continue;
        }
        uint64_t device = 0;
        if (!folderDevice(point, device)) continue; // a file bind-mounted over a file, or gone
        // The set of device numbers keeps the first mount point met in path order for each file
        // system. A bind mount of /home at /srv/home is therefore listed once, as /home.
        if (!devices.insert(device).second) continue; // the same file system bound a second time
        drives.push_back({point, point});
    }
    return drives;
}

bool CLiveTarget::IsRemovableDevice(const std::string& device) {
    char resolved[PATH_MAX];
    // realpath turns a link, such as a by-uuid name, into the real node, whose last component
    // (e.g. "sda1") names the sysfs entry. If realpath fails, the given path is used.
    std::string name = realpath(device.c_str(), resolved) ? resolved : device;
    name = name.substr(name.find_last_of('/') + 1);
    if (name.empty()) return false;
    for (const std::string& flag : {"/sys/class/block/" + name + "/removable",
                                    "/sys/class/block/" + name + "/../removable"}) {
        const std::string text = ReadText(flag);
        // Only a first character of '1' counts as removable. When neither flag can be read, the
        // device is taken as fixed.
        if (!text.empty()) return text[0] == '1';
    }
    return false;
}

namespace {

// The "KEY=value" lines of os-release, values unquoted.
std::map<std::string, std::string> OsReleaseValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        // Empty lines, comment lines and lines without '=' are skipped. A repeated key keeps its
        // last value.
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        std::string value = CUtility::Trim(line.substr(eq + 1));
        // Quotes are removed only when the value starts and ends with the same quote character.
        // Inside double quotes, a backslash is dropped and the next character kept, so "a\"b"
        // gives a"b. The test i + 2 < size keeps the closing quote from being taken as escaped.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
            const char quote = value[0];
            std::string plain;
            for (size_t i = 1; i + 1 < value.size(); ++i) {
                if (quote == '"' && value[i] == '\\' && i + 2 < value.size()) ++i;
                plain += value[i];
            }
            value = plain;
        }
        values[CUtility::Trim(line.substr(0, eq))] = value;
    }
    return values;
}

} // namespace

std::string CLiveTarget::OsNameFromOsRelease(const std::string& text) {
    std::map<std::string, std::string> values = OsReleaseValues(text);
    // An empty PRETTY_NAME counts as missing. If NAME is empty too, the name is empty.
    if (!values["PRETTY_NAME"].empty()) return values["PRETTY_NAME"];
    return values["NAME"];
}

std::string CLiveTarget::OsVendorFromOsRelease(const std::string& text) {
    std::map<std::string, std::string> values = OsReleaseValues(text);
    if (!values["VENDOR_NAME"].empty()) return values["VENDOR_NAME"];
    if (!values["NAME"].empty()) return values["NAME"];
    return "Linux";
}

std::string CLiveTarget::CpuNameFromCpuInfo(const std::string& text) { return CpuInfoField(text, "model name"); }

SSystemInfo CLiveTarget::SystemInfoOf(const std::string& machine, const std::string& cpuInfo) {
    SSystemInfo info;
    // The numbers are Windows PROCESSOR_ARCHITECTURE codes: 9 AMD64, 0 x86 (i386 to i686 by the
    // size and "86" test), 12 ARM64, 5 other ARM, 6 IA64, 1 MIPS, 3 PowerPC, 2 Alpha and 0xFFFF
    // unknown. "arm64" must be tested before the "arm" prefix.
    if (machine == "x86_64" || machine == "amd64") info.architecture = 9;
    else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") info.architecture = 0;
    else if (machine == "aarch64" || machine == "arm64") info.architecture = 12;
    else if (machine.rfind("arm", 0) == 0) info.architecture = 5;
    else if (machine == "ia64") info.architecture = 6;
    else if (machine.rfind("mips", 0) == 0) info.architecture = 1;
    else if (machine.rfind("ppc", 0) == 0 || machine.rfind("powerpc", 0) == 0) info.architecture = 3;
    else if (machine == "alpha") info.architecture = 2;
    else info.architecture = 0xFFFF;
    const std::string family = CpuInfoField(cpuInfo, "cpu family");
    if (!family.empty()) {
        // As Windows reports an x86 processor: level = family, revision = model and stepping.
        info.level = static_cast<uint16_t>(std::strtoul(family.c_str(), nullptr, 10));
        const unsigned long model = std::strtoul(CpuInfoField(cpuInfo, "model").c_str(), nullptr, 10);
        const unsigned long stepping = std::strtoul(CpuInfoField(cpuInfo, "stepping").c_str(), nullptr, 10);
        // Only the low byte of model and stepping is kept. Family 6, model 158, stepping 10 gives
        // level 6 and revision (158 << 8) | 10 = 0x9E0A. Without a "cpu family" line, level and
        // revision keep their defaults.
        info.revision = static_cast<uint16_t>(((model & 0xFF) << 8) | (stepping & 0xFF));
    }
    return info;
}
