// SPDX-License-Identifier: Apache-2.0
#include "platform/COfflineTarget.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "platform/CFileSearch.h"
#include "platform/CHiveRegistry.h"
#include "platform/CMachineInfo.h"
#include "platform/CWineRegistry.h"

namespace {

// Holds one subkey per profile, each with a ProfileImagePath that UserHives reads.
const char* const kProfileListKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// lstat does not follow links, so a symbolic link counts as present even when its target is
// missing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Avoids "//name" when the folder is the filesystem root.
std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Falls back to the path as given when realpath fails, for example when the path does not exist.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

// "C:\WINDOWS\", "c:\windows" -> "C:\WINDOWS" with the letter upper-cased; FALSE for anything that is not
// a folder on a drive.
bool NormaliseWindowsFolder(std::string text, std::string& folder) {
    while (text.size() > 3 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
    // The trim stops at three characters, so "C:\" survives it, but the size check then refuses a
    // bare drive; for example "d:/WinNT//" becomes "D:/WinNT", and its forward slash is kept.
    if (text.size() < 4 || text[1] != ':' || (text[2] != '\\' && text[2] != '/')) return false;
    // Only a lowercase ASCII letter is shifted, so the range check below rejects a digit or any
    // other character in the drive position.
    const char letter = text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
    if (letter < 'A' || letter > 'Z') return false;
    text[0] = letter;
    folder = text;
    return true;
}

} // namespace

// Empty and "." components are skipped; each step requires the current path to be a folder, and
// the exact name is tried before the folder is scanned.
bool COfflineTarget::ResolveIgnoringCase(const std::string& base, const std::vector<std::string>& components,
                                         std::string& path) {
    std::string current = base;
    for (const std::string& part : components) {
        if (part.empty() || part == ".") continue;
        if (!CUtility::IsFolder(current)) return false;
        std::string next = Join(current, part);
        if (!Exists(next)) {
            // Windows matches names ignoring case; of several that differ only in case, take the one a
            // search would give first.
            DIR* dir = opendir(current.c_str());
            if (!dir) return false;
            std::string best;
            const std::string wanted = AsciiLower(part);
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                // Keeping the NtfsLess-smallest match makes the result independent of readdir
                // order.
                if (name != "." && name != ".." && AsciiLower(name) == wanted &&
                    (best.empty() || CFileSearch::NtfsLess(name, best))) {
                    best = name;
                }
            }
            closedir(dir);
            if (best.empty()) return false;
            next = Join(current, best);
        }
        current = next;
    }
    path = current;
    return true;
}

// stat follows links, so a root that is a link to a folder is accepted; the root is then resolved
// so later prefix comparisons use the real location.
std::unique_ptr<COfflineTarget> COfflineTarget::Open(const std::string& root, std::string& error) {
    if (root.empty()) {
        error = "no root folder given";
        return nullptr;
    }
    struct stat st;
    if (stat(root.c_str(), &st) != 0) {
        error = root + ": no such folder";
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = root + ": not a folder";
        return nullptr;
    }
    const std::string absolute = RealPath(root);

    // The hives of an installed system; the Windows folder is WINDOWS (XP), Windows (later) or WINNT (2000).
    std::string hiveError;
    // ResolveIgnoringCase matches "Windows" against WINDOWS as well, so two names cover all three
    // layouts.
    for (const char* windows : {"Windows", "WINNT"}) {
        std::string software, system;
        if (!ResolveIgnoringCase(absolute, {windows, "System32", "config", "SOFTWARE"}, software) ||
            !CUtility::IsFile(software)) {
            continue;
        }
        auto registry = std::make_unique<CHiveRegistry>();
        // A hive that will not mount leaves its message in hiveError and lets the next candidate
        // folder be tried; the final error reports the last such message.
        if (!registry->Mount("SOFTWARE", software, hiveError)) continue;
        std::string source = "hive files: " + software;
        // SYSTEM is optional: a missing or unmountable SYSTEM hive still yields a target, and a
        // mount failure is recorded in the source text.
        if (ResolveIgnoringCase(absolute, {windows, "System32", "config", "SYSTEM"}, system) && CUtility::IsFile(system)) {
            std::string systemError;
            if (registry->Mount("SYSTEM", system, systemError)) {
                source += ", " + system;
            } else {
                source += " (" + systemError + ")";
            }
        }
        return std::make_unique<COfflineTarget>(absolute, std::move(registry), source);
    }

    // A Wine prefix: drive_c beside the prefix's registry files. Users name the prefix itself as often as
    // its drive_c; either way drive_c is the system drive.
    std::string drive = absolute;
    std::string systemReg = Join(absolute, "system.reg");
    if (CUtility::IsFile(systemReg) && CUtility::IsFolder(Join(absolute, "drive_c"))) {
        drive = Join(absolute, "drive_c");
    } else {
        // Here the root is taken to be drive_c itself; for example "/home/u/.wine/drive_c" gives
        // "/home/u/.wine/system.reg", and "/x" gives "/system.reg".
        const size_t slash = absolute.find_last_of('/');
        const std::string prefix = slash == 0 || slash == std::string::npos ? "/" : absolute.substr(0, slash);
        // The filesystem root has no parent prefix, so the Wine search is skipped for it.
        systemReg = absolute == "/" ? std::string() : Join(prefix, "system.reg");
    }
    if (!systemReg.empty() && CUtility::IsFile(systemReg)) {
        auto registry = std::make_unique<CWineRegistry>();
        std::string wineError;
        if (registry->Load(systemReg, wineError)) {
            auto target = std::make_unique<COfflineTarget>(drive, std::move(registry), "Wine registry: " + systemReg);
            // user.reg sits beside system.reg; cutting the ten characters of "system.reg" leaves
            // the prefix folder with its trailing slash.
            target->SetUserRegistryFile(systemReg.substr(0, systemReg.size() - std::string("system.reg").size()) +
                                        "user.reg");
            return target;
        }
        // A Wine registry that is present but fails to load ends the open with its own error;
        // nothing else is tried.
        error = root + ": " + wineError;
        return nullptr;
    }
    // hiveError is non-empty only when a SOFTWARE hive was found but could not be mounted.
    error = root + ": " +
            (hiveError.empty() ? "no Windows registry (neither Windows/System32/config/SOFTWARE nor a Wine "
                                 "prefix: system.reg beside it, or system.reg and drive_c in it)"
                               : hiveError);
    return nullptr;
}

COfflineTarget::COfflineTarget(const std::string& root, std::unique_ptr<IRegistry> registry,
                               const std::string& registrySource)
    : m_registry(std::move(registry)), m_registrySource(registrySource) {
    // Trailing slashes are stripped, except from "/", so StoredPath can compare paths against
    // m_root exactly.
    m_root = root.empty() ? "/" : root;
    while (m_root.size() > 1 && m_root.back() == '/') m_root.pop_back();
    m_realRoot = RealPath(m_root);
    // ReadEnvironment uses the folder, drive, system information and computer name that
    // ReadRegistry sets, so the two calls must stay in this order.
    ReadRegistry();
    ReadEnvironment();
}

void COfflineTarget::ReadRegistry() {
    std::string text;
    // This default holds when there is no registry or when neither SystemRoot value is a folder on
    // a drive.
    m_winDir = "C:\\WINDOWS";
    if (m_registry && ((m_registry->ReadString(CMachineInfo::kNtVersionKey, "SystemRoot", text) &&
                        NormaliseWindowsFolder(text, text)) ||
                       (m_registry->ReadString(CMachineInfo::kVersionKey, "SystemRoot", text) &&
                        NormaliseWindowsFolder(text, text)))) {
        m_winDir = text;
    }
    // The root holds the system, so it is the drive the system calls its own.
    m_drive = m_winDir.substr(0, 2);
    // The profile folder sits on the same drive; for example "D:\WINNT" gives "D:\Documents and
    // Settings".
    m_profileDir = m_winDir.substr(0, m_winDir.find('\\') + 1) + "Documents and Settings";
    // Without a registry, the version, system information, computer name and user keep their
    // defaults.
    if (!m_registry) return;

    m_version = CMachineInfo::OsVersionFromRegistry(*m_registry);
    m_systemInfo = CMachineInfo::SystemInfoFromRegistry(*m_registry);

    if (!m_registry->ReadString("SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName",
                                m_computer)) {
        m_registry->ReadString("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "Hostname", m_computer);
    }
    const std::string winlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
    // Each name is tried only when the previous one is missing or empty, and only the
    // LastLoggedOnUser value reaches the stripping below.
    if ((!m_registry->ReadString(winlogon, "DefaultUserName", m_user) || m_user.empty()) &&
        (!m_registry->ReadString(winlogon, "LastUsedUsername", m_user) || m_user.empty()) &&
        m_registry->ReadString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI",
                               "LastLoggedOnUser", m_user)) {
        // When there is no backslash, npos + 1 wraps to 0, so "name" stays whole; "DOMAIN\name"
        // becomes "name".
        m_user = m_user.substr(m_user.find_last_of('\\') + 1); // ".\name", "DOMAIN\name"
    }
}

void COfflineTarget::ReadEnvironment() {
    // These three are set before anything is expanded, so registry texts such as "%SystemRoot%"
    // can be resolved.
    m_env.Set("SystemRoot", m_winDir);
    m_env.Set("windir", m_winDir);
    m_env.Set("SystemDrive", m_drive);
    if (!m_registry) return;
    const IRegistry& r = *m_registry;
    const CEnvironment::CLookup lookup = m_env.Lookup();

    // What the system sets for every program: Session Manager's variables, in the order it keeps them.
    std::vector<std::string> names;
    if (r.EnumValues(CMachineInfo::kEnvironmentKey, names)) {
        for (const std::string& name : names) {
            SRegValue value;
            std::string text;
            // Values with empty names, values that cannot be read and values without string
            // content are left out.
            if (name.empty() || !r.ReadValue(CMachineInfo::kEnvironmentKey, name, value) || !value.GetString(text)) {
                continue;
            }
            // Expanded whatever the type: Wine keeps "windir"="%SystemRoot%" as a plain string.
            m_env.Set(name, CEnvironment::ExpandAll(text, lookup));
        }
    }
    const std::string version = CMachineInfo::kVersionKey;
    // A non-empty registry value wins; otherwise the fallback is used, and an empty fallback
    // leaves the variable unset, as for the (x86) folders.
    const auto fromRegistry = [&](const char* variable, const char* valueName, const std::string& fallback) {
        std::string text;
        if (r.ReadString(version, valueName, text) && !text.empty()) {
            m_env.Set(variable, CEnvironment::ExpandAll(text, lookup));
        } else if (!fallback.empty()) {
            m_env.Set(variable, fallback);
        }
    };
    // With drive "C:", the fallback is "C:\Program Files".
    fromRegistry("ProgramFiles", "ProgramFilesDir", m_drive + "\\Program Files");
    fromRegistry("CommonProgramFiles", "CommonFilesDir", m_drive + "\\Program Files\\Common Files");
    fromRegistry("ProgramFiles(x86)", "ProgramFilesDir (x86)", "");
    fromRegistry("CommonProgramFiles(x86)", "CommonFilesDir (x86)", "");
    // Architecture 9 is AMD64, the only case in which ProgramW6432 mirrors ProgramFiles.
    if (m_systemInfo.architecture == 9) {
        std::string programFiles;
        if (m_env.Get("ProgramFiles", programFiles)) m_env.Set("ProgramW6432", programFiles);
    }

    // All users' profile: "Documents and Settings\All Users" up to XP, ProgramData from Vista on.
    const std::string profiles = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    std::string text, allUsers;
    if (r.ReadString(profiles, "ProgramData", text) && !text.empty()) {
        m_env.Set("ProgramData", CEnvironment::ExpandAll(text, lookup));
        m_env.Set("ALLUSERSPROFILE", CEnvironment::ExpandAll(text, lookup));
    } else if (r.ReadString(profiles, "ProfilesDirectory", text) && r.ReadString(profiles, "AllUsersProfile", allUsers)) {
        m_env.Set("ALLUSERSPROFILE", CEnvironment::ExpandAll(text, lookup) + "\\" + allUsers);
    }
    if (!m_computer.empty()) m_env.Set("COMPUTERNAME", m_computer);
}

// The target exposes exactly one drive: the host root, presented as the system drive.
std::vector<SDrive> COfflineTarget::FixedDrives() const { return {{m_root, m_drive + "\\"}}; }

// Comparison happens on the stored form, using SameName, so the Windows and profile folders match
// however the host spells them.
bool COfflineTarget::IsSkippedFolder(const std::string& hostPath) const {
    const std::string stored = StoredPath(hostPath);
    return IRegistry::SameName(stored, m_winDir) || IRegistry::SameName(stored, m_profileDir);
}

std::string COfflineTarget::StoredPath(const std::string& hostPath) const {
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // With root "/mnt/img", "/mnt/img/Program Files/" becomes "C:\Program Files", while the root
    // itself becomes "C:" with no backslash.
    if (path == m_root) return m_drive;
    const std::string prefix = m_root == "/" ? "/" : m_root + "/";
    // A path outside the root is returned untouched, trailing slashes included.
    if (path.compare(0, prefix.size(), prefix) != 0) return hostPath; // not on this target
    std::string stored = m_drive + "\\" + path.substr(prefix.size());
    for (char& c : stored) {
        if (c == '/') c = '\\';
    }
    return stored;
}

std::vector<std::string> COfflineTarget::PathComponents(const std::string& storedPath) {
    std::vector<std::string> parts;
    // The first two characters (the drive) are skipped, and ".." never climbs above the drive;
    // "C:\a\..\..\b\.\c" gives b and c.
    size_t start = 2;
    while (start < storedPath.size()) {
        const size_t stop = storedPath.find_first_of("\\/", start);
        const std::string part = storedPath.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (stop == std::string::npos) break;
        start = stop + 1;
    }
    return parts;
}

bool COfflineTarget::HostPath(const std::string& storedPath, std::string& hostPath) const {
    if (storedPath.size() < 2 || !IRegistry::SameName(storedPath.substr(0, 2), m_drive)) return false;
    // A drive-relative form such as "C:x" is refused, while a bare "C:" maps to the root.
    if (storedPath.size() > 2 && storedPath[2] != '\\' && storedPath[2] != '/') return false; // "C:x"
    const std::vector<std::string> parts = PathComponents(storedPath);
    std::string path;
    if (!ResolveIgnoringCase(m_root, parts, path) || !Exists(path)) return false;
    // A link inside the image (an NTFS junction mounted as a symbolic link) must not lead off the target.
    const std::string real = RealPath(path);
    const std::string inside = m_realRoot == "/" ? "/" : m_realRoot + "/";
    // The "/" appended to the root keeps a sibling such as "/mnt/img2" from passing as inside
    // "/mnt/img".
    if (real != m_realRoot && real.compare(0, inside.size(), inside) != 0) return false;
    // The unresolved path is returned, not its real path.
    hostPath = path;
    return true;
}

// The registry may be null here, which GetCpuName accepts.
std::string COfflineTarget::CpuName() const { return CMachineInfo::GetCpuName(m_registry.get(), m_systemInfo); }

std::string COfflineTarget::OsName() const {
    return CMachineInfo::GetOsName(m_version, m_systemInfo, m_registry.get());
}

std::vector<std::string> COfflineTarget::UserHives() const {
    // A Wine prefix has exactly one user registry, which stands in for all profiles.
    if (!m_userRegistryFile.empty()) return {m_userRegistryFile};
    std::vector<std::string> hives, profiles;
    if (!m_registry || !m_registry->EnumSubkeys(kProfileListKey, profiles)) return hives;
    const CEnvironment::CLookup lookup = m_env.Lookup();
    for (const std::string& profile : profiles) {
        std::string folder;
        if (!m_registry->ReadString(std::string(kProfileListKey) + "\\" + profile, "ProfileImagePath", folder)) continue;
        // Trailing separators are dropped so that the hive path has a single backslash before
        // NTUSER.DAT.
        folder = CEnvironment::ExpandAll(CUtility::Trim(folder), lookup);
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
        if (folder.empty()) continue;
        // A profile that Windows had to load again (its "SID.bak" twin) names the same folder.
        const std::string hive = folder + "\\NTUSER.DAT";
        bool seen = false;
        // Duplicates are found with SameName, so spellings that differ only in case count as one
        // hive; the list holds stored Windows paths, which OpenUserHive maps back to host paths.
        for (const std::string& known : hives) seen = seen || IRegistry::SameName(known, hive);
        if (!seen) hives.push_back(hive);
    }
    return hives;
}

std::unique_ptr<IRegistry> COfflineTarget::OpenUserHive(const std::string& name, std::string& error) const {
    if (!m_userRegistryFile.empty()) {
        auto registry = std::make_unique<CWineRegistry>();
        // Only the exact name that UserHives gave is accepted, and a failed Load keeps its own
        // message.
        if (name != m_userRegistryFile || !registry->Load(name, error)) {
            if (error.empty()) error = name + ": no such user registry";
            return nullptr;
        }
        return registry;
    }
    std::string host;
    if (!HostPath(name, host)) {
        error = name + ": not on the target";
        return nullptr;
    }
    return MountUserHive(host, error);
}

std::unique_ptr<IRegistry> COfflineTarget::MountUserHive(const std::string& hostPath, std::string& error) const {
    // hivex would wait forever on a pipe that a mounted volume passes off as the hive.
    if (!CUtility::IsFile(hostPath)) {
        error = hostPath + ": not a file";
        return nullptr;
    }
    auto registry = std::make_unique<CHiveRegistry>();
    // The hive is mounted under an empty name, so its keys are read from its top level.
    if (!registry->Mount("", hostPath, error)) return nullptr;
    return registry;
}
