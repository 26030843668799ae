// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/CUtility.h"
#include "platform/CFileSearch.h"
#include "platform/CHiveBuilder.h"
#include "platform/CLiveTarget.h"
#include "platform/CMachineInfo.h"
#include "platform/CMemoryRegistry.h"
#include "platform/COfflineTarget.h"
#include "platform/CWineRegistry.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const std::string kWin = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const std::string kOptions = "SYSTEM\\ControlSet001\\Control\\ProductOptions";
const std::string kEnv = "SYSTEM\\ControlSet001\\Control\\Session Manager\\Environment";

// What an installed Windows keeps in its SOFTWARE and SYSTEM hives about itself.
struct SWindows {
    const char* label;
    const char* configFolder; // where its hives are, in the letter case that version uses
    const char* systemRoot;
    const char* version;
    const char* productType;
    std::vector<std::string> suite;
    const char* editionId; // nullptr: none
    const char* arch;
    const char* computer;
    const char* user;
    const char* osName;
    const char* price;
};

// Builds one in-memory registry holding the keys of both hives of w. MakeVolume then splits it
// into the SOFTWARE and SYSTEM files. Only the fields of w vary: the program folder, the processor
// level and revision and the environment values are the same for every system.
CMemoryRegistry Describe(const SWindows& w) {
    CMemoryRegistry r;
    r.SetString(kNt, "CurrentVersion", w.version);
    r.SetString(kNt, "SystemRoot", w.systemRoot);
    if (w.editionId) r.SetString(kNt, "EditionID", w.editionId);
    r.SetString(kNt + "\\Winlogon", "DefaultUserName", w.user);
    r.SetString(kWin, "ProgramFilesDir", "C:\\Program Files");
    // Current is 1, matching the ControlSet001 keys written below.
    r.SetDword("SYSTEM\\Select", "Current", 1);
    r.SetString(kOptions, "ProductType", w.productType);
    r.SetMultiString(kOptions, "ProductSuite", w.suite);
    r.SetString("SYSTEM\\ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", w.computer);
    r.SetString(kEnv, "PROCESSOR_ARCHITECTURE", w.arch);
    // With no processor key in the hives, CpuName is built from these two values: level 15 and
    // revision 0403 come out as "15 Revision 403", with the revision's leading zero gone.
    r.SetString(kEnv, "PROCESSOR_LEVEL", "15");
    r.SetString(kEnv, "PROCESSOR_REVISION", "0403");
    // Stored as REG_EXPAND_SZ so that GetEnv expands %SystemRoot% from the SystemRoot value. For
    // the XP entry the test expects C:\WINDOWS\system32;C:\WINDOWS.
    r.SetString(kEnv, "Path", "%SystemRoot%\\system32;%SystemRoot%", kRegExpandSz);
    r.SetString(kEnv, "TOOLS", "%ProgramFiles%\\Tools", kRegExpandSz); // defined later: stays as it is
    return r;
}

// A system volume: the hives under its Windows folder and a few folders beside it.
void MakeVolume(const TempDir& dir, const SWindows& w) {
    const CMemoryRegistry r = Describe(w);
    // The folder is created in the letter case of configFolder, so Open has to find config whether
    // the volume spells it WINDOWS/system32, WINNT/system32 or Windows/System32.
    const std::string config = dir / w.configFolder;
    fs::create_directories(config);
    std::string error;
    // Write receives the same registry both times. Its second argument picks the top key whose
    // subkeys become the file's content. An ASSERT failing here returns only from MakeVolume, not
    // from the calling test.
    ASSERT_TRUE(CHiveBuilder::Write(r, "SOFTWARE", config + "/SOFTWARE", error)) << error;
    ASSERT_TRUE(CHiveBuilder::Write(r, "SYSTEM", config + "/SYSTEM", error)) << error;
}

// Each row pairs its hive values with the name OsName must derive. For example, 5.1 with the
// Personal suite gives the Home name, and 5.2 ServerNT with Enterprise gives the Enterprise server
// name. 6.x rows carry an EditionID and no suite.
const SWindows kSystems[] = {
    {"XP", "WINDOWS/system32/config", "C:\\WINDOWS", "5.1", "WinNT", {"Terminal Server"}, nullptr, "x86",
     "XP-PC", "kim", "WindowsXP(Pro)", "405000"},
    {"XP Home", "WINDOWS/system32/config", "C:\\WINDOWS", "5.1", "WinNT", {"Personal"}, nullptr, "x86",
     "HOME-PC", "lee", "WindowsXP(Home)", "273000"},
    {"2003", "WINDOWS/system32/config", "C:\\WINDOWS", "5.2", "ServerNT", {"Enterprise", "Terminal Server"},
     nullptr, "x86", "SRV", "Administrator", "Windows2003 Server(Ent)", "4889000"},
    {"2000", "WINNT/system32/config", "C:\\WINNT", "5.0", "LanmanNT", {"Enterprise"}, nullptr, "x86", "DC",
     "admin", "Windows2000 Server(Adv)", "5374000"},
    {"Vista", "Windows/System32/config", "C:\\Windows", "6.0", "WinNT", {}, "HomePremium", "x86", "VISTA",
     "park", "Windows-Vista(Home-Pre)", "326000"},
    {"7", "Windows/System32/config", "C:\\Windows", "6.1", "WinNT", {}, "Professional", "AMD64", "SEVEN",
     "choi", "Windows7(Pro)", "0"}, // no built-in price: osprice.dat prices it
};

} // namespace

// A fresh volume is built for each system, and every description the target derives from its two
// hives is checked.
TEST(OfflineTarget, DescribesInstalledWindowsFromItsHives) {
    for (const SWindows& w : kSystems) {
        SCOPED_TRACE(w.label);
        TempDir dir;
        MakeVolume(dir, w);
        std::string error;
        // Open gets only the bare temporary folder and must locate the hives below it by itself.
        const auto target = COfflineTarget::Open(dir.Path(), error);
        ASSERT_TRUE(target) << error;
        // The registry source text has to name both hive files it was read from.
        EXPECT_NE(target->RegistrySource().find("SOFTWARE"), std::string::npos);
        EXPECT_NE(target->RegistrySource().find("SYSTEM"), std::string::npos);
        EXPECT_EQ(target->OsName(), w.osName);
        EXPECT_EQ(CUtility::GetOsPrice(target->OsName()), w.price);
        EXPECT_EQ(target->ComputerName(), w.computer);
        EXPECT_EQ(target->UserName(), w.user);
        EXPECT_EQ(target->WindowsFolder(), w.systemRoot);
        // The same profile folder is expected for every row, Vista and 7 included.
        EXPECT_EQ(target->ProfileFolder(), "C:\\Documents and Settings");
        // The hives hold no processor key: the description comes from the processor variables.
        EXPECT_EQ(target->CpuName(), std::string(w.arch) == "x86" ? "Intel 15 Revision 403" : " 15 Revision 403");
        ASSERT_EQ(target->FixedDrives().size(), 1u);
        EXPECT_EQ(target->FixedDrives()[0].storedRoot, "C:\\");
    }
}

// Starts from the XP volume and adds a program file, a profile folder and a WINDOWS folder nested
// under data. These cover path mapping, skipped folders, the environment and a wildcard search.
TEST(OfflineTarget, PathsEnvironmentAndSkippedFolders) {
    TempDir dir;
    MakeVolume(dir, kSystems[0]);
    fs::create_directories(dir / "Program Files/Gana/Bin");
    fs::create_directories(dir / "Documents and Settings/kim");
    fs::create_directories(dir / "data/WINDOWS");
    dir.Write("Program Files/Gana/Bin/GANA.EXE", "MZ");
    std::string error;
    // A trailing slash on the root is accepted.
    const auto target = COfflineTarget::Open(dir.Path() + "/", error);
    ASSERT_TRUE(target) << error;
    const std::string root = fs::canonical(dir.Path()).string();

    std::string host;
    // The stored path is matched in any letter case, drive letter included. The host path comes
    // back in the case found on disk.
    ASSERT_TRUE(target->HostPath("c:\\PROGRAM FILES\\gana\\bin\\gana.exe", host));
    EXPECT_EQ(host, root + "/Program Files/Gana/Bin/GANA.EXE");
    // StoredPath reverses the mapping and uses the on-disk case, not the case asked for.
    EXPECT_EQ(target->StoredPath(host), "C:\\Program Files\\Gana\\Bin\\GANA.EXE");
    // The root itself maps to a bare "C:" with no trailing backslash.
    EXPECT_EQ(target->StoredPath(root), "C:");
    ASSERT_TRUE(target->HostPath("C:\\", host));
    EXPECT_EQ(host, root);
    EXPECT_TRUE(target->HostPath("C:\\program files\\..\\..\\Program Files", host)); // never above the root
    // A path that does not exist on the volume fails, so HostPath also checks existence.
    EXPECT_FALSE(target->HostPath("C:\\Program Files\\missing.exe", host));
    // D: is no drive of this image, and the next line shows that a path without a drive letter is
    // refused too.
    EXPECT_FALSE(target->HostPath("D:\\Program Files", host));
    EXPECT_FALSE(target->HostPath("Program Files", host));

    // Only the Windows folder and the profile folder directly under the root are skipped. A folder
    // of the same name deeper down, such as data/WINDOWS, is not.
    EXPECT_TRUE(target->IsSkippedFolder(root + "/WINDOWS"));
    EXPECT_TRUE(target->IsSkippedFolder(root + "/Documents and Settings"));
    EXPECT_FALSE(target->IsSkippedFolder(root + "/data/WINDOWS"));
    EXPECT_FALSE(target->IsSkippedFolder(root + "/Program Files"));

    std::string value;
    // Names are looked up regardless of case, and REG_EXPAND_SZ values come back expanded.
    ASSERT_TRUE(target->GetEnv("path", value));
    EXPECT_EQ(value, "C:\\WINDOWS\\system32;C:\\WINDOWS");
    ASSERT_TRUE(target->GetEnv("PROGRAMFILES", value));
    EXPECT_EQ(value, "C:\\Program Files");
    // No CommonProgramFiles value was written, so it is derived from ProgramFiles plus \Common
    // Files.
    ASSERT_TRUE(target->GetEnv("CommonProgramFiles", value));
    EXPECT_EQ(value, "C:\\Program Files\\Common Files");
    ASSERT_TRUE(target->GetEnv("TOOLS", value));
    EXPECT_EQ(value, "%ProgramFiles%\\Tools");
    // windir comes from the SystemRoot value rather than from the Environment key.
    ASSERT_TRUE(target->GetEnv("windir", value));
    EXPECT_EQ(value, "C:\\WINDOWS");
    // A name defined nowhere answers false.
    EXPECT_FALSE(target->GetEnv("NOT_SET", value));

    // An App Paths value as the scan resolves it: expanded once, then searched for.
    const std::string expanded =
        CEnvironment::ExpandFirst("%ProgramFiles%\\GANA\\bin\\g*.exe", [&](const std::string& n, std::string& v) {
            // The lambda makes ExpandFirst read variables from the image's registry rather than
            // from the host's environment.
            return target->GetEnv(n, v);
        });
    CFileSearch::SFound found;
    // The folders are asked for as GANA\bin but stored as Gana\Bin. FindFirst still matches them
    // and the g*.exe pattern, and reports the name and stored path in the on-disk case.
    ASSERT_TRUE(CFileSearch::FindFirst(*target, expanded, found));
    EXPECT_EQ(found.name, "GANA.EXE");
    EXPECT_EQ(found.storedPath, "C:\\Program Files\\Gana\\Bin\\GANA.EXE");
    EXPECT_FALSE(found.isFolder);
}

// A symbolic link inside the image points to a separate temporary folder that really holds
// secret.exe.
TEST(OfflineTarget, LinksInsideTheImageDoNotLeadOffIt) {
    TempDir outside;
    outside.Write("secret.exe", "MZ");
    TempDir dir;
    MakeVolume(dir, kSystems[0]);
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir / "Junction").c_str()), 0);
    std::string error;
    const auto target = COfflineTarget::Open(dir.Path(), error);
    ASSERT_TRUE(target) << error;
    std::string host;
    // The file exists on the host through the link, yet HostPath refuses it because resolving the
    // link leaves the image.
    EXPECT_FALSE(target->HostPath("C:\\Junction\\secret.exe", host));
}

TEST(OfflineTarget, WinePrefixUsesItsTextRegistry) {
    TempDir prefix;
    fs::create_directories(prefix / "drive_c/windows/system32");
    fs::create_directories(prefix / "drive_c/Program Files/Gana");
    // system.reg comes from the test data folder, and drive_c/windows/system32 supplies the
    // Windows folder.
    fs::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", prefix / "system.reg");
    std::string error;
    // Named by the prefix itself or by its drive_c: either way drive_c is drive C:.
    const auto byPrefix = COfflineTarget::Open(prefix.Path() + "/", error);
    ASSERT_TRUE(byPrefix) << error;
    // The expected root is canonicalised because the target reports its host roots in canonical
    // form.
    const std::string driveC = fs::canonical(prefix / "drive_c").string();
    ASSERT_EQ(byPrefix->FixedDrives().size(), 1u);
    EXPECT_EQ(byPrefix->FixedDrives()[0].hostRoot, driveC);
    EXPECT_EQ(byPrefix->StoredPath(driveC + "/Program Files/Gana"), "C:\\Program Files\\Gana");
    EXPECT_EQ(byPrefix->OsName(), "WindowsXP(Pro)");
    // std::filesystem::path converts to the std::string that Open takes.
    const auto target = COfflineTarget::Open(prefix / "drive_c", error);
    ASSERT_TRUE(target) << error;
    EXPECT_EQ(target->FixedDrives()[0].hostRoot, driveC);
    // Opening by prefix or by drive_c reads the same registry file beside drive_c.
    EXPECT_EQ(target->RegistrySource(), byPrefix->RegistrySource());
    EXPECT_EQ(target->RegistrySource(), "Wine registry: " + fs::canonical(prefix.Path()).string() + "/system.reg");
    EXPECT_EQ(target->WindowsFolder(), "C:\\windows");
    EXPECT_EQ(target->OsName(), "WindowsXP(Pro)");
    EXPECT_EQ(target->ComputerName(), "WINEPC");
    EXPECT_EQ(target->CpuName(), "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz"); // Wine keeps the processor key
    // The skipped Windows folder is the lower-case windows that this prefix holds.
    EXPECT_TRUE(target->IsSkippedFolder(fs::canonical(prefix / "drive_c").string() + "/windows"));
    std::string value;
    ASSERT_TRUE(target->GetEnv("TEMP", value));
    EXPECT_EQ(value, "C:\\windows\\temp");
    ASSERT_TRUE(target->GetEnv("windir", value));
    EXPECT_EQ(value, "C:\\windows");
    // The Wine registry records the service pack, so OsVersion is known and extended, with text
    // and number 3.
    const SOsVersion v = target->OsVersion();
    EXPECT_TRUE(v.known && v.extended);
    EXPECT_EQ(v.servicePack, "Service Pack 3");
    EXPECT_EQ(v.spMajor, 3);
}

// Each refusal returns an empty pointer and leaves a reason in error.
TEST(OfflineTarget, RootsWithoutASystemAreRefusedWithAReason) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(COfflineTarget::Open(dir / "missing", error));
    EXPECT_NE(error.find("no such folder"), std::string::npos) << error;

    const std::string file = dir.Write("file", "x");
    EXPECT_FALSE(COfflineTarget::Open(file, error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;

    fs::create_directories(dir / "empty");
    EXPECT_FALSE(COfflineTarget::Open(dir / "empty", error));
    EXPECT_NE(error.find("no Windows registry"), std::string::npos) << error;

    // 9000 bytes that are no hive, under the config folder Open searches. The error has to name
    // the hive that failed.
    dir.Write("broken/Windows/System32/config/SOFTWARE", std::string(9000, 'x'));
    EXPECT_FALSE(COfflineTarget::Open(dir / "broken", error));
    EXPECT_NE(error.find("SOFTWARE"), std::string::npos) << error;

    // A system.reg that does not parse fails whether the prefix or its drive_c is named.
    dir.Write("prefix/system.reg", "not a registry\n");
    fs::create_directories(dir / "prefix/drive_c");
    EXPECT_FALSE(COfflineTarget::Open(dir / "prefix/drive_c", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(COfflineTarget::Open(dir / "prefix", error));
    EXPECT_FALSE(error.empty());
    // A registry file without a drive_c beside it is no prefix.
    dir.Write("half/system.reg", "WINE REGISTRY Version 2\n");
    EXPECT_FALSE(COfflineTarget::Open(dir / "half", error));
    EXPECT_NE(error.find("no Windows registry"), std::string::npos) << error;
}

// The constructor takes a registry directly, bypassing Open's search for hive files.
TEST(OfflineTarget, InjectedRegistryAndDefaults) {
    TempDir dir;
    auto registry = std::make_unique<CMemoryRegistry>();
    // A lower-case drive letter and a trailing backslash, normalised below to D:\winnt.
    registry->SetString(kNt, "SystemRoot", "d:\\winnt\\");
    // With DefaultUserName empty, UserName falls back to LastLoggedOnUser with its domain part
    // before the backslash dropped.
    registry->SetString(kNt + "\\Winlogon", "DefaultUserName", "");
    registry->SetString(kWin + "\\Authentication\\LogonUI", "LastLoggedOnUser", "OFFICE\\jung");
    COfflineTarget target(dir.Path(), std::move(registry));
    // The root holds the system, so it is the drive the system was installed on.
    EXPECT_EQ(target.WindowsFolder(), "D:\\winnt");
    EXPECT_EQ(target.ProfileFolder(), "D:\\Documents and Settings");
    EXPECT_EQ(target.FixedDrives()[0].storedRoot, "D:\\");
    EXPECT_EQ(target.UserName(), "jung");
    EXPECT_EQ(target.OsName(), ""); // no version recorded
    std::string value;
    // No ProgramFilesDir is set, so ProgramFiles defaults to Program Files on the system drive,
    // here D:.
    ASSERT_TRUE(target.GetEnv("ProgramFiles", value));
    EXPECT_EQ(value, "D:\\Program Files");

    // A null registry yields the defaults: C:\WINDOWS, an empty computer name and a CPU name with
    // level and revision 0.
    COfflineTarget bare(dir.Path(), nullptr);
    EXPECT_EQ(bare.WindowsFolder(), "C:\\WINDOWS");
    EXPECT_EQ(bare.ComputerName(), "");
    EXPECT_EQ(bare.CpuName(), "Intel 0 Revision 0");
}

// ParseMounts keeps every line of the table, and FixedDrivesOf does the filtering.
TEST(LiveTarget, FixedDrivesFromTheMountTable) {
    const std::string mounts =
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "overlay / overlay rw,lowerdir=/x 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "/dev/sda2 /srv/bound ext4 rw 0 0\n"          // the same file system again
        "/dev/sda3 /etc/hosts ext4 rw 0 0\n"          // a file bound over a file
        "/dev/sdb1 /media/usb vfat rw 0 0\n"          // removable
        "server:/export /mnt/nfs nfs4 rw 0 0\n"
        "//server/share /mnt/smb cifs rw 0 0\n"
        "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
        "/dev/nvme0n1p1 /mnt/My\\040Data ntfs3 rw 0 0\n"
        "/dev/sdc1 /data xfs rw 0 0\n"
        "/dev/sdd1 /data btrfs rw 0 0\n";             // mounted over the previous one
    const auto parsed = CLiveTarget::ParseMounts(mounts);
    ASSERT_EQ(parsed.size(), 14u);
    // The table's \040 escape is decoded to a space.
    EXPECT_EQ(parsed[11].mountPoint, "/mnt/My Data");

    // The callbacks replace the host's checks. Only /dev/sdb1 is removable. The device lookup
    // fails for /etc/hosts, gives device 2 to both /home and /srv/bound, and otherwise uses a hash
    // of the path.
    const auto removable = [](const std::string& device) { return device == "/dev/sdb1"; };
    const auto device = [](const std::string& path, uint64_t& dev) {
        if (path == "/etc/hosts") return false;
        dev = path == "/srv/bound" ? 2 : std::hash<std::string>()(path);
        if (path == "/home") dev = 2;
        return true;
    };
    std::vector<std::string> points;
    // Expected to survive: the overlay root, /home but not /srv/bound on the same device, /mnt/My
    // Data, and /data once. Dropped are proc, sysfs, tmpfs, nfs4, cifs, iso9660, the removable
    // device and /etc/hosts.
    for (const SDrive& d : CLiveTarget::FixedDrivesOf(parsed, removable, device)) {
        // A live host maps every path to itself.
        EXPECT_EQ(d.hostRoot, d.storedRoot);
        points.push_back(d.hostRoot);
    }
    // The result comes sorted by path, not in mount table order.
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/data", "/home", "/mnt/My Data"}));
}

TEST(LiveTarget, DescriptionTexts) {
    EXPECT_EQ(CLiveTarget::OsNameFromOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                                               "(bookworm)\"\nID=debian\n"),
              "Debian GNU/Linux 12 (bookworm)");
    // Comment lines are skipped, and NAME stands in when there is no PRETTY_NAME; unquoted values
    // are taken as they are.
    EXPECT_EQ(CLiveTarget::OsNameFromOsRelease("# comment\nNAME=Alpine\n"), "Alpine");
    // Outer single quotes are stripped while the double quotes inside them stay.
    EXPECT_EQ(CLiveTarget::OsNameFromOsRelease("PRETTY_NAME='Say \"hi\"'\n"), "Say \"hi\"");
    EXPECT_EQ(CLiveTarget::OsNameFromOsRelease(""), "");
    // The OS row's maker: the distribution's vendor, else its name; never Microsoft for a Linux host.
    const std::pair<const char*, const char*> vendors[] = {
        {"NAME=\"Fedora Linux\"\nVENDOR_NAME=\"Fedora Project\"\n", "Fedora Project"},
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12\"\n", "Debian GNU/Linux"},
        {"", "Linux"},
    };
    for (const auto& [text, vendor] : vendors) EXPECT_EQ(CLiveTarget::OsVendorFromOsRelease(text), vendor) << text;

    const std::string cpuInfo =
        "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
        "model name\t: Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz\nstepping\t: 10\n\n"
        "processor\t: 1\nmodel name\t: other\n";
    // Only the first processor's model name is taken.
    EXPECT_EQ(CLiveTarget::CpuNameFromCpuInfo(cpuInfo), "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz");
    const SSystemInfo info = CLiveTarget::SystemInfoOf("x86_64", cpuInfo);
    EXPECT_EQ(info.architecture, 9);
    EXPECT_EQ(info.level, 6);
    // The level is the cpu family, 6. The revision packs model 158 (0x9E) in the high byte and
    // stepping 10 (0x0A) in the low byte, giving 0x9E0A.
    EXPECT_EQ(info.revision, 0x9E0A);
    EXPECT_EQ(CLiveTarget::SystemInfoOf("i686", "").architecture, 0);
    EXPECT_EQ(CLiveTarget::SystemInfoOf("aarch64", "").architecture, 12);
    // Without a model name line the CPU name is empty.
    EXPECT_EQ(CLiveTarget::CpuNameFromCpuInfo("processor : 0\nBogoMIPS : 50\n"), "");
}

// Runs against the real machine, so it checks only what holds on any Linux host.
TEST(LiveTarget, ThisHost) {
    const CLiveTarget host;
    EXPECT_EQ(host.Registry(), nullptr);
    EXPECT_EQ(host.WindowsFolder(), "");
    EXPECT_FALSE(host.OsVersion().known);
    // A Linux name has no price, so the lookup answers "0".
    EXPECT_EQ(CUtility::GetOsPrice(host.OsName()), "0");
    EXPECT_FALSE(host.CpuName().empty());
    EXPECT_FALSE(host.ComputerName().empty());
    bool root = false;
    for (const SDrive& d : host.FixedDrives()) root = root || d.hostRoot == "/";
    EXPECT_TRUE(root);
    // StoredPath and HostPath are identity mappings, and HostPath still fails for a path that does
    // not exist.
    EXPECT_EQ(host.StoredPath("/usr/bin"), "/usr/bin");
    std::string path;
    EXPECT_TRUE(host.HostPath("/usr", path));
    EXPECT_FALSE(host.HostPath("/no/such/path", path));
}

// The users' own registries: every profile that ProfileList names, by its NTUSER.DAT; a Wine prefix's
// user.reg instead. Keys read relative to the user's root.
TEST(OfflineTarget, UserHivesFromTheProfileListOrWinesUserReg) {
    TempDir dir;
    CMemoryRegistry r = Describe(kSystems[0]);
    const std::string profiles = kNt + "\\ProfileList";
    // %SystemDrive% expands to C: for this volume.
    r.SetString(profiles + "\\S-1-5-21-1-1003", "ProfileImagePath", "%SystemDrive%\\Documents and Settings\\kim",
                kRegExpandSz);
    // Windows' twin of a profile it had to load again names the same folder.
    r.SetString(profiles + "\\S-1-5-21-1-1003.bak", "ProfileImagePath", "C:\\documents and settings\\KIM\\");
    r.SetString(profiles + "\\S-1-5-21-1-1004", "ProfileImagePath", "%SystemDrive%\\Documents and Settings\\lee",
                kRegExpandSz);
    // gone's folder exists (created below) but holds no NTUSER.DAT.
    r.SetString(profiles + "\\S-1-5-21-1-1005", "ProfileImagePath", "C:\\Documents and Settings\\gone");
    // A profile key without ProfileImagePath contributes no hive.
    r.CreateKey(profiles + "\\S-1-5-18"); // no folder given
    fs::create_directories(dir / "WINDOWS/system32/config");
    std::string error;
    // ProfileList lives under SOFTWARE, so it is written with that hive.
    ASSERT_TRUE(CHiveBuilder::Write(r, "SOFTWARE", dir / "WINDOWS/system32/config/SOFTWARE", error)) << error;
    ASSERT_TRUE(CHiveBuilder::Write(r, "SYSTEM", dir / "WINDOWS/system32/config/SYSTEM", error)) << error;
    for (const char* user : {"kim", "lee"}) {
        CMemoryRegistry hive;
        // Keys go under $$$PROTO.HIV, the name also given to Write, so readers of the hive see
        // paths relative to the user's root.
        hive.SetString(std::string("$$$PROTO.HIV\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + user,
                       "DisplayName", std::string("Tool of ") + user);
        const std::string folder = dir / (std::string("Documents and Settings/") + user);
        fs::create_directories(folder);
        ASSERT_TRUE(CHiveBuilder::Write(hive, "$$$PROTO.HIV", folder + "/NTUSER.DAT", error)) << error;
    }
    fs::create_directories(dir / "Documents and Settings/gone");
    const auto target = COfflineTarget::Open(dir.Path(), error);
    ASSERT_TRUE(target) << error;
    // Listed in ProfileList order. The .bak twin and S-1-5-18 are absent, while gone is listed
    // although its file is missing: listing does not open the files.
    EXPECT_EQ(target->UserHives(), (std::vector<std::string>{"C:\\Documents and Settings\\kim\\NTUSER.DAT",
                                                             "C:\\Documents and Settings\\lee\\NTUSER.DAT",
                                                             "C:\\Documents and Settings\\gone\\NTUSER.DAT"}));
    for (const char* user : {"kim", "lee"}) {
        const auto hive = target->OpenUserHive(std::string("C:\\Documents and Settings\\") + user + "\\NTUSER.DAT", error);
        ASSERT_TRUE(hive) << error;
        std::string name;
        EXPECT_TRUE(hive->ReadString(std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + user,
                                     "DisplayName", name));
        EXPECT_EQ(name, std::string("Tool of ") + user);
    }
    // Opening a missing hive fails with an error naming the profile.
    EXPECT_FALSE(target->OpenUserHive("C:\\Documents and Settings\\gone\\NTUSER.DAT", error));
    EXPECT_NE(error.find("gone"), std::string::npos) << error;
    // A hive file that is not one.
    dir.Write("Documents and Settings/gone/NTUSER.DAT", "not a hive");
    // A file that exists but is no hive fails too.
    EXPECT_FALSE(target->OpenUserHive("C:\\Documents and Settings\\gone\\NTUSER.DAT", error));

    // A Wine prefix: its one user's user.reg, whatever ProfileList says.
    TempDir prefix;
    fs::create_directories(prefix / "drive_c/windows/system32");
    fs::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", prefix / "system.reg");
    CMemoryRegistry user;
    user.SetString("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Wine", "DisplayName", "Wine Tool");
    // kUserRoot makes Save write the keys as a Wine user registry.
    ASSERT_TRUE(CWineRegistry::Save(user, prefix / "user.reg", error, CWineRegistry::kUserRoot)) << error;
    const auto wine = COfflineTarget::Open(prefix / "drive_c", error);
    ASSERT_TRUE(wine) << error;
    const std::string userReg = fs::canonical(prefix.Path()).string() + "/user.reg";
    // Only the prefix's user.reg is listed, at its canonical host path rather than a drive-C path.
    EXPECT_EQ(wine->UserHives(), std::vector<std::string>{userReg});
    const auto hive = wine->OpenUserHive(userReg, error);
    ASSERT_TRUE(hive) << error;
    std::string name;
    // Key names given in lower case still find the key.
    EXPECT_TRUE(hive->ReadString("software\\microsoft\\windows\\currentversion\\uninstall\\wine", "DisplayName", name));
    EXPECT_EQ(name, "Wine Tool");
}
