// SPDX-License-Identifier: Apache-2.0
// "veskar scan --installed" over offline systems built here (hive folders with two profiles, a Wine
// prefix, FAT and NTFS images of the same folder), and "veskar refdata suggest" over what it found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliCommand.h"
#include "core/CMultiTable.h"
#include "refdata/RefdataTestKit.h"
#include "scan/CIptFile.h"
#include "support/TestSupport.h"
#include "tools/CPcBuilder.h"
#include "tools/CPcManifest.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Windows XP x64 with two profiles: entries of every kind in the machine's, the 32-bit and the users'
// lists. Fern Notes' executable has no version information, so only its entry tells of it.
const char* const kPc = R"(
group = 마케팅팀
kind = brand
ComputerName = MKT-1
UserName = kim
CurrentVersion = 5.2
CSDVersion = Service Pack 2
ProductName = Microsoft Windows XP
PROCESSOR_ARCHITECTURE = AMD64
profile = kim
profile = lee
exe = C:\Program Files\Fern\fnotes.exe
exe = C:\Program Files\Writer\writer.exe | Acme | Acme Writer | 5.0.2 | WRITER.EXE
uninstall = HKLM | Fern | DisplayName=Fern Notes | Publisher=Fernleaf | DisplayVersion=4.2.1 | DisplayIcon="C:\Program Files\Fern\fnotes.exe",0 | InstallLocation=C:\Program Files\Fern\
uninstall = HKLM | Runtime | DisplayName=Fern Runtime | Publisher=Fernleaf | SystemComponent=dword:1
uninstall = HKLM | Spell | DisplayName=Fern Spell Pack | ParentKeyName=Fern
uninstall = HKLM | KB1001 | DisplayName=Update for Fern Notes | ReleaseType=Update
uninstall = HKLM | KB1002 | DisplayName=Hotfix for Windows (KB1002) | ReleaseType=Hotfix
uninstall = HKLM | {0C5B} | UninstallString=C:\WINDOWS\uninst.exe
uninstall = HKLM | Viewer | DisplayName=Fern Viewer | Publisher=Fernleaf | DisplayVersion=4.0
uninstall = HKLM32 | Tide | DisplayName=Tide Viewer | Publisher=Tidewater | DisplayVersion=2.0.1
uninstall = HKCU kim | Cloud | DisplayName=Cloudline Sync | Publisher=Cloudline | DisplayVersion=3.1.0
)";
// The second profile's entries (a Wine prefix holds one user only).
const char* const kSecondUser = R"(
uninstall = HKCU lee | Cloud | DisplayName=Cloudline Sync | Publisher=Cloudline | DisplayVersion=3.2
uninstall = HKCU lee | Sketch | DisplayName=Sketchpad Lite | Publisher=Inkdrop | DisplayVersion=1.5
)";

const char* const kCheckList =
    "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n"
    "101\tAcme\tAcme Writer\t5\tWRITER.EXE\twriter.exe\tAcme\tWriter 5\t1000\n"
    "#CHECKLIST_END\n";
const char* const kFilter =
    "#HEADER_START\n1\n#HEADER_END\n#SWLIST_START\nFernleaf\tFern Viewer\t4\t-\n#SWLIST_END\n";
const char* const kPackage =
    "#HEADER_START\n1\n#HEADER_END\n#PACKAGE_START\n900\tNobody\tSuite\t99998;99999;\n#PACKAGE_END\n"
    "#SUB_START\n900\tStd\t0\t99998;99999;\n#SUB_END\n";

struct SRun {
    int code;
    std::string out, err;
};

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The IPT bytes without the header row, which holds the scan's start time.
std::string WithoutScanTime(const std::string& bytes) {
    const size_t start = bytes.find("#HEADER_START"), end = bytes.find("#HEADER_END");
    return start == std::string::npos || end == std::string::npos
               ? bytes
               : bytes.substr(0, start) + bytes.substr(end);
}

class CmdScanInstalledTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VESKAR_HOME");
        Reference("checklist.dat", kCheckList);
        Reference("filter.dat", kFilter);
        Reference("package.dat", kPackage);
    }
    void Reference(const std::string& name, const std::string& text) {
        m_home.Write(name, refdata_test::ScrambleWithDefaultKey(refdata_test::PlainBytes(text)));
    }
    // Builds the PC described by the text under a section of that name; answers the folder to scan.
    std::string Build(const std::string& name, const std::string& text) {
        CPcManifest manifest;
        std::string error, root;
        EXPECT_TRUE(manifest.Parse("[pc " + name + "]\n" + text, "m", error)) << error;
        if (manifest.Pcs().empty()) return {};
        EXPECT_TRUE(CPcBuilder::Build(manifest.Pcs()[0], m_pcs / "pcs", root, error)) << error;
        return root;
    }
    SRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", m_home.Path()});
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(args, io);
        return {code, out.str(), err.str()};
    }
    SRun Scan(const std::vector<std::string>& target, const std::string& name, bool installed) {
        std::vector<std::string> args = {"scan",  "--group", "마케팅팀", "--pc-kind",
                                         "brand", "--name",  name,       "--force"};
        args.insert(args.end(), target.begin(), target.end());
        if (installed) args.push_back("--installed");
        return Run(args);
    }
    std::string IptPath(const std::string& name) const {
        return m_home / ("CheckOut/IPT/마케팅팀_" + name + ".ipt");
    }
    std::vector<std::string> Rows(const std::string& name, bool products) {
        CIptFile ipt;
        EXPECT_TRUE(ipt.Load(IptPath(name)));
        std::vector<std::string> rows;
        const CMultiTable& table = products ? *ipt.GetSwTable() : *ipt.GetKeyTable();
        for (int i = products ? 1 : 0; i < table.GetCount(); ++i) rows.push_back(table.JoinRow(i));
        return rows;
    }

    TempDir m_home;
    TempDir m_pcs;
};

}  // namespace

TEST_F(CmdScanInstalledTest, OffWritesWhatAScanWithoutTheListsWrites) {
    const std::string lists = Build("WITH", std::string(kPc) + kSecondUser);
    // The same PC without profiles and entries: what a scan wrote before the lists were read.
    std::string bare;
    std::istringstream in(kPc);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("uninstall", 0) != 0 && line.rfind("profile", 0) != 0) bare += line + "\n";
    }
    const std::string plain = Build("WITHOUT", bare);
    const SRun with = Scan({"--root", lists}, "with", false);
    const SRun without = Scan({"--root", plain}, "without", false);
    ASSERT_EQ(with.code, kExitOk) << with.err;
    ASSERT_EQ(without.code, kExitOk) << without.err;
    EXPECT_EQ(with.out.substr(with.out.find('\n')), without.out.substr(without.out.find('\n')));
    EXPECT_EQ(WithoutScanTime(ReadFileBytes(IptPath("with"))),
              WithoutScanTime(ReadFileBytes(IptPath("without"))));
    EXPECT_THAT(Rows("with", false), ElementsAre());
}

TEST_F(CmdScanInstalledTest, FolderImagesAndWinePrefixGiveTheSameRows) {
    const std::string root = Build("MKT-1", std::string(kPc) + kSecondUser);
    const SRun folder = Scan({"--root", root}, "folder", true);
    ASSERT_EQ(folder.code, kExitOk) << folder.err;
    EXPECT_THAT(
        folder.out,
        HasSubstr(
            "registry programs: 4\ninstalled-programs lists: 6 entries shown, 2 user registries read\n"));
    EXPECT_THAT(Rows("folder", true), ElementsAre(HasSubstr("Writer 5\t1000\tC:\\Program Files\\Writer")));
    const std::vector<std::string> expected = {
        "Fernleaf\tFern Notes\t4\t-\tfnotes.exe\tC:\\Program Files\\Fern",
        "Tidewater\tTide Viewer\t2\t-\t-\t-",
        "Cloudline\tCloudline Sync\t3\t-\t-\t-",
        "Inkdrop\tSketchpad Lite\t1\t-\t-\t-",
    };
    EXPECT_EQ(Rows("folder", false), expected);

    // The same volume as disk images, read as they are.
    const std::string fat = m_pcs / "fat.img";
    ASSERT_EQ(Shell("truncate -s 64M " + Quote(fat) + " && mformat -i " + Quote(fat) + " -F -c 1 ::"), 0)
        << "mtools is needed";
    for (const auto& entry : fs::directory_iterator(root)) {
        ASSERT_EQ(Shell("mcopy -s -i " + Quote(fat) + " " + Quote(entry.path()) + " ::/"), 0);
    }
    const SRun image = Scan({"--image", fat}, "fat", true);
    ASSERT_EQ(image.code, kExitOk) << image.err;
    EXPECT_EQ(image.out.substr(image.out.find('\n')), folder.out.substr(folder.out.find('\n')));
    EXPECT_EQ(WithoutScanTime(ReadFileBytes(IptPath("fat"))),
              WithoutScanTime(ReadFileBytes(IptPath("folder"))));

    const std::string ntfs = m_pcs / "ntfs.img", mount = m_pcs / "mnt";
    fs::create_directories(mount);
    if (Shell("truncate -s 48M " + Quote(ntfs) + " && mkntfs -F -Q -q " + Quote(ntfs)) == 0 &&
        Shell("ntfs-3g " + Quote(ntfs) + " " + Quote(mount)) == 0) {
        const int copied = Shell("cp -r " + Quote(root) + "/. " + Quote(mount) + "/");
        const int unmounted =
            Shell("fusermount -u " + Quote(mount)) == 0 ? 0 : Shell("umount " + Quote(mount));
        ASSERT_EQ(copied + unmounted, 0);
        const SRun scanned = Scan({"--image", ntfs}, "ntfs", true);
        ASSERT_EQ(scanned.code, kExitOk) << scanned.err;
        EXPECT_EQ(WithoutScanTime(ReadFileBytes(IptPath("ntfs"))),
                  WithoutScanTime(ReadFileBytes(IptPath("folder"))));
    } else {
        std::cerr << "NTFS image skipped: mkntfs or ntfs-3g cannot work here\n";
    }

    // One user: a Wine prefix (user.reg) and the hive folder give the same rows.
    std::string oneUser;
    std::istringstream in(kPc);
    for (std::string line; std::getline(in, line);) {
        if (line != "profile = lee") oneUser += line + "\n";
    }
    const std::string hives = Build("ONE-HIVE", oneUser);
    const std::string wine = Build("ONE-WINE", oneUser + "layout = wine\n");
    ASSERT_EQ(Scan({"--root", hives}, "one-hive", true).code, kExitOk);
    const SRun prefix = Scan({"--root", wine}, "one-wine", true);
    ASSERT_EQ(prefix.code, kExitOk) << prefix.err;
    EXPECT_EQ(Rows("one-wine", false), Rows("one-hive", false));
    EXPECT_EQ(Rows("one-wine", false).size(), 3u);
}

TEST_F(CmdScanInstalledTest, UnreadableUserRegistryIsSaidAndLeftOut) {
    const std::string root = Build("MKT-2", std::string(kPc) + kSecondUser);
    std::ofstream(root + "/Documents and Settings/lee/NTUSER.DAT", std::ios::trunc) << "damaged";
    const SRun r = Scan({"--root", root}, "damaged", true);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_THAT(r.err, HasSubstr("veskar scan: left out: "));
    EXPECT_THAT(r.err, HasSubstr("lee/NTUSER.DAT"));
    EXPECT_EQ(Rows("damaged", false).size(), 3u);  // Sketchpad Lite was only lee's
}

TEST_F(CmdScanInstalledTest, SuggestDraftsWhatIsNotKnownAndThePackedDraftIsRecognised) {
    ASSERT_EQ(Scan({"--root", Build("MKT-1", std::string(kPc) + kSecondUser)}, "one", true).code, kExitOk);
    // A second PC with one of the same programs, found through App Paths-free evidence only.
    ASSERT_EQ(Scan({"--root", Build("MKT-2",
                                    "kind = brand\nCurrentVersion = 5.1\nprofile = park\n"
                                    "uninstall = HKCU park | C | DisplayName=Cloudline Sync | "
                                    "Publisher=Cloudline | DisplayVersion=3.0\n")},
                   "two", true)
                  .code,
              kExitOk);
    const std::string tls = m_home / "all.tls";
    const SRun collected = Run({"collect", "--all", "-o", tls});
    ASSERT_EQ(collected.code, kExitOk) << collected.err;

    const SRun listed = Run({"refdata", "suggest", tls});
    ASSERT_EQ(listed.code, kExitOk) << listed.err;
    EXPECT_EQ(listed.out,
              "PCS\tDB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\n"
              "2\t102\tCloudline\tCloudline Sync\t3\t-\t-\n"
              "1\t103\tFernleaf\tFern Notes\t4\t-\tfnotes.exe\n"
              "1\t104\tInkdrop\tSketchpad Lite\t1\t-\t-\n"
              "1\t105\tTidewater\tTide Viewer\t2\t-\t-\n");
    // IPT files count the same way.
    const SRun fromIpts = Run({"refdata", "suggest", IptPath("one"), IptPath("two")});
    EXPECT_EQ(fromIpts.out, listed.out);

    // Drafted into plain files, packed, and the next scan counts the programs as products.
    const std::string plain = m_home / "plain";
    const SRun drafted = Run({"refdata", "suggest", tls, "-o", plain});
    ASSERT_EQ(drafted.code, kExitOk) << drafted.err;
    const std::string checkList = ReadFileBytes(plain + "/checklist.txt");
    EXPECT_THAT(checkList,
                HasSubstr("101\tAcme\tAcme Writer\t5\tWRITER.EXE\twriter.exe\tAcme\tWriter 5\t1000\n"
                          "102\tCloudline\tCloudline Sync\t3\t-\t-\tCloudline\tCloudline Sync 3\t0\n"
                          "103\tFernleaf\tFern Notes\t4\t-\tfnotes.exe\tFernleaf\tFern Notes 4\t0\n"));
    EXPECT_THAT(ReadFileBytes(plain + "/filter.txt"),
                HasSubstr("Fernleaf\tFern Viewer\t4\t-\nCloudline\tCloudline Sync\t3\t-\n"));
    EXPECT_TRUE(FileExists(plain + "/package.txt"));
    // Drafting again adds nothing twice.
    const SRun again = Run({"refdata", "suggest", tls, "-o", plain});
    EXPECT_THAT(again.out,
                HasSubstr("Every registry program found is in the checklist or the filter already."));
    EXPECT_EQ(ReadFileBytes(plain + "/checklist.txt"), checkList);

    ASSERT_EQ(Run({"refdata", "pack", plain + "/checklist.txt", m_home / "checklist.dat"}).code, kExitOk);
    ASSERT_EQ(Scan({"--root", m_pcs / "pcs/MKT-1"}, "rescan", true).code, kExitOk);
    // In the lists' order: the machine's, the 32-bit one, then each user's; one row per product.
    EXPECT_THAT(
        Rows("rescan", true),
        ElementsAre(
            HasSubstr("\tWriter 5\t1000\t"),
            "103\tFernleaf\tFern Notes\t4\t-\tfnotes.exe\tFernleaf\tFern Notes 4\t0\tC:\\Program Files\\Fern",
            HasSubstr("105\tTidewater\tTide Viewer\t2\t"),
            "102\tCloudline\tCloudline Sync\t3\t-\t-\tCloudline\tCloudline Sync 3\t0\t-",
            HasSubstr("104\tInkdrop\tSketchpad Lite\t1\t")));
    EXPECT_THAT(Rows("rescan", false), ElementsAre());

    EXPECT_EQ(Run({"refdata", "suggest", m_home / "nothing.txt"}).code, kExitUsage);
    EXPECT_EQ(Run({"refdata", "suggest", m_home / "missing.tls"}).code, kExitFailure);
}
