// SPDX-License-Identifier: Apache-2.0
#include "platform/CMachineInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "platform/IRegistry.h"

namespace {

// A string value read into a buffer of `bufferBytes` bytes in the system's code page: a value that does
// not fit (with its NUL) is a failed read, as RegQueryValueEx answers ERROR_MORE_DATA.
bool ReadBounded(const IRegistry& registry, const std::string& key, const std::string& name, size_t bufferBytes,
                 std::string& value) {
    // The size is checked after conversion to CP949, since that is what a code-page buffer would
    // hold. With bufferBytes 80, a 79-byte value fits and an 80-byte one fails. On failure, value
    // is left untouched.
    std::string text;
    if (!registry.ReadString(key, name, text)) return false;
    if (Utf8ToCp949(text).size() + 1 > bufferBytes) return false;
    value = text;
    return true;
}

// "5.1" -> 5, 1; FALSE when the text does not start with a number.
bool ParseVersion(const std::string& text, uint32_t& major, uint32_t& minor, uint32_t& build) {
    // Missing parts are zero: "10.0.19041" gives 10, 0, 19041; "5.1" gives 5, 1, 0; "6" gives 6,
    // 0, 0. Text after the numbers is ignored.
    const char* p = text.c_str();
    char* end = nullptr;
    const unsigned long a = std::strtoul(p, &end, 10);
    if (end == p) return false;
    major = static_cast<uint32_t>(a);
    minor = build = 0;
    if (*end == '.') {
        p = end + 1;
        minor = static_cast<uint32_t>(std::strtoul(p, &end, 10));
        if (*end == '.') build = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 10));
    }
    return true;
}

// These are Windows VER_SUITE_ bits, PROCESSOR_ARCHITECTURE codes and VER_NT_ product types, as
// the version and system-info records hold them.
constexpr uint16_t kSuiteEnterprise = 0x2;
constexpr uint16_t kSuiteDatacenter = 0x80;
constexpr uint16_t kSuitePersonal = 0x200;
constexpr uint16_t kSuiteBlade = 0x400;
constexpr uint16_t kArchIa64 = 6;
constexpr uint16_t kArchAmd64 = 9;
constexpr uint8_t kWorkstation = 1;
constexpr uint8_t kDomainController = 2;
constexpr uint8_t kServer = 3;

// Releases before 6.1 are named from their version alone. 6.1 and later, and any major from 7 on,
// get an empty base, because GetOsName names them from the registry. Majors below 5 fall through
// to "Windows NT".
std::string NtBaseName(const SOsVersion& v, uint16_t arch) {
    if (v.major >= 7) return {};
    if (v.major == 6) {
        if (v.minor != 0) return {};
        return v.productType == kWorkstation ? "Windows-Vista" : "Windows Server Longhorn";
    }
    if (v.major == 5) {
        switch (v.minor) {
        case 2: return v.productType == kWorkstation && arch == kArchAmd64 ? "WindowsXP(Pro)" : "Windows2003 Server";
        case 1: return "WindowsXP";
        case 0: return "Windows2000";
        default: return {};
        }
    }
    return "Windows NT";
}

std::string ProductInfoSuffix(const SOsVersion& v) {
    // The suffix is used only for 6.0 workstations. productInfo holds the numbers
    // ProductFromEditionId gives, so EditionID "Business" (6) gives "(Business)", and N variants
    // such as 0x10 get no suffix.
    if (!v.hasProductInfo) return {};
    switch (v.productInfo) {
    case 1: return "(Ultimate)";
    case 2: return "(Home-Basic)";
    case 3: return "(Home-Pre)";
    case 4: return "(Ent)";
    case 6: return "(Business)";
    default: return {};
    }
}

std::string ExtendedSuffix(const SOsVersion& v, uint16_t arch) {
    const bool datacenter = v.suiteMask & kSuiteDatacenter;
    const bool enterprise = v.suiteMask & kSuiteEnterprise;
    // An AMD64 workstation gets no suffix, since the 5.2 base on AMD64 already reads
    // "WindowsXP(Pro)". Otherwise the Personal suite bit separates Home from Pro.
    if (v.productType == kWorkstation) {
        if (arch == kArchAmd64) return {};
        if (v.major == 4) return " 4.0(Workstation)";
        if (v.major == 6 && v.minor == 0) return ProductInfoSuffix(v);
        return (v.suiteMask & kSuitePersonal) ? "(Home)" : "(Pro)";
    }
    if (v.productType != kServer && v.productType != kDomainController) return {};
    // For 5.2 servers, Datacenter wins over Enterprise, an IA64 server gets no suffix, AMD64 is
    // Standard, and on x86 the Blade bit marks the Web edition.
    if (v.major == 5 && v.minor == 2) {
        if (datacenter) return "(Datacenter)";
        if (enterprise) return "(Ent)";
        if (arch == kArchIa64) return {};
        if (arch == kArchAmd64) return "(Std)";
        return (v.suiteMask & kSuiteBlade) ? "(Web)" : "(Std)";
    }
    if (v.major == 5 && v.minor == 0) {
        if (datacenter) return " Server(Datacenter)";
        return enterprise ? " Server(Adv)" : " Server";
    }
    // 6.0 servers are named by the base alone. Anything left is taken as an NT 4.0 server.
    if (v.major == 6 && v.minor == 0) return {};
    return enterprise ? " Server 4.0(Ent)" : " Server 4.0";
}

// Only the basic record: the product type the system keeps in its ProductOptions key. FALSE (the whole
// name is then empty) when it cannot be read.
bool BasicSuffix(const IRegistry* registry, std::string& suffix) {
    // This path serves systems without the extended record, i.e. before NT 4.0 Service Pack 6. A
    // missing registry or ProductOptions key fails it.
    std::string type;
    if (!registry || !registry->OpenKey(CMachineInfo::kProductOptionsKey) ||
        !ReadBounded(*registry, CMachineInfo::kProductOptionsKey, "ProductType", 80, type)) {
        return false;
    }
    // The type is compared ignoring case. An unknown type is not a failure; it gives an empty
    // suffix.
    const std::string lower = AsciiLower(type);
    if (lower == "winnt") suffix = "(Workstation)";
    else if (lower == "lanmannt") suffix = " Server";
    else if (lower == "servernt") suffix = " Server(Adv)";
    else suffix.clear();
    return true;
}

// From Windows 7 and Server 2008 R2 on, the name is built from what the registry says the system is,
// as Windows names itself: the release (by version and build, client or server) and the edition.
bool IsNamedFromRegistry(const SOsVersion& v) { return v.major > 6 || (v.major == 6 && v.minor >= 1); }

struct SRelease {
    bool server;
    uint32_t major, minor;
    uint32_t firstBuild; // the release's first build; a later row of the same version starts later
    const char* name;
};

// Windows 11 and the server releases from 2016 on all say 10.0: the build tells them apart.
constexpr SRelease kReleases[] = {
    {false, 6, 1, 0, "Windows7"},
    {false, 6, 2, 0, "Windows8"},
    {false, 6, 3, 0, "Windows8.1"},
    {false, 10, 0, 0, "Windows10"},
    {false, 10, 0, 22000, "Windows11"},
    {true, 6, 1, 0, "Windows2008 R2 Server"},
    {true, 6, 2, 0, "Windows2012 Server"},
    {true, 6, 3, 0, "Windows2012 R2 Server"},
    {true, 10, 0, 0, "Windows2016 Server"},
    {true, 10, 0, 17763, "Windows2019 Server"},
    {true, 10, 0, 20348, "Windows2022 Server"},
    {true, 10, 0, 26100, "Windows2025 Server"},
};

struct SEdition {
    const char* editionId; // EditionID
    const char* words;     // the edition as ProductName writes it, "|" between the forms
    const char* suffix;
};

// The one table from edition to suffix. The N, K and KN variants (without a media player, for Europe and
// Korea) and the evaluation copies are the same edition: their EditionID is the edition's with "N", "K",
// "KN" or "Eval" added, and they share its suffix. Server core installations kept an EditionID of their
// own up to 2008 R2.
constexpr SEdition kEditions[] = {
    {"Starter", "Starter", "(Starter)"},
    {"HomeBasic", "Home Basic", "(Home-Basic)"},
    {"HomePremium", "Home Premium", "(Home-Pre)"},
    {"Ultimate", "Ultimate", "(Ultimate)"},
    {"Core", "Home", "(Home)"},
    {"CoreSingleLanguage", "Home Single Language|Single Language", "(Home)"},
    {"CoreCountrySpecific", "Home China|China", "(Home)"},
    {"Professional", "Professional|Pro", "(Pro)"},
    {"ProfessionalWMC", "Pro with Media Center", "(Pro)"},
    {"ProfessionalWorkstation", "Pro for Workstations", "(Pro-WS)"},
    {"ProfessionalEducation", "Pro Education", "(Pro-Edu)"},
    {"Enterprise", "Enterprise", "(Ent)"},
    {"EnterpriseG", "", "(Ent)"},
    {"ServerRdsh", "Enterprise multi-session|Enterprise for Virtual Desktops", "(Ent)"},
    {"EnterpriseS", "Enterprise LTSC|Enterprise LTSB", "(LTSC)"},
    {"IoTEnterprise", "IoT Enterprise", "(IoT-Ent)"},
    {"IoTEnterpriseS", "IoT Enterprise LTSC", "(IoT-LTSC)"},
    {"Education", "Education", "(Edu)"},
    {"Cloud", "S", "(S)"},
    {"CloudEdition", "SE", "(SE)"},
    {"ServerStandard", "Standard", "(Std)"},
    {"ServerStandardCore", "", "(Std)"},
    {"ServerStandardACor", "", "(Std)"},
    {"ServerDatacenter", "Datacenter", "(Datacenter)"},
    {"ServerDatacenterCore", "", "(Datacenter)"},
    {"ServerDatacenterACor", "", "(Datacenter)"},
    {"ServerTurbine", "Datacenter: Azure Edition", "(Datacenter)"},
    {"ServerEnterprise", "", "(Ent)"}, // ProductName "Enterprise": the client row above
    {"ServerEnterpriseCore", "", "(Ent)"},
    {"ServerWeb", "Web", "(Web)"},
    {"ServerWebCore", "", "(Web)"},
    {"ServerSolution", "Essentials", "(Essentials)"},
    {"ServerFoundation", "Foundation", "(Foundation)"},
};

bool IsServerSystem(const SOsVersion& v) {
    // The checks run in priority order. InstallationType decides first: "Client" means client, and
    // any text containing "server" means server. Then the product type decides, and last the
    // EditionID prefix or ProductName. E.g. an empty type with productType 0 and EditionID
    // "ServerStandard" counts as a server.
    const std::string type = AsciiLower(CUtility::Trim(v.installationType));
    if (type == "client") return false;
    if (type.find("server") != std::string::npos) return true; // "Server", "Server Core", "Nano Server"
    if (v.productType == kWorkstation) return false;
    if (v.productType == kServer || v.productType == kDomainController) return true;
    return AsciiLower(v.editionId).rfind("server", 0) == 0 ||
           AsciiLower(v.productName).find("server") != std::string::npos;
}

std::string ReleaseName(const SOsVersion& v, bool server) {
    const char* name = nullptr;
    for (const SRelease& r : kReleases) {
        // The last matching row wins. Rows of one version rise in firstBuild, so this picks the
        // newest release whose first build the system has reached. A 10.0 client with build 22631
        // matches Windows10 and Windows11 and is named Windows11; build 19045 matches only
        // Windows10.
        if (r.server == server && r.major == v.major && r.minor == v.minor && v.build >= r.firstBuild) name = r.name;
    }
    if (name) return name;
    // A release newer than this table still gets a name of its own, so its PCs are not lumped with others.
    std::string unknown = "Windows NT " + std::to_string(v.major) + "." + std::to_string(v.minor);
    return server ? unknown + " Server" : unknown;
}

// The edition words of a ProductName: "Microsoft Windows 7 Professional N" -> "Professional",
// "Windows Server 2008 R2 Enterprise" -> "Enterprise", "Windows 10 Enterprise 2016 LTSB" ->
// "Enterprise LTSB". The maker, the family, version and year numbers, the N, K and KN marks and the
// evaluation mark go.
std::string EditionWords(std::string name) {
    // The marks are erased wherever they occur, even inside a word, so "Windows(R)" becomes
    // "Windows" and is then dropped below.
    for (const char* mark : {"(R)", "(TM)", "\xC2\xAE", "\xE2\x84\xA2"}) {
        for (size_t at; (at = name.find(mark)) != std::string::npos;) name.erase(at, std::strlen(mark));
    }
    std::string words, word;
    std::istringstream in(name);
    while (in >> word) {
        const std::string lower = AsciiLower(word);
        // A word made only of digits and dots, such as "2016" or "8.1", counts as a number. The
        // kept words are rejoined with single spaces.
        const bool number = word.find_first_not_of("0123456789.") == std::string::npos;
        if (number || lower == "microsoft" || lower == "windows" || lower == "server" ||
            lower == "r2" || lower == "evaluation" || lower == "n" || lower == "k" || lower == "kn") {
            continue;
        }
        if (!words.empty()) words += ' ';
        words += word;
    }
    return words;
}

bool SameWords(std::string_view forms, const std::string& words) {
    // The forms are split at '|' and compared ignoring ASCII case. Forms "Professional|Pro" with
    // words "pro" match on the second form; an empty forms string never matches.
    const std::string lower = AsciiLower(words);
    while (!forms.empty()) {
        const size_t bar = forms.find('|');
        if (AsciiLower(forms.substr(0, bar)) == lower) return true;
        if (bar == std::string_view::npos) break;
        forms.remove_prefix(bar + 1);
    }
    return false;
}

const SEdition* FindEditionId(const std::string& id) {
    for (const SEdition& e : kEditions) {
        if (IRegistry::SameName(e.editionId, id)) return &e;
    }
    return nullptr;
}

std::string EditionSuffix(const SOsVersion& v) {
    // The EditionID is tried exactly first, then with one variant mark stripped.
    const std::string id = CUtility::Trim(v.editionId);
    if (!id.empty()) {
        if (const SEdition* e = FindEditionId(id)) return e->suffix;
        // The marks are tried in this order so that "KN" is stripped before "N". "ProfessionalKN"
        // gives "Professional"; taking "N" first would leave "ProfessionalK", which no row has.
        // "ServerStandardEval" gives "ServerStandard" and "(Std)". The size test keeps a bare "N"
        // from becoming an empty id.
        for (const std::string mark : {"Eval", "KN", "N", "K"}) {
            if (id.size() > mark.size() && id.ends_with(mark)) {
                if (const SEdition* e = FindEditionId(id.substr(0, id.size() - mark.size()))) return e->suffix;
            }
        }
    }
    // No EditionID, or one this table does not know: the product name may still say the edition.
    const std::string words = EditionWords(v.productName);
    if (words.empty()) return {};
    for (const SEdition& e : kEditions) {
        if (*e.words && SameWords(e.words, words)) return e.suffix;
    }
    return {};
}

// E.g. version 10.0, build 19045, InstallationType "Client" and EditionID "Professional" give
// "Windows10(Pro)".
std::string NameFromRegistry(const SOsVersion& v) { return ReleaseName(v, IsServerSystem(v)) + EditionSuffix(v); }

} // namespace

std::string CMachineInfo::CpuNameFromSystemInfo(const SSystemInfo& info) {
    // Architectures outside this switch, such as 9 (AMD64), give an empty word, and the text then
    // starts with a space.
    const char* arch = "";
    switch (info.architecture) {
    case 0: arch = "Intel"; break;
    case 1: arch = "MIPS"; break;
    case 2: arch = "ALPHA"; break;
    case 3: arch = "PPC"; break;
    case 0xFFFF: arch = "Other"; break;
    default: break;
    }
    std::string level;
    switch (info.level) {
    case 3: level = "80386"; break;
    case 4: level = "80486"; break;
    case 5: level = "Pentinum"; break;
    case 6: level = "Pentinum Pro or Pentium II"; break;
    default: level = std::to_string(info.level); break;
    }
    char text[300];
    // Architecture 0, level 6 and revision 0x9E0A give "Intel Pentinum Pro or Pentium II Revision
    // 9e0a". The revision is printed in lower-case hex without leading zeros.
    std::snprintf(text, sizeof text, "%s %s Revision %x", arch, level.c_str(), static_cast<unsigned>(info.revision));
    return text;
}

std::string CMachineInfo::GetCpuName(const IRegistry* registry, const SSystemInfo& info) {
    std::string name;
    // ProcessorNameString is preferred. Identifier is read only when that fails, and only
    // Identifier has its double quotes removed. A value of 260 bytes or more in CP949 counts as
    // unreadable.
    if (registry && registry->OpenKey(kCpuKey)) {
        if (!ReadBounded(*registry, kCpuKey, "ProcessorNameString", 260, name) &&
            ReadBounded(*registry, kCpuKey, "Identifier", 260, name)) {
            std::erase(name, '"');
        }
    }
    name = CUtility::Trim(name);
    // A missing registry, key or value, or a value that is blank after trimming, falls back to the
    // name built from SSystemInfo.
    return name.empty() ? CpuNameFromSystemInfo(info) : name;
}

std::string CMachineInfo::GetOsName(const SOsVersion& v, const SSystemInfo& info, const IRegistry* registry) {
    if (!v.known) return {};
    switch (v.platform) {
    case SOsVersion::kWin32s: return "Win32s";
    case SOsVersion::kWin9x: {
        if (v.major != 4) return {};
        // The second character of SubVersionNumber holds the edition letter. E.g. " C " on 4.0
        // gives "Windows95 OSR2", and " A " on 4.10 gives "Windows98(SE)".
        const char second = v.servicePack.size() > 1 ? v.servicePack[1] : '\0';
        if (v.minor == 0) return std::string("Windows95") + (second == 'C' || second == 'B' ? " OSR2" : "");
        if (v.minor == 10) return std::string("Windows98") + (second == 'A' || second == 'B' ? "(SE)" : "");
        if (v.minor == 90) return "WindowsME";
        return {};
    }
    case SOsVersion::kNt: break;
    default: return {};
    }
    // 6.1 and later are named from the registry alone. Earlier systems with the extended record
    // take the suffix from version data; older ones read ProductType, and if that fails the whole
    // name is empty.
    if (IsNamedFromRegistry(v)) return NameFromRegistry(v);
    const std::string base = NtBaseName(v, info.architecture);
    if (v.extended) return base + ExtendedSuffix(v, info.architecture);
    std::string suffix;
    if (!BasicSuffix(registry, suffix)) return {};
    return base + suffix;
}

uint16_t CMachineInfo::ArchitectureFromName(const std::string& name) {
    static const struct {
        const char* name;
        uint16_t value;
    } names[] = {{"x86", 0},   {"MIPS", 1},    {"ALPHA", 2},   {"PPC", 3},  {"SHX", 4},
                 {"ARM", 5},   {"IA64", 6},    {"ALPHA64", 7}, {"MSIL", 8}, {"AMD64", 9},
                 {"IA32_ON_WIN64", 10}, {"ARM64", 12}};
    for (const auto& n : names) {
        // The name is trimmed and compared with SameName. An unknown name gives 0xFFFF, the
        // unknown architecture.
        if (IRegistry::SameName(n.name, CUtility::Trim(name))) return n.value;
    }
    return 0xFFFF;
}

uint32_t CMachineInfo::ProductFromEditionId(const std::string& editionId) {
    static const struct {
        const char* name;
        uint32_t value;
    } editions[] = {
        {"Ultimate", 0x01},          {"HomeBasic", 0x02},          {"HomePremium", 0x03},
        {"Enterprise", 0x04},        {"HomeBasicN", 0x05},         {"Business", 0x06},
        {"ServerStandard", 0x07},    {"ServerDatacenter", 0x08},   {"ServerSBSStandard", 0x09},
        {"ServerEnterprise", 0x0A},  {"Starter", 0x0B},            {"ServerDatacenterCore", 0x0C},
        {"ServerStandardCore", 0x0D}, {"ServerEnterpriseCore", 0x0E}, {"ServerEnterpriseIA64", 0x0F},
        {"BusinessN", 0x10},         {"ServerWeb", 0x11},          {"ServerHPC", 0x12},
        {"ServerHomeStandard", 0x13}, {"ServerStorageExpress", 0x14}, {"ServerStorageStandard", 0x15},
        {"ServerStorageWorkgroup", 0x16}, {"ServerStorageEnterprise", 0x17}, {"ServerForSBSolutions", 0x18},
        {"ServerSBSPremium", 0x19},  {"HomePremiumN", 0x1A},       {"EnterpriseN", 0x1B},
        {"UltimateN", 0x1C},         {"ServerWebCore", 0x1D},      {"StarterN", 0x2F},
        {"Professional", 0x30},      {"ProfessionalN", 0x31},      {"Core", 0x65},
    };
    for (const auto& e : editions) {
        // An unknown or empty EditionID gives 0, which ProductInfoSuffix maps to no suffix.
        if (IRegistry::SameName(e.name, CUtility::Trim(editionId))) return e.value;
    }
    return 0;
}

uint16_t CMachineInfo::SuiteMaskFromNames(const std::vector<std::string>& names) {
    static const struct {
        const char* name;
        uint16_t bit;
    } suites[] = {
        {"Small Business", 0x1},     {"Enterprise", 0x2},         {"BackOffice", 0x4},
        {"CommunicationServer", 0x8}, {"Terminal Server", 0x10},   {"Small Business(Restricted)", 0x20},
        {"EmbeddedNT", 0x40},        {"DataCenter", 0x80},         {"Personal", 0x200},
        {"Blade", 0x400},            {"Embedded(Restricted)", 0x800}, {"Security Appliance", 0x1000},
        {"Storage Server", 0x2000},  {"Compute Server", 0x4000},   {"WH Server", 0x8000},
    };
    uint16_t mask = 0;
    for (const std::string& name : names) {
        for (const auto& s : suites) {
            // The bits of every known name are ORed together. Unknown names add nothing, and an
            // empty list gives 0.
            if (IRegistry::SameName(s.name, CUtility::Trim(name))) mask |= s.bit;
        }
    }
    return mask;
}

SOsVersion CMachineInfo::OsVersionFromRegistry(const IRegistry& r) {
    SOsVersion v;
    std::string text;
    // The NT branch needs CurrentVersion to start with a number; otherwise the 9x key is tried.
    if (r.ReadString(kNtVersionKey, "CurrentVersion", text) && ParseVersion(text, v.major, v.minor, v.build)) {
        v.known = true;
        v.platform = SOsVersion::kNt;
        // Windows 10 and later keep "6.3" here for old programs and the real numbers beside it.
        uint32_t number = 0;
        // E.g. CurrentVersion "6.3" with CurrentMajorVersionNumber 10 and
        // CurrentMinorVersionNumber 0 gives 10.0.
        if (r.ReadDword(kNtVersionKey, "CurrentMajorVersionNumber", number)) v.major = number;
        if (r.ReadDword(kNtVersionKey, "CurrentMinorVersionNumber", number)) v.minor = number;
        // The build parsed from CurrentVersion is replaced by CurrentBuildNumber, or by
        // CurrentBuild when that is missing. A non-numeric string gives 0.
        if (r.ReadString(kNtVersionKey, "CurrentBuildNumber", text) ||
            r.ReadString(kNtVersionKey, "CurrentBuild", text)) {
            v.build = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
        }
        r.ReadString(kNtVersionKey, "CSDVersion", v.servicePack);
        uint32_t csd = 0;
        // The DWORD holds the service-pack major in its second byte and the minor in its low byte,
        // so 0x0300 is Service Pack 3.0. Without it, the number after "Service Pack " (13
        // characters) is used, so "Service Pack 6a" gives 6.
        if (r.ReadDword("SYSTEM\\CurrentControlSet\\Control\\Windows", "CSDVersion", csd)) {
            v.spMajor = static_cast<uint16_t>((csd >> 8) & 0xFF);
            v.spMinor = static_cast<uint16_t>(csd & 0xFF);
        } else if (v.servicePack.rfind("Service Pack ", 0) == 0) {
            v.spMajor = static_cast<uint16_t>(std::strtoul(v.servicePack.c_str() + 13, nullptr, 10));
        }
        // The extended record exists from NT 4.0 Service Pack 6 on.
        v.extended = v.major >= 5 || (v.major == 4 && v.spMajor >= 6);
        if (r.ReadString(kProductOptionsKey, "ProductType", text)) {
            const std::string lower = AsciiLower(CUtility::Trim(text));
            // "WinNT" is a workstation (1), "LanmanNT" a domain controller (2) and "ServerNT" a
            // server (3). Any other text gives 0.
            v.productType = lower == "winnt" ? kWorkstation : lower == "lanmannt" ? kDomainController
                                                          : lower == "servernt" ? kServer : 0;
        }
        std::vector<std::string> suite;
        if (r.ReadMultiString(kProductOptionsKey, "ProductSuite", suite)) v.suiteMask = SuiteMaskFromNames(suite);
        // EditionID is read only from version 6 on. For older systems, editionId stays empty and
        // productInfo keeps its default.
        v.hasProductInfo = v.major >= 6;
        if (v.hasProductInfo && r.ReadString(kNtVersionKey, "EditionID", v.editionId)) {
            v.productInfo = ProductFromEditionId(v.editionId);
        }
        // ProductName and InstallationType are read for every NT version. A missing value leaves
        // the field as it was.
        r.ReadString(kNtVersionKey, "ProductName", v.productName);
        r.ReadString(kNtVersionKey, "InstallationType", v.installationType);
        return v;
    }
    // Windows 95, 98 and ME: "4.10.2222" and the letter of the second edition (" A ").
    if (r.ReadString(kVersionKey, "VersionNumber", text) && ParseVersion(text, v.major, v.minor, v.build)) {
        v.known = true;
        v.platform = SOsVersion::kWin9x;
        // SubVersionNumber lands in servicePack, where GetOsName reads its second character.
        r.ReadString(kVersionKey, "SubVersionNumber", v.servicePack);
    }
    return v;
}

SSystemInfo CMachineInfo::SystemInfoFromRegistry(const IRegistry& r) {
    SSystemInfo info;
    std::string text;
    // Each value is optional, and a missing one leaves the field at its SSystemInfo default.
    if (r.ReadString(kEnvironmentKey, "PROCESSOR_ARCHITECTURE", text)) info.architecture = ArchitectureFromName(text);
    if (r.ReadString(kEnvironmentKey, "PROCESSOR_LEVEL", text)) {
        info.level = static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
    }
    if (r.ReadString(kEnvironmentKey, "PROCESSOR_REVISION", text)) {
        // PROCESSOR_REVISION is hex, so "9e0a" gives 0x9E0A, while PROCESSOR_LEVEL above is
        // decimal.
        info.revision = static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
    }
    return info;
}
