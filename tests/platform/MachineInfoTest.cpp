// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CUtility.h"
#include "platform/CMachineInfo.h"
#include "platform/CMemoryRegistry.h"
#include "support/ModernWindows.h"

namespace {

// Suite-mask bits passed as the suite argument of Nt. A row may OR two of them, as the datacenter
// rows do; the expected names show that GetOsName reads the combination together with the product
// type and the architecture.
constexpr uint16_t kEnterprise = 0x2, kDatacenter = 0x80, kPersonal = 0x200, kBlade = 0x400;
// Architecture codes as stored in SSystemInfo::architecture. They are the same numbers
// ArchitectureFromName returns in VersionRecordFromRegistry ("x86" gives 0, "ia64" gives 6, an
// "AMD64" environment gives 9), so these rows match records rebuilt from a registry.
constexpr uint16_t kX86 = 0, kIa64 = 6, kX64 = 9;

// Builds an NT record as the extended query would fill it. Both known and extended are set, so
// GetOsName takes productType and suiteMask from the record and needs no registry. hasProductInfo
// is derived from the major version, so the flag is only set for rows of major 6 and above.
SOsVersion Nt(uint32_t major, uint32_t minor, uint8_t productType, uint16_t suite = 0, uint32_t productInfo = 0) {
    SOsVersion v;
    v.known = v.extended = true;
    v.platform = SOsVersion::kNt;
    v.major = major;
    v.minor = minor;
    v.productType = productType;
    v.suiteMask = suite;
    v.hasProductInfo = major >= 6;
    v.productInfo = productInfo;
    return v;
}

// Builds a 9x record with major fixed at 4 and extended left at its default. The CSD text becomes
// servicePack, whose letter chooses the suffix in the expected names: minor 0 with " C" or " B"
// gives "Windows95 OSR2", and minor 10 with " A " gives "Windows98(SE)".
SOsVersion Win9x(uint32_t minor, const std::string& csd) {
    SOsVersion v;
    v.known = true;
    v.platform = SOsVersion::kWin9x;
    v.major = 4;
    v.minor = minor;
    v.servicePack = csd;
    return v;
}

// Names a record with a fresh SSystemInfo whose only set field is the architecture. The registry
// defaults to null because extended records carry their own product type; the ProductOptions test
// passes one so that a basic record can find its type.
std::string Name(const SOsVersion& v, uint16_t arch = kX86, const IRegistry* r = nullptr) {
    SSystemInfo info;
    info.architecture = arch;
    return CMachineInfo::GetOsName(v, info, r);
}

} // namespace

// Each row pairs an extended record and an architecture with the exact name expected, so one
// product type and suite can name different systems. For example, the blade bit gives "(Web)" with
// type 2 on x86, but "(Std)" on x64 and no suffix at all on Itanium with type 3.
TEST(MachineInfo, OsNamesFromTheExtendedRecord) {
    struct SCase {
        SOsVersion version;
        uint16_t arch;
        const char* name;
    };
    // From major 6 the suffix follows productInfo instead of the suite mask. Nt(6,0,1,0,6) gives
    // "(Business)" on x86, yet the same record on x64 gets no suffix. A type 3 record of 6.0 names
    // "Windows Server Longhorn" even with the enterprise bit set.
    const SCase cases[] = {
        {Nt(5, 1, 1), kX86, "WindowsXP(Pro)"},
        {Nt(5, 1, 1, kPersonal), kX86, "WindowsXP(Home)"},
        {Nt(5, 2, 1), kX64, "WindowsXP(Pro)"}, // XP Professional x64 has no suffix
        {Nt(5, 0, 1), kX86, "Windows2000(Pro)"},
        {Nt(5, 0, 3), kX86, "Windows2000 Server"},
        {Nt(5, 0, 3, kEnterprise), kX86, "Windows2000 Server(Adv)"},
        {Nt(5, 0, 2, kDatacenter | kEnterprise), kX86, "Windows2000 Server(Datacenter)"},
        {Nt(5, 2, 3), kX86, "Windows2003 Server(Std)"},
        {Nt(5, 2, 3, kEnterprise), kX86, "Windows2003 Server(Ent)"},
        {Nt(5, 2, 2, kBlade), kX86, "Windows2003 Server(Web)"},
        {Nt(5, 2, 3, kDatacenter | kEnterprise), kX86, "Windows2003 Server(Datacenter)"},
        {Nt(5, 2, 3, kBlade), kX64, "Windows2003 Server(Std)"}, // no web edition on x64
        {Nt(5, 2, 3, kBlade), kIa64, "Windows2003 Server"},     // nor a standard one on Itanium
        {Nt(5, 2, 3, kEnterprise), kIa64, "Windows2003 Server(Ent)"},
        {Nt(4, 0, 1), kX86, "Windows NT 4.0(Workstation)"},
        {Nt(4, 0, 3), kX86, "Windows NT Server 4.0"},
        {Nt(4, 0, 3, kEnterprise), kX86, "Windows NT Server 4.0(Ent)"},
        {Nt(6, 0, 1, 0, 6), kX86, "Windows-Vista(Business)"},
        {Nt(6, 0, 1, 0, 3), kX86, "Windows-Vista(Home-Pre)"},
        {Nt(6, 0, 1, 0, 2), kX86, "Windows-Vista(Home-Basic)"},
        {Nt(6, 0, 1, 0, 1), kX86, "Windows-Vista(Ultimate)"},
        {Nt(6, 0, 1, 0, 4), kX86, "Windows-Vista(Ent)"},
        {Nt(6, 0, 1, 0, 0xB), kX86, "Windows-Vista"}, // Starter: no suffix
        {Nt(6, 0, 1, 0, 6), kX64, "Windows-Vista"},   // x64 workstations get no suffix at all
        {Nt(6, 0, 3, kEnterprise), kX86, "Windows Server Longhorn"},
        // From 6.1 on the release and the edition name the system; without an edition the release alone.
        {Nt(6, 1, 1), kX86, "Windows7"},
        {Nt(6, 1, 1, kPersonal), kX64, "Windows7"},
        {Nt(6, 1, 3, kEnterprise), kX86, "Windows2008 R2 Server"},
        {Nt(10, 0, 1), kX86, "Windows10"},
        {Nt(5, 3, 1), kX86, "(Pro)"},
        {Nt(5, 1, 0), kX86, "WindowsXP"}, // unknown product type: no suffix
        {Win9x(0, ""), kX86, "Windows95"},
        {Win9x(0, " C"), kX86, "Windows95 OSR2"},
        {Win9x(0, " B"), kX86, "Windows95 OSR2"},
        {Win9x(10, ""), kX86, "Windows98"},
        {Win9x(10, " A "), kX86, "Windows98(SE)"},
        {Win9x(90, ""), kX86, "WindowsME"},
        {Win9x(20, ""), kX86, ""},
    };
    // The table has no row labels, so the version, type, suite and architecture are streamed into
    // the message to identify a failing row.
    for (const SCase& c : cases) {
        EXPECT_EQ(Name(c.version, c.arch), c.name)
            << c.version.major << "." << c.version.minor << " type " << int(c.version.productType) << " suite "
            << c.version.suiteMask << " arch " << c.arch;
    }
    // A Win32s record needs only known and the platform. A default-constructed record names
    // nothing and gives the empty string.
    SOsVersion win32s;
    win32s.known = true;
    win32s.platform = SOsVersion::kWin32s;
    EXPECT_EQ(Name(win32s), "Win32s");
    EXPECT_EQ(Name(SOsVersion{}), ""); // no record at all
}

// An NT 4 record without the extended flag has product type 0, so GetOsName reads ProductType
// under ProductOptions from the registry passed in. Lowercase "servernt" still yields "(Adv)", an
// unrecognised value gives the bare name, and a missing value or one padded past 80 bytes gives
// the empty string.
TEST(MachineInfo, BasicRecordTakesTheSuffixFromProductOptions) {
    SOsVersion v = Nt(4, 0, 0);
    v.extended = false;
    // The ProductOptions key read for a basic record; the registry-derived records in
    // VersionRecordFromRegistry are written to this same path.
    const std::string key = "SYSTEM\\ControlSet001\\Control\\ProductOptions";
    struct SCase {
        const char* productType; // nullptr: no value
        const char* name;
    };
    const SCase cases[] = {
        {"WinNT", "Windows NT(Workstation)"},
        {"LANMANNT", "Windows NT Server"},
        {"servernt", "Windows NT Server(Adv)"},
        {"Other", "Windows NT"},
        {nullptr, ""},
        {"WinNT                                                                              ", ""}, // > 80 bytes
    };
    // A fresh registry for each row keeps an earlier ProductType from answering for a later one.
    // The key is created even when the value is left out, so the nullptr row tests a present key
    // that lacks the value.
    for (const SCase& c : cases) {
        CMemoryRegistry r;
        r.CreateKey(key);
        if (c.productType) r.SetString(key, "ProductType", c.productType);
        EXPECT_EQ(Name(v, kX86, &r), c.name) << (c.productType ? c.productType : "(none)");
    }
    // With no registry there is no source for the product type of a basic record, so the name is
    // empty rather than guessed.
    EXPECT_EQ(Name(v, kX86, nullptr), "");
}

// GetOsPrice trims surrounding whitespace, so the tabbed XP Pro row still gives 405000, then looks
// up the exact name, case included. Names absent from its list return "0": a lowercase spelling,
// "(Pro)", Longhorn, a Linux name and the empty string. Listed names may also carry "0".
TEST(MachineInfo, OsPriceOfEveryListedName) {
    const std::vector<std::pair<std::string, std::string>> prices = {
        {"Windows-Vista(Home-Basic)", "275000"},
        {"Windows-Vista(Home-Pre)", "326000"},
        {"Windows-Vista(Ultimate)", "543000"},
        {"Windows-Vista(Business)", "405000"},
        {"Windows-Vista(Ent)", "392000"},
        {"Windows-Vista", "0"},
        {"Windows2003 Server(Std)", "1273000"},
        {"Windows2003 Server(Ent)", "4889000"},
        {"Windows2003 Server(Web)", "575000"},
        {"Windows2003 Server(Datacenter)", "4051000"},
        {"Windows2003 Server", "0"},
        {"WindowsXP(Pro)", "405000"},
        {"WindowsXP(Home)", "273000"},
        {"WindowsXP", "0"},
        {"Windows2000 Server", "1347000"},
        {"Windows2000 Server(Adv)", "5374000"},
        {"Windows2000(Pro)", "378000"},
        {"Windows2000 Server(Datacenter)", "0"},
        {"Windows NT Server", "1189000"},
        {"Windows NT Server 4.0", "1189000"},
        {"Windows NT 4.0(Workstation)", "378000"},
        {"Windows NT Server 4.0(Ent)", "0"},
        {"WindowsME", "303600"},
        {"Windows98", "275000"},
        {"Windows98(SE)", "275000"},
        {"Windows95", "266000"},
        {"Windows95 OSR2", "266000"},
        {"  WindowsXP(Pro)\t", "405000"}, // trimmed first
        {"windowsxp(pro)", "0"},          // prefixes and names are case-sensitive
        {"(Pro)", "0"},
        {"Windows Server Longhorn", "0"},
        {"Debian GNU/Linux 12 (bookworm)", "0"},
        {"", "0"},
    };
    // The name is quoted in the message so that leading and trailing whitespace shows.
    for (const auto& [name, price] : prices) EXPECT_EQ(CUtility::GetOsPrice(name), price) << "'" << name << "'";
}

// GetCpuName prefers ProcessorNameString, trimmed. When that value is missing or too long for its
// buffer, it uses Identifier, trimmed and with quote marks removed. Only when neither can be read
// does it build a name from SSystemInfo. An empty ProcessorNameString counts as read: Identifier
// is skipped and the SSystemInfo name is used.
TEST(MachineInfo, CpuNameFromRegistryOrSystemInformation) {
    const std::string key = CMachineInfo::kCpuKey;
    // Fallback input: architecture 0 with level 5 names "Intel Pentinum", and revision 0x20B
    // prints as lower-case hex without padding, giving "Revision 20b".
    SSystemInfo pentium;
    pentium.architecture = 0;
    pentium.level = 5;
    pentium.revision = 0x20B;
    struct SCase {
        const char* nameString; // nullptr: no value
        const char* identifier;
        const char* expected;
    };
    // 300 characters do not fit the buffer GetCpuName reads into, so that row falls through to the
    // Identifier value.
    const std::string tooLong(300, 'x');
    const SCase cases[] = {
        {"  Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz ", "x86 Family 6", "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz"},
        {nullptr, " \"x86\" Family 6 Model 15 ", "x86 Family 6 Model 15"},
        {tooLong.c_str(), "x86 Family 6", "x86 Family 6"}, // does not fit the buffer: the identifier
        {"", "x86 Family 6", "Intel Pentinum Revision 20b"},   // read but empty: no second try
        {nullptr, nullptr, "Intel Pentinum Revision 20b"},
    };
    for (const SCase& c : cases) {
        CMemoryRegistry r;
        r.CreateKey(key);
        if (c.nameString) r.SetString(key, "ProcessorNameString", c.nameString);
        if (c.identifier) r.SetString(key, "Identifier", c.identifier);
        EXPECT_EQ(CMachineInfo::GetCpuName(&r, pentium), c.expected);
    }
    // A null registry skips both registry values and goes straight to the SSystemInfo name.
    EXPECT_EQ(CMachineInfo::GetCpuName(nullptr, pentium), "Intel Pentinum Revision 20b");

    // CpuNameFromSystemInfo joins a word chosen by architecture and level with "Revision" and the
    // revision in lower-case hex. MIPS, ALPHA and PPC print the level as a decimal number (4000,
    // 21164, 1). Architecture 0 maps levels 3 to 6 to processor names, and an unlisted code such
    // as 0xFFFF gives "Other". Architecture 9 gets an empty vendor word but still the level-6
    // processor name, hence the leading space.
    struct SInfo {
        uint16_t arch, level, revision;
        const char* expected;
    };
    const SInfo infos[] = {
        {0, 3, 0x0, "Intel 80386 Revision 0"},
        {0, 4, 0x1, "Intel 80486 Revision 1"},
        {0, 6, 0x9E0A, "Intel Pentinum Pro or Pentium II Revision 9e0a"},
        {1, 4000, 0xff, "MIPS 4000 Revision ff"},
        {2, 21164, 0x10, "ALPHA 21164 Revision 10"},
        {3, 1, 0x2, "PPC 1 Revision 2"},
        {0xFFFF, 0, 0, "Other 0 Revision 0"},
        {9, 6, 0x3A09, " Pentinum Pro or Pentium II Revision 3a09"}, // x64 has no name in the list
    };
    for (const SInfo& i : infos) {
        SSystemInfo info;
        info.architecture = i.arch;
        info.level = i.level;
        info.revision = i.revision;
        EXPECT_EQ(CMachineInfo::CpuNameFromSystemInfo(info), i.expected);
    }
}

// OsVersionFromRegistry rebuilds the record from registry values alone. For this set the DWORD
// major and minor win over the "6.3" CurrentVersion string, and the build is parsed from its
// string. "WinNT" becomes product type 1, and EditionID "Professional" becomes productInfo 0x30,
// which sets hasProductInfo and extended.
TEST(MachineInfo, VersionRecordFromRegistry) {
    const std::string nt = CMachineInfo::kNtVersionKey;
    const std::string options = "SYSTEM\\ControlSet001\\Control\\ProductOptions";

    CMemoryRegistry win10;
    win10.SetString(nt, "CurrentVersion", "6.3");
    win10.SetDword(nt, "CurrentMajorVersionNumber", 10);
    win10.SetDword(nt, "CurrentMinorVersionNumber", 0);
    win10.SetString(nt, "CurrentBuildNumber", "19045");
    win10.SetString(nt, "EditionID", "Professional");
    win10.SetString(options, "ProductType", "WinNT");
    SOsVersion v = CMachineInfo::OsVersionFromRegistry(win10);
    EXPECT_TRUE(v.known && v.extended && v.hasProductInfo);
    EXPECT_EQ(v.platform, SOsVersion::kNt);
    EXPECT_EQ(v.major, 10u);
    EXPECT_EQ(v.minor, 0u);
    EXPECT_EQ(v.build, 19045u);
    EXPECT_EQ(v.productType, 1);
    EXPECT_EQ(v.productInfo, 0x30u);

    // An NT 4 set: "Service Pack 5" sets spMajor to 5, and "LanmanNT" becomes product type 2.
    // ProductSuite entries map to suite bits with "unknown" dropped, giving 0x12, which includes
    // the 0x2 enterprise bit. The record is not extended, so the name comes from ProductType in
    // the registry, without "4.0" or a suite suffix.
    CMemoryRegistry nt4;
    nt4.SetString(nt, "CurrentVersion", "4.0");
    nt4.SetString(nt, "CSDVersion", "Service Pack 5");
    nt4.SetString(options, "ProductType", "LanmanNT");
    nt4.SetMultiString(options, "ProductSuite", {"Enterprise", "unknown", "Terminal Server"});
    v = CMachineInfo::OsVersionFromRegistry(nt4);
    EXPECT_TRUE(v.known);
    EXPECT_FALSE(v.extended); // the extended record came with Service Pack 6
    EXPECT_EQ(v.spMajor, 5);
    EXPECT_EQ(v.productType, 2);
    EXPECT_EQ(v.suiteMask, 0x12);
    EXPECT_EQ(Name(v, kX86, &nt4), "Windows NT Server");
    // A CSDVersion DWORD of 0x600 under Control\Windows is enough to make the rebuilt record
    // extended. The same registry then names "Windows NT Server 4.0(Ent)" from the record's type
    // and suite bits.
    nt4.SetDword("SYSTEM\\ControlSet001\\Control\\Windows", "CSDVersion", 0x600);
    v = CMachineInfo::OsVersionFromRegistry(nt4);
    EXPECT_TRUE(v.extended);
    EXPECT_EQ(Name(v, kX86, &nt4), "Windows NT Server 4.0(Ent)");

    // For 9x, VersionNumber "4.10.2222" supplies the build 2222 and the kWin9x platform.
    // SubVersionNumber " A " is kept as the service-pack text that yields "(SE)".
    CMemoryRegistry win98;
    win98.SetString(CMachineInfo::kVersionKey, "VersionNumber", "4.10.2222");
    win98.SetString(CMachineInfo::kVersionKey, "SubVersionNumber", " A ");
    v = CMachineInfo::OsVersionFromRegistry(win98);
    EXPECT_TRUE(v.known);
    EXPECT_EQ(v.platform, SOsVersion::kWin9x);
    EXPECT_EQ(v.build, 2222u);
    EXPECT_EQ(Name(v), "Windows98(SE)");

    // An empty registry yields a record with known unset, which GetOsName names as the empty
    // string.
    EXPECT_FALSE(CMachineInfo::OsVersionFromRegistry(CMemoryRegistry()).known);

    // SystemInfoFromRegistry reads the PROCESSOR_* environment strings. The architecture name goes
    // through ArchitectureFromName ("AMD64" gives 9), the level is read as decimal and the
    // revision as hex ("9e0a" gives 0x9E0A). Unknown names such as "RISC-V" give 0xFFFF, which
    // CpuNameFromSystemInfo names "Other".
    CMemoryRegistry env;
    env.SetString(CMachineInfo::kEnvironmentKey, "PROCESSOR_ARCHITECTURE", "AMD64");
    env.SetString(CMachineInfo::kEnvironmentKey, "PROCESSOR_LEVEL", "6");
    env.SetString(CMachineInfo::kEnvironmentKey, "PROCESSOR_REVISION", "9e0a");
    const SSystemInfo info = CMachineInfo::SystemInfoFromRegistry(env);
    EXPECT_EQ(info.architecture, 9);
    EXPECT_EQ(info.level, 6);
    EXPECT_EQ(info.revision, 0x9E0A);
    EXPECT_EQ(CMachineInfo::ArchitectureFromName("x86"), 0);
    EXPECT_EQ(CMachineInfo::ArchitectureFromName("ia64"), 6);
    EXPECT_EQ(CMachineInfo::ArchitectureFromName("RISC-V"), 0xFFFF);
}

namespace {

// One row: the registry layout DescribeModernWindows writes, and the name expected from it.
struct SModern {
    SModernWindows windows;
    const char* expected;
};

// Runs the whole registry path: it writes the description, rebuilds the record from it and names
// it on x64. The same registry is passed to GetOsName so that any lookup it makes sees the values
// the record came from.
std::string NameOf(const SModernWindows& w) {
    CMemoryRegistry r;
    DescribeModernWindows(r, w);
    SSystemInfo info;
    info.architecture = kX64;
    return CMachineInfo::GetOsName(CMachineInfo::OsVersionFromRegistry(r), info, &r);
}

} // namespace

// From 6.1 the edition comes from EditionID; variants such as "ProfessionalKN" and "CoreN" fold
// into Pro and Home. When EditionID is missing or unknown, words in the product name decide ("Home
// Premium K" gives "(Home-Pre)"), and failing that the release is named alone. Windows 10 and 11
// share major 10 and a name saying 10, so the build decides: builds 22000, 22631 and 26100 name
// Windows11, while 19045 names Windows10. Server builds name their year the same way. Major 11
// falls back to "Windows NT 11.0".
TEST(MachineInfo, WindowsSevenAndLaterNamedFromTheirRegistry) {
    const SModern cases[] = {
        {{"6.1", -1, "7601", "WinNT", "Client", "Professional", "Windows 7 Professional"}, "Windows7(Pro)"},
        {{"6.1", -1, "7601", "WinNT", "Client", "HomePremium", "Windows 7 Home Premium"}, "Windows7(Home-Pre)"},
        {{"6.1", -1, "7601", "WinNT", "Client", "HomeBasic", "Windows 7 Home Basic"}, "Windows7(Home-Basic)"},
        {{"6.1", -1, "7601", "WinNT", "Client", "Ultimate", "Windows 7 Ultimate"}, "Windows7(Ultimate)"},
        {{"6.1", -1, "7601", "WinNT", "Client", "Enterprise", "Windows 7 Enterprise"}, "Windows7(Ent)"},
        {{"6.1", -1, "7601", "WinNT", "Client", "ProfessionalKN", "Windows 7 Professional KN"}, "Windows7(Pro)"},
        {{"6.1", -1, "7601", "WinNT", "Client", "Starter", "Windows 7 Starter"}, "Windows7(Starter)"},
        // No EditionID: the edition words of the product name, or the release alone (a Wine prefix).
        {{"6.1", -1, "7601", "WinNT", nullptr, nullptr, "Windows 7 Home Premium K"}, "Windows7(Home-Pre)"},
        {{"6.1", -1, "7601", "WinNT", nullptr, nullptr, "Microsoft Windows 7"}, "Windows7"},
        {{"6.2", -1, "9200", "WinNT", "Client", "Professional", "Windows 8 Pro"}, "Windows8(Pro)"},
        {{"6.2", -1, "9200", "WinNT", "Client", "Core", "Windows 8"}, "Windows8(Home)"},
        {{"6.3", -1, "9600", "WinNT", "Client", "Professional", "Windows 8.1 Pro"}, "Windows8.1(Pro)"},
        {{"6.3", -1, "9600", "WinNT", "Client", "CoreSingleLanguage", "Windows 8.1 Single Language"},
         "Windows8.1(Home)"},
        // Windows 10 keeps "6.3" in CurrentVersion for old programs.
        {{"6.3", 10, "19045", "WinNT", "Client", "Core", "Windows 10 Home"}, "Windows10(Home)"},
        {{"6.3", 10, "19045", "WinNT", "Client", "Professional", "Windows 10 Pro"}, "Windows10(Pro)"},
        {{"6.3", 10, "19045", "WinNT", "Client", "Enterprise", "Windows 10 Enterprise"}, "Windows10(Ent)"},
        {{"6.3", 10, "19045", "WinNT", "Client", "Education", "Windows 10 Education"}, "Windows10(Edu)"},
        {{"6.3", 10, "19044", "WinNT", "Client", "EnterpriseS", "Windows 10 Enterprise LTSC 2021"}, "Windows10(LTSC)"},
        {{"6.3", 10, "14393", "WinNT", "Client", nullptr, "Windows 10 Enterprise 2016 LTSB"}, "Windows10(LTSC)"},
        {{"6.3", 10, "19045", "WinNT", "Client", "ProfessionalWorkstation", "Windows 10 Pro for Workstations"},
         "Windows10(Pro-WS)"},
        {{"6.3", 10, "19045", "WinNT", "Client", "CoreN", "Windows 10 Home N"}, "Windows10(Home)"},
        // An EditionID the table does not know: the product name's words, else the release alone.
        {{"6.3", 10, "19045", "WinNT", "Client", "ProfessionalSingleLanguage", "Windows 10 Pro"}, "Windows10(Pro)"},
        {{"6.3", 10, "19045", "WinNT", "Client", "ComingSoon", "Windows 10 Future"}, "Windows10"},
        // Windows 11 is told by its build: its product name still says 10.
        {{"6.3", 10, "22631", "WinNT", "Client", "Core", "Windows 10 Home"}, "Windows11(Home)"},
        {{"6.3", 10, "22631", "WinNT", "Client", "Professional", "Windows 10 Pro"}, "Windows11(Pro)"},
        {{"6.3", 10, "22000", "WinNT", "Client", "Enterprise", "Windows 10 Enterprise"}, "Windows11(Ent)"},
        {{"6.3", 10, "26100", "WinNT", "Client", "Education", "Windows 10 Education"}, "Windows11(Edu)"},
        {{"6.3", 10, "22631", "WinNT", "Client", nullptr, "Windows 10 Pro"}, "Windows11(Pro)"},
        {{"6.1", -1, "7601", "ServerNT", "Server", "ServerStandard", "Windows Server 2008 R2 Standard"},
         "Windows2008 R2 Server(Std)"},
        {{"6.1", -1, "7601", "LanmanNT", "Server", "ServerEnterprise", "Windows Server 2008 R2 Enterprise"},
         "Windows2008 R2 Server(Ent)"},
        {{"6.1", -1, "7601", "ServerNT", nullptr, nullptr, "Windows Server (R) 2008 R2 Web"},
         "Windows2008 R2 Server(Web)"},
        {{"6.2", -1, "9200", "ServerNT", "Server", "ServerStandard", "Windows Server 2012 Standard"},
         "Windows2012 Server(Std)"},
        {{"6.3", -1, "9600", "ServerNT", "Server", "ServerDatacenter", "Windows Server 2012 R2 Datacenter"},
         "Windows2012 R2 Server(Datacenter)"},
        {{"6.3", 10, "14393", "ServerNT", "Server", "ServerStandard", "Windows Server 2016 Standard"},
         "Windows2016 Server(Std)"},
        {{"6.3", 10, "17763", "ServerNT", "Server", "ServerStandardEval", "Windows Server 2019 Standard Evaluation"},
         "Windows2019 Server(Std)"},
        {{"6.3", 10, "17763", "LanmanNT", "Server Core", "ServerDatacenter", "Windows Server 2019 Datacenter"},
         "Windows2019 Server(Datacenter)"},
        {{"6.3", 10, "20348", "ServerNT", "Server", "ServerDatacenter", "Windows Server 2022 Datacenter"},
         "Windows2022 Server(Datacenter)"},
        {{"6.3", 10, "20348", "ServerNT", "Server", nullptr, "Windows Server 2022 Datacenter: Azure Edition"},
         "Windows2022 Server(Datacenter)"},
        {{"6.3", 10, "26100", "ServerNT", "Server", "ServerStandard", "Windows Server 2025 Standard"},
         "Windows2025 Server(Std)"},
        // Only the SOFTWARE hive: the installation type alone says server.
        {{"6.3", 10, "26100", nullptr, "Server", "ServerStandard", "Windows Server 2025 Standard"},
         "Windows2025 Server(Std)"},
        {{"6.3", 11, "30000", "WinNT", "Client", "Professional", "Windows 12 Pro"}, "Windows NT 11.0(Pro)"},
    };
    // The product name and build in the message identify a failing row.
    for (const SModern& m : cases) {
        EXPECT_EQ(NameOf(m.windows), m.expected) << m.windows.productName << " build " << m.windows.build;
    }
}
