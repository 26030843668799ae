// SPDX-License-Identifier: Apache-2.0
#include "tools/CPcBuilder.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/CTextCodec.h"
#include "platform/CHiveBuilder.h"
#include "platform/CPeWriter.h"
#include "platform/CWineRegistry.h"
#include "platform/SVersionSpec.h"
#include "tools/CPcPaths.h"

namespace fs = std::filesystem;

namespace {

// kControl names ControlSet001, the set that SYSTEM\Select's Current = 1 below points to.
const char* const kNtVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const char* const kWinVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const kControl = "SYSTEM\\ControlSet001\\Control";

// The leading integer of a version text: "6.1" -> 6, "5.1" -> 5; empty or non-numeric text gives 0
// and so counts as before Vista.
int MajorOf(const std::string& version) { return std::atoi(version.c_str()); }

// "11.0.5510.0" or "8, 0, 2039" -> the four numbers of the fixed version part.
void FixedVersion(const std::string& text, uint16_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 0;
    int index = 0;
    size_t pos = 0;
    while (index < 4 && pos < text.size()) {
        while (pos < text.size() && !std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos >= text.size()) break;
        unsigned long value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            value = value * 10 + static_cast<unsigned long>(text[pos] - '0');
            // Clamped at every digit so the running value cannot overflow: "70000" becomes 65535.
            if (value > 0xFFFF) value = 0xFFFF;
            ++pos;
        }
        out[index++] = static_cast<uint16_t>(value);
    }
}

// "Terminal Server, ,Personal" -> {"Terminal Server", "Personal"}: items are trimmed of spaces and
// empty ones dropped; empty text gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t pos = 0;
    // Uses <= so the item after the last comma is still read; pos then passes the end and ends the
    // loop.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(pos, comma - pos);
        size_t first = item.find_first_not_of(' ');
        size_t last = item.find_last_not_of(' ');
        if (first != std::string::npos) items.push_back(item.substr(first, last - first + 1));
        pos = comma + 1;
    }
    return items;
}

// The values of an installed-programs entry under key.
void SetUninstallValues(CMemoryRegistry& r, const std::string& key, const SPcSpec::SUninstall& entry) {
    r.CreateKey(key);
    for (const SPcSpec::SRegString& value : entry.values) {
        // A value written "dword:N" becomes a DWORD of decimal N ("dword:1" -> 1); any other text
        // is stored as a string.
        if (value.value.rfind("dword:", 0) == 0) {
            r.SetDword(key, value.name, static_cast<uint32_t>(std::strtoul(value.value.c_str() + 6, nullptr, 10)));
        } else {
            r.SetString(key, value.name, value.value);
        }
    }
}

// An empty value writes nothing, so optional manifest keys leave no empty registry values.
void SetIfGiven(CMemoryRegistry& r, const std::string& key, const std::string& name, const std::string& value) {
    if (!value.empty()) r.SetString(key, name, value);
}

bool MakeParent(const fs::path& file, std::string& error) {
    std::error_code code;
    fs::create_directories(file.parent_path(), code);
    if (code) {
        // The message names the folder that could not be made, followed by the system's reason.
        error = file.parent_path().string() + ": " + code.message();
        return false;
    }
    return true;
}

bool WriteText(const fs::path& file, const std::string& text, std::string& error) {
    if (!MakeParent(file, error)) return false;
    // trunc replaces an existing file; the stream is checked after close, so a failed final flush
    // also counts as a failure.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        error = file.string() + ": cannot write";
        return false;
    }
    return true;
}

bool WriteExe(const SPcSpec::SExe& exe, const fs::path& file, std::string& error) {
    if (!MakeParent(file, error)) return false;
    CPeWriter writer;
    // 32 unless the manifest line ended in "64-bit".
    writer.SetBits(exe.bits);
    if (exe.hasVersion) {
        // A value written "-" in the manifest is left out of the resource, as a file that lacks it.
        auto given = [](const std::string& v) { return v == "-" ? std::string() : v; };
        SVersionSpec spec = SVersionSpec::Simple(given(exe.company), given(exe.product), given(exe.version),
                                                 given(exe.originalFile));
        // Both numeric versions come from the version text even when it is "-" and left out of the
        // strings; "-" has no digits and gives 0.0.0.0.
        FixedVersion(exe.version, spec.fileVersion);
        FixedVersion(exe.version, spec.productVersion);
        writer.SetVersion(spec);
    }
    if (!writer.Write(file.string())) {
        error = file.string() + ": cannot write";
        return false;
    }
    return true;
}

} // namespace

std::string CPcBuilder::WindowsFolder(const SPcSpec& pc) {
    // The default differs by layout: "C:\windows" for a Wine prefix, "C:\WINDOWS" otherwise; a
    // manifest windir overrides both.
    return pc.Get("windir", pc.layout == "wine" ? "C:\\windows" : "C:\\WINDOWS");
}

std::string CPcBuilder::ConfigFolder(const SPcSpec& pc) {
    // "6.1" -> 6 -> "System32\config"; "5.1" or a missing CurrentVersion -> "system32\config".
    return MajorOf(pc.Get("CurrentVersion")) >= 6 ? "System32\\config" : "system32\\config";
}

void CPcBuilder::DescribeRegistry(const SPcSpec& pc, CMemoryRegistry& r) {
    const std::string windir = WindowsFolder(pc);
    const std::string programFiles = pc.Get("ProgramFiles", "C:\\Program Files");
    // Without a ComputerName the PC's manifest id stands as its computer name.
    const std::string computer = pc.Get("ComputerName", pc.id);
    const std::string user = pc.Get("UserName");
    const bool vistaOrLater = MajorOf(pc.Get("CurrentVersion")) >= 6;

    r.SetString(kNtVersion, "CurrentVersion", pc.Get("CurrentVersion"));
    // Windows 10 and later: the real version numbers beside the "6.3" kept for old programs.
    for (const char* name : {"CurrentMajorVersionNumber", "CurrentMinorVersionNumber"}) {
        const std::string number = pc.Get(name);
        // Decimal text becomes a DWORD; Parse accepts at most nine digits here, so the value
        // always fits in 32 bits.
        if (!number.empty()) r.SetDword(kNtVersion, name, static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10)));
    }
    SetIfGiven(r, kNtVersion, "CurrentBuildNumber", pc.Get("CurrentBuildNumber"));
    // Both names get the same build number.
    SetIfGiven(r, kNtVersion, "CurrentBuild", pc.Get("CurrentBuildNumber"));
    SetIfGiven(r, kNtVersion, "CSDVersion", pc.Get("CSDVersion"));
    SetIfGiven(r, kNtVersion, "ProductName", pc.Get("ProductName"));
    SetIfGiven(r, kNtVersion, "EditionID", pc.Get("EditionID"));
    SetIfGiven(r, kNtVersion, "InstallationType", pc.Get("InstallationType"));
    SetIfGiven(r, kNtVersion, "DisplayVersion", pc.Get("DisplayVersion"));
    r.SetString(kNtVersion, "SystemRoot", windir);
    // RegisteredOwner falls back to the user name and is left out when both are empty.
    SetIfGiven(r, kNtVersion, "RegisteredOwner", pc.Get("RegisteredOwner", user));
    SetIfGiven(r, std::string(kNtVersion) + "\\Winlogon", "DefaultUserName", user);
    SetIfGiven(r, std::string(kNtVersion) + "\\Winlogon", "DefaultDomainName", computer);
    if (vistaOrLater && !user.empty()) {
        r.SetString(std::string(kWinVersion) + "\\Authentication\\LogonUI", "LastLoggedOnUser", computer + "\\" + user);
    }
    r.SetString(kWinVersion, "ProgramFilesDir", programFiles);
    r.SetString(kWinVersion, "CommonFilesDir", programFiles + "\\Common Files");
    const std::string appPaths = std::string(kWinVersion) + "\\App Paths";
    r.CreateKey(appPaths);
    for (const auto& [name, value] : pc.appPaths) {
        // Entries that name a variable are stored expandable, as installers write them.
        r.SetString(appPaths + "\\" + name, "", value, value.find('%') != std::string::npos ? kRegExpandSz : kRegSz);
    }

    // Current = 1 makes ControlSet001, where kControl writes everything below, the active control
    // set.
    r.SetDword("SYSTEM\\Select", "Current", 1);
    r.SetDword("SYSTEM\\Select", "Default", 1);
    r.SetDword("SYSTEM\\Select", "Failed", 0);
    r.SetDword("SYSTEM\\Select", "LastKnownGood", 2);
    const std::string options = std::string(kControl) + "\\ProductOptions";
    r.SetString(options, "ProductType", pc.Get("ProductType", "WinNT"));
    // The service pack as a number, which is where the system reads it from.
    const std::string servicePack = pc.Get("CSDVersion");
    if (servicePack.rfind("Service Pack ", 0) == 0) {
        // "Service Pack 3" -> 3 << 8 = 0x300 (768): the major service pack number sits in the
        // second byte.
        r.SetDword(std::string(kControl) + "\\Windows", "CSDVersion",
                   static_cast<uint32_t>(std::atoi(servicePack.c_str() + 13)) << 8);
    }
    // Always written, as an empty multi-string when the manifest gives no ProductSuite.
    r.SetMultiString(options, "ProductSuite", SplitList(pc.Get("ProductSuite")));
    r.SetString(std::string(kControl) + "\\ComputerName\\ComputerName", "ComputerName", computer);
    r.SetString(std::string(kControl) + "\\ComputerName\\ActiveComputerName", "ComputerName", computer);
    const std::string environment = std::string(kControl) + "\\Session Manager\\Environment";
    const std::string architecture = pc.Get("PROCESSOR_ARCHITECTURE", "x86");
    // The default identifier follows the architecture: an EM64T text for AMD64, an x86 text
    // otherwise.
    const std::string identifier =
        pc.Get("ProcessorIdentifier", architecture == "AMD64" ? "EM64T Family 6 Model 15 Stepping 11, GenuineIntel"
                                                             : "x86 Family 6 Model 15 Stepping 11, GenuineIntel");
    r.SetString(environment, "OS", "Windows_NT");
    r.SetString(environment, "windir", "%SystemRoot%", kRegExpandSz);
    r.SetString(environment, "PROCESSOR_ARCHITECTURE", architecture);
    r.SetString(environment, "PROCESSOR_IDENTIFIER", identifier);
    r.SetString(environment, "PROCESSOR_LEVEL", pc.Get("PROCESSOR_LEVEL", "6"));
    r.SetString(environment, "PROCESSOR_REVISION", pc.Get("PROCESSOR_REVISION", "0f0b"));
    // Always "2", whatever the manifest says.
    r.SetString(environment, "NUMBER_OF_PROCESSORS", "2");

    // Only a running system (and Wine, which keeps it in system.reg) has the HARDWARE key.
    const std::string cpu = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    SetIfGiven(r, cpu, "ProcessorNameString", pc.Get("ProcessorNameString"));
    // The identifier up to its first comma: "x86 Family 6 Model 15 Stepping 11, GenuineIntel" ->
    // "x86 Family 6 Model 15 Stepping 11".
    r.SetString(cpu, "Identifier", identifier.substr(0, identifier.find(',')));

    // Manifest "reg" lines, each stored as a string under the full key it names.
    for (const SPcSpec::SRegString& extra : pc.extraValues) r.SetString(extra.key, extra.name, extra.value);

    for (const SPcSpec::SUninstall& entry : pc.uninstalls) {
        // Entries for a user carry the profile's name in where; DescribeUserRegistry writes those
        // into that profile's registry.
        if (entry.where != "HKLM" && entry.where != "HKLM32") continue;
        const std::string list = entry.where == "HKLM" ? "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
                                                       : "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
        SetUninstallValues(r, list + "\\" + entry.key, entry);
    }
    // Each profile under a made-up machine SID, the folder written as Windows writes it.
    const std::string profileList = std::string(kNtVersion) + "\\ProfileList";
    for (size_t i = 0; i < pc.profiles.size(); ++i) {
        // The first profile gets RID 1003, the second 1004, and so on.
        const std::string sid = "S-1-5-21-1004336348-1177238915-682003330-" + std::to_string(1003 + i);
        const std::string folder = ProfileFolder(pc, pc.profiles[i]);
        // substr(2) drops the drive: "C:\Users\kim" -> "%SystemDrive%\Users\kim".
        r.SetString(profileList + "\\" + sid, "ProfileImagePath", "%SystemDrive%" + folder.substr(2), kRegExpandSz);
    }
}

std::string CPcBuilder::ProfileFolder(const SPcSpec& pc, const std::string& user) {
    const bool vistaOrLater = MajorOf(pc.Get("CurrentVersion")) >= 6;
    // "kim" -> "C:\Users\kim" from major version 6 on, "C:\Documents and Settings\kim" before.
    return std::string(vistaOrLater ? "C:\\Users\\" : "C:\\Documents and Settings\\") + user;
}

void CPcBuilder::DescribeUserRegistry(const SPcSpec& pc, const std::string& user, const std::string& prefix,
                                      CMemoryRegistry& registry) {
    // Created even when the user has no entries, so the written registry still holds this path.
    registry.CreateKey(prefix + "Software\\Microsoft\\Windows\\CurrentVersion");
    for (const SPcSpec::SUninstall& entry : pc.uninstalls) {
        // An exact match: Parse stores in where the profile's own spelling, so "HKCU KIM" reaches
        // profile "kim".
        if (entry.where != user) continue;
        SetUninstallValues(registry, prefix + "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + entry.key, entry);
    }
}

bool CPcBuilder::Build(const SPcSpec& pc, const std::string& outDir, std::string& root, std::string& error) {
    const fs::path home = fs::path(outDir) / pc.id;
    // A Wine prefix keeps drive C: in drive_c, with system.reg and user.reg one level up in home.
    const fs::path drive = pc.layout == "wine" ? home / "drive_c" : home;
    root = drive.string();
    std::error_code code;
    fs::create_directories(drive, code);
    if (code) {
        error = drive.string() + ": " + code.message();
        return false;
    }

    const std::string windir = WindowsFolder(pc);
    const fs::path windows = drive / CPcPaths::RelativeHostPath(windir);
    fs::create_directories(windows / "system32", code);
    const std::string user = pc.Get("UserName");
    // The profile folder of UserName is made only when that name is usable as a folder name.
    if (!user.empty() && CPcPaths::NameProblem(user).empty()) {
        fs::create_directories(drive / CPcPaths::RelativeHostPath(ProfileFolder(pc, user)), code);
    }

    for (const SPcSpec::SExe& exe : pc.exes) {
        if (!WriteExe(exe, drive / CPcPaths::RelativeHostPath(exe.path), error)) return false;
    }
    for (const std::string& file : pc.files) {
        // Every listed plain file gets the same short text.
        if (!WriteText(drive / CPcPaths::RelativeHostPath(file), "Veskar sample file\r\n", error)) return false;
    }

    CMemoryRegistry registry;
    DescribeRegistry(pc, registry);
    if (pc.layout == "wine") {
        // The prefix's one user keeps a registry of its own beside the machine's.
        CMemoryRegistry user;
        // With no profile the user name is empty; no uninstall entry has that where, so user.reg
        // holds only the CurrentVersion key.
        DescribeUserRegistry(pc, pc.profiles.empty() ? std::string() : pc.profiles[0], "", user);
        return CWineRegistry::Save(registry, (home / "system.reg").string(), error) &&
               CWineRegistry::Save(user, (home / "user.reg").string(), error, CWineRegistry::kUserRoot);
    }
    // The hive layout gives each profile its own NTUSER.DAT, its keys under kUserHiveRoot.
    for (const std::string& name : pc.profiles) {
        const fs::path folder = drive / CPcPaths::RelativeHostPath(ProfileFolder(pc, name));
        fs::create_directories(folder, code);
        CMemoryRegistry user;
        DescribeUserRegistry(pc, name, std::string(kUserHiveRoot) + "\\", user);
        // code comes from this profile's create_directories; when it is set, its message replaces
        // whatever error holds.
        if (code || !CHiveBuilder::Write(user, kUserHiveRoot, (folder / "NTUSER.DAT").string(), error)) {
            if (code) error = folder.string() + ": " + code.message();
            return false;
        }
    }

    // E.g. "C:\WINDOWS" + "\system32\config" for a pre-Vista PC, made under drive.
    const fs::path config = drive / CPcPaths::RelativeHostPath(windir + "\\" + ConfigFolder(pc));
    fs::create_directories(config, code);
    if (code) {
        error = config.string() + ": " + code.message();
        return false;
    }
    // One registry is written twice, once for each root name; && skips SYSTEM once SOFTWARE fails,
    // leaving that error in error.
    return CHiveBuilder::Write(registry, "SOFTWARE", (config / "SOFTWARE").string(), error) &&
           CHiveBuilder::Write(registry, "SYSTEM", (config / "SYSTEM").string(), error);
}
