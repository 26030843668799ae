// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/CHiveRegistry.h"
#include "platform/COfflineTarget.h"
#include "platform/CVersionInfo.h"
#include "platform/CWineRegistry.h"
#include "support/TestSupport.h"
#include "tools/CPcBuilder.h"
#include "tools/CPcManifest.h"

namespace {

// Two PCs in manifest form: a "[pc NAME]" line opens each section and "key = value" lines fill it.
// The exe, file, apppath and reg keys may repeat, and their fields are split by "|". An exe with
// five fields carries version information ("-" marks a missing value), a sixth field sets the
// bitness, and a bare path has none. The group and reg values are non-ASCII text. The raw string
// ends on a newline, so text appended later starts a fresh line inside STUDIO.
const char* const kTwoPcs = R"(# two PCs
[pc OFFICE-1]
group = 총무팀
kind = brand
ComputerName = OFFICE-1
UserName = kim
CurrentVersion = 5.1
CSDVersion = Service Pack 3
ProductType = WinNT
ProductSuite = Personal, Terminal Server
exe = C:\Program Files\Ledger\LEDGER.EXE | Microsoft Corporation | Microsoft Office Ledger | 11.0.8173.0 | LEDGER.EXE
exe = C:\Program Files\Tool\plain.exe
exe = C:\Program Files\Tool\wide.exe | Maker | Wide | 2.1 | - | 64-bit
file = C:\Program Files\Ledger\ledger.lic
apppath = LEDGER.EXE | "C:\Program Files\Ledger\LEDGER.EXE"
apppath = notes.exe | %ProgramFiles%\Notes\notes.exe
reg = SOFTWARE\Vendor\Thing | Edition | 기업용

[pc STUDIO]
kind = assembled
windir = C:\Windows
CurrentVersion = 6.0
EditionID = Business
exe = C:\Program Files\Lumen\Lumen.exe | Adobe Systems Incorporated | Adobe Lumen | 10.0.1 | Lumen.exe
)";

std::string Text(const IRegistry& r, const std::string& key, const std::string& name) {
    std::string value;
    return r.ReadString(key, name, value) ? value : "<none>";
}

// Parses text under the source name "m", which error messages use as their prefix.
std::vector<SPcSpec> Parse(const std::string& text) {
    CPcManifest manifest;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and can
    // only be used where it returns void. A failed parse leaves Pcs() empty (see the mistakes
    // test), so the callers' size checks still stop the test.
    EXPECT_TRUE(manifest.Parse(text, "m", error)) << error;
    return manifest.Pcs();
}

} // namespace

TEST(Mkpc, ManifestReadsSectionsValuesAndRepeatedEntries) {
    std::vector<SPcSpec> pcs = Parse(kTwoPcs);
    ASSERT_EQ(pcs.size(), 2u);
    const SPcSpec& office = pcs[0];
    EXPECT_EQ(office.id, "OFFICE-1");
    EXPECT_EQ(office.group, "총무팀");
    EXPECT_EQ(office.kind, "brand");
    // No layout key was given, so the parser's default applies.
    EXPECT_EQ(office.layout, "hive");
    // The manifest spelt the key "CurrentVersion"; Get finds it by its lowercase name.
    EXPECT_EQ(office.Get("currentversion"), "5.1"); // keys ignore case
    ASSERT_EQ(office.exes.size(), 3u);
    EXPECT_TRUE(office.exes[0].hasVersion);
    EXPECT_EQ(office.exes[0].version, "11.0.8173.0");
    EXPECT_FALSE(office.exes[1].hasVersion);
    // The sixth field, "64-bit", becomes the number 64.
    EXPECT_EQ(office.exes[2].bits, 64);
    EXPECT_EQ(office.appPaths.size(), 2u);
    // The value is stored verbatim, surrounding quotes included.
    EXPECT_EQ(office.appPaths[0].second, "\"C:\\Program Files\\Ledger\\LEDGER.EXE\"");
    EXPECT_EQ(pcs[1].Get("windir"), "C:\\Windows");
}

TEST(Mkpc, ManifestMistakesNameTheirLine) {
    const std::string pc = "[pc A]\nkind = brand\nCurrentVersion = 5.1\n";
    const struct {
        std::string text;
        std::string expected; // part of the message
    } cases[] = {
        {pc + "colour = blue\n", "m:4: unknown key \"colour\""},
        {"kind = brand\n", "m:1: a value before the first"},
        {pc + "exe = D:\\Games\\a.exe | C | P | 1 | a.exe\n", "m:4: the path \"D:\\Games\\a.exe\" is not on drive C:"},
        {pc + "file = C:\\Program Files\\..\\..\\etc\\x\n", "m:4: the path"},
        {pc + "file = C:\\Program Files\\\\x\n", "empty, \".\" or \"..\" component"},
        {pc + "exe = C:\\a.exe | C | P\n", "m:4: exe = PATH"},
        {pc + "apppath = a.exe\n", "m:4: apppath = NAME.exe | value"},
        {pc + "kind = laptop\n", "m:4: kind is brand or assembled"},
        {pc + "layout = vm\n", "m:4: layout is hive or wine"},
        {pc + "CurrentMajorVersionNumber = ten\n", "m:4: CurrentMajorVersionNumber is a number"},
        {pc + "[pc a]\nkind = brand\nCurrentVersion = 5.1\n", "m:4: the PC \"a\" is described twice"},
        {"[pc ../x]\n", "m:1: the name \"../x\" holds a separator"},
        {"[pc ..]\n", "m:1: \"..\" is not a name"},
        {"[machine A]\n", "m:1: a section is \"[pc NAME]\""},
        {"[pc A]\nCurrentVersion = 5.1\n", "m:1: the PC \"A\" has no kind"},
        {"[pc A]\nkind = brand\n", "m:1: the PC \"A\" has no CurrentVersion"},
        {pc + "windir = WINDOWS\n", "m:1: windir: the path \"WINDOWS\""},
        {pc + "uninstall = HKCU kim | K | DisplayName=x\n", "m:4: no \"profile = kim\" above this entry"},
        {pc + "uninstall = HKU | K | DisplayName=x\n", "m:4: uninstall = HKLM|HKLM32|HKCU USER"},
        {pc + "uninstall = HKLM | A\\B | DisplayName=x\n", "m:4: uninstall = "},
        {pc + "uninstall = HKLM | K | DisplayName\n", "m:4: uninstall = "},
        {pc + "profile = kim\nprofile = KIM\n", "m:5: the profile \"KIM\" is given twice"},
        {pc + "layout = wine\nprofile = a\nprofile = b\n", "m:1: a Wine prefix has one user"},
        {"# nothing\n", "no \"[pc NAME]\" section"},
    };
    // Every case needs a fresh manifest, so no state from an earlier case can make a later one
    // pass or fail.
    for (const auto& c : cases) {
        CPcManifest manifest;
        std::string error;
        EXPECT_FALSE(manifest.Parse(c.text, "m", error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\n -> " << error;
        // A failed parse keeps no half-read PCs, even those before the faulty line.
        EXPECT_TRUE(manifest.Pcs().empty());
    }
}

TEST(Mkpc, HivePcHasItsFilesVersionInformationAndRegistry) {
    std::vector<SPcSpec> pcs = Parse(kTwoPcs);
    TempDir out;
    std::string root, error;
    // Build writes the PC under a folder named after its id and reports that folder through root.
    ASSERT_TRUE(CPcBuilder::Build(pcs[0], out.Path(), root, error)) << error;
    EXPECT_EQ(root, out / "OFFICE-1");

    CVersionInfo info;
    ASSERT_TRUE(info.Load(root + "/Program Files/Ledger/LEDGER.EXE"));
    EXPECT_EQ(info.GetCompanyName(), "Microsoft Corporation");
    EXPECT_EQ(info.GetProductName(), "Microsoft Office Ledger");
    EXPECT_EQ(info.GetProductVersion(), "11.0.8173.0");
    EXPECT_EQ(info.GetOriginalFilename(), "LEDGER.EXE");
    // The translation value the builder writes into the version resource.
    EXPECT_EQ(info.GetTranslation(), 0x041204b0u);
    EXPECT_FALSE(info.Load(root + "/Program Files/Tool/plain.exe")); // a program without version information
    // The file is created even though it carries no version resource.
    EXPECT_TRUE(FileExists(root + "/Program Files/Tool/plain.exe"));
    ASSERT_TRUE(info.Load(root + "/Program Files/Tool/wide.exe"));
    EXPECT_EQ(info.GetOriginalFilename(), "-"); // "-" in the manifest: the value is missing
    // A bare executable still begins with the "MZ" signature.
    EXPECT_EQ(ReadFileBytes(root + "/Program Files/Tool/wide.exe").substr(0, 2), "MZ");
    EXPECT_TRUE(FileExists(root + "/Program Files/Ledger/ledger.lic"));
    // The profile folder comes from UserName, in the folder name this Windows version uses.
    EXPECT_TRUE(FileExists(root + "/Documents and Settings/kim"));

    // Windows XP keeps its hives in WINDOWS\system32\config, spelt so.
    CHiveRegistry r;
    // The hives are real hive files on disk, mounted under their root key names.
    ASSERT_TRUE(r.Mount("SOFTWARE", root + "/WINDOWS/system32/config/SOFTWARE", error)) << error;
    ASSERT_TRUE(r.Mount("SYSTEM", root + "/WINDOWS/system32/config/SYSTEM", error)) << error;
    const std::string nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    EXPECT_EQ(Text(r, nt, "CurrentVersion"), "5.1");
    EXPECT_EQ(Text(r, nt, "CSDVersion"), "Service Pack 3");
    // The builder adds SystemRoot even though the manifest gives no windir.
    EXPECT_EQ(Text(r, nt, "SystemRoot"), "C:\\WINDOWS");
    EXPECT_EQ(Text(r, nt + "\\Winlogon", "DefaultUserName"), "kim");
    EXPECT_EQ(Text(r, "SOFTWARE\\Vendor\\Thing", "Edition"), "기업용");
    const std::string app = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    std::vector<std::string> names;
    ASSERT_TRUE(r.EnumSubkeys(app, names));
    // Subkeys keep the name spelling given in the manifest.
    EXPECT_EQ(names, (std::vector<std::string>{"LEDGER.EXE", "notes.exe"}));
    // The lookup by "ledger.exe" finds the key written as "LEDGER.EXE", so key names are matched
    // without regard to case.
    EXPECT_EQ(Text(r, app + "\\ledger.exe", ""), "\"C:\\Program Files\\Ledger\\LEDGER.EXE\"");
    SRegValue value;
    ASSERT_TRUE(r.ReadValue(app + "\\notes.exe", "", value));
    EXPECT_EQ(value.type, kRegExpandSz); // a value naming a variable is expandable
    EXPECT_EQ(Text(r, "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName"), "OFFICE-1");
    EXPECT_EQ(Text(r, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType"), "WinNT");
    std::vector<std::string> suite;
    // ProductSuite is given as a comma list in the manifest and must arrive as a multi-string with
    // the spaces after the commas trimmed.
    ASSERT_TRUE(r.ReadMultiString("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductSuite", suite));
    EXPECT_EQ(suite, (std::vector<std::string>{"Personal", "Terminal Server"}));
    uint32_t csd = 0;
    EXPECT_TRUE(r.ReadDword("SYSTEM\\CurrentControlSet\\Control\\Windows", "CSDVersion", csd));
    // The text "Service Pack 3" must arrive here as the DWORD 0x300.
    EXPECT_EQ(csd, 0x300u);
    EXPECT_EQ(Text(r, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE"),
              "x86");

    // Building again over the same folder gives the same PC (the demo may be run twice into one folder).
    ASSERT_TRUE(CPcBuilder::Build(pcs[0], out.Path(), root, error)) << error;
    // The second Build must overwrite cleanly and still leave a loadable executable.
    ASSERT_TRUE(info.Load(root + "/Program Files/Ledger/LEDGER.EXE"));
}

// windir = C:\Windows selects the "Windows/System32" spelling for the hive folder.
TEST(Mkpc, VistaKeepsItsHivesInSystem32) {
    std::vector<SPcSpec> pcs = Parse(kTwoPcs);
    TempDir out;
    std::string root, error;
    ASSERT_TRUE(CPcBuilder::Build(pcs[1], out.Path(), root, error)) << error;
    CHiveRegistry r;
    // Only SOFTWARE is mounted, since every value checked below lives under it.
    ASSERT_TRUE(r.Mount("SOFTWARE", root + "/Windows/System32/config/SOFTWARE", error)) << error;
    EXPECT_EQ(Text(r, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "EditionID"), "Business");
    EXPECT_EQ(Text(r, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot"), "C:\\Windows");
    EXPECT_TRUE(FileExists(root + "/Program Files/Lumen/Lumen.exe"));
}

TEST(Mkpc, WinePrefixHasSystemRegBesideDriveC) {
    // The appended lines fall into the last section, STUDIO, turning it into a Wine prefix.
    std::vector<SPcSpec> pcs = Parse(std::string(kTwoPcs) + "layout = wine\nProcessorNameString = Test CPU\n");
    TempDir out;
    std::string root, error;
    ASSERT_TRUE(CPcBuilder::Build(pcs[1], out.Path(), root, error)) << error;
    // For Wine, the returned root is the drive_c folder inside the prefix, not the prefix itself.
    EXPECT_EQ(root, out / "STUDIO/drive_c");
    EXPECT_TRUE(FileExists(root + "/Program Files/Lumen/Lumen.exe"));
    // A Wine prefix gets no hive files at all; the registry lives only in system.reg.
    EXPECT_FALSE(FileExists(root + "/Windows/System32/config/SOFTWARE"));
    CWineRegistry r;
    // system.reg sits beside drive_c in the prefix folder.
    ASSERT_TRUE(r.Load(out / "STUDIO/system.reg", error)) << error;
    EXPECT_EQ(Text(r, "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"), "6.0");
    // Wine keeps the processor key that a hive file never holds.
    EXPECT_EQ(Text(r, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString"), "Test CPU");
}

TEST(Mkpc, SampleManifestDescribesTheDemoOrganisation) {
    CPcManifest manifest;
    std::string error;
    // VESKAR_SOURCE_DIR must be defined by the build so the test finds the sample file in the
    // source tree.
    ASSERT_TRUE(manifest.Load(std::string(VESKAR_SOURCE_DIR) + "/samples/pcs.manifest", error)) << error;
    // Only a lower bound is checked here; the next test pins the exact list.
    EXPECT_GE(manifest.Pcs().size(), 6u);
    int wine = 0, brand = 0, assembled = 0;
    for (const SPcSpec& pc : manifest.Pcs()) {
        // Each comparison adds 1 when true, which counts the PCs of each layout and kind.
        wine += pc.layout == "wine";
        brand += pc.kind == "brand";
        assembled += pc.kind == "assembled";
        // Every sample PC must name its group.
        EXPECT_FALSE(pc.group.empty()) << pc.id;
    }
    // The sample must hold exactly one Wine prefix.
    EXPECT_EQ(wine, 1);
    EXPECT_GT(brand, 0);
    EXPECT_GT(assembled, 0);
}

// The sample PCs, built and opened as a scan opens them, describe themselves as the Windows they stand for.
TEST(Mkpc, SamplePcsDescribeThemselvesAsTheirWindows) {
    CPcManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load(std::string(VESKAR_SOURCE_DIR) + "/samples/pcs.manifest", error)) << error;
    const struct {
        const char* id;
        const char* osName;
        const char* windowsFolder;
        const char* cpu;
    } expected[] = {
        {"ACCT-01", "WindowsXP(Pro)", "C:\\WINDOWS", "Intel Pentinum Pro or Pentium II Revision 170a"},
        {"ACCT-02", "WindowsXP(Home)", "C:\\WINDOWS", "Intel 15 Revision 403"},
        {"DESIGN-01", "Windows-Vista(Business)", "C:\\Windows", "Intel Pentinum Pro or Pentium II Revision 170a"},
        {"DESIGN-02", "Windows2000(Pro)", "C:\\WINNT", "Intel 15 Revision 209"},
        // 5.2 workstation on x64; the x64 architecture has no name in the description
        {"DEV-01", "WindowsXP(Pro)", "C:\\WINDOWS", " Pentinum Pro or Pentium II Revision f0b"},
        {"SRV-01", "Windows2003 Server(Std)", "C:\\WINDOWS", "Intel 15 Revision 604"},
        {"SALES-WINE", "WindowsXP(Pro)", "C:\\windows", "Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz"},
        {"MKT-01", "WindowsXP(Pro)", "C:\\WINDOWS", " Pentinum Pro or Pentium II Revision f0b"},
        {"SALES-10", "Windows10(Pro)", "C:\\Windows", " Pentinum Pro or Pentium II Revision 9e0a"},
        // Its ProductName says "Windows 10 Pro"; the build says 11.
        {"DESIGN-11", "Windows11(Pro)", "C:\\Windows", " Pentinum Pro or Pentium II Revision a701"},
    };
    // The table must match the manifest in length and order, because expected[i] is paired with
    // the i-th PC and its id is checked first.
    ASSERT_EQ(manifest.Pcs().size(), std::size(expected));
    TempDir out;
    // Every PC is built into the same temporary folder, each under its own id.
    for (size_t i = 0; i < manifest.Pcs().size(); ++i) {
        const SPcSpec& pc = manifest.Pcs()[i];
        ASSERT_EQ(pc.id, expected[i].id);
        std::string root;
        ASSERT_TRUE(CPcBuilder::Build(pc, out.Path(), root, error)) << error;
        // Open returns null on failure and reports the reason through error.
        std::unique_ptr<COfflineTarget> target = COfflineTarget::Open(root, error);
        ASSERT_TRUE(target) << pc.id << ": " << error;
        EXPECT_EQ(target->OsName(), expected[i].osName) << pc.id;
        EXPECT_EQ(target->WindowsFolder(), expected[i].windowsFolder) << pc.id;
        // Computer and user names must round-trip unchanged from the manifest through the built
        // registry.
        EXPECT_EQ(target->ComputerName(), pc.Get("ComputerName")) << pc.id;
        EXPECT_EQ(target->UserName(), pc.Get("UserName")) << pc.id;
        // Only Wine keeps the processor's name; a hive PC is described from its processor variables.
        EXPECT_EQ(target->CpuName(), expected[i].cpu) << pc.id;
        // Every App Paths entry outside the Windows folder leads to a file the PC holds.
        for (const auto& [name, value] : pc.appPaths) {
            // Each App Paths value is turned back into a plain Windows path before it is checked.
            std::string stored = value;
            // Quotes are removed, so "\"C:\\A\\b.exe\"" becomes C:\A\b.exe.
            std::erase(stored, '"');
            // The 14 characters of "%ProgramFiles%" are replaced with the folder itself, so
            // %ProgramFiles%\Notes\notes.exe becomes C:\Program Files\Notes\notes.exe.
            if (stored.rfind("%ProgramFiles%", 0) == 0) stored = "C:\\Program Files" + stored.substr(14);
            // Paths under the PC's Windows folder are left unchecked.
            if (stored.rfind(expected[i].windowsFolder, 0) == 0) continue;
            std::string host;
            // HostPath must map the Windows path to a file inside the built PC.
            EXPECT_TRUE(target->HostPath(stored, host)) << pc.id << ": " << name << " -> " << stored;
        }
    }
}
