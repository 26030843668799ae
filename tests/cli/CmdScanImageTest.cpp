// SPDX-License-Identifier: Apache-2.0
// Scans of disk images built here from a sample PC: an MBR disk with FAT32 partitions (a data partition
// first, Windows second) as raw, VHD, VMDK and E01, and an NTFS volume without a partition table. Each
// scan must write what the folder scan of the same files writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/CliCommand.h"
#include "platform/CPeWriter.h"
#include "refdata/RefdataTestKit.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"
#include "tools/CPcBuilder.h"
#include "tools/CPcManifest.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

const char* const kManifest = R"([pc OFFICE-1]
group = 총무팀
kind = brand
ComputerName = OFFICE-1
UserName = kim
CurrentVersion = 5.1
CSDVersion = Service Pack 3
exe = C:\Program Files\Ledger\LEDGER.EXE | Microsoft Corporation | Microsoft Office Ledger | 11.0.8173.0 | LEDGER.EXE
exe = C:\Program Files\Tool\plain.exe
exe = C:\Program Files\Tool\renamed.exe | Acme | Acme Sys | 1.2 | SYS.EXE
exe = C:\Program Files\Notes\Notes.exe | 가나소프트 | 가나 노트 | 3.1 | NOTES.EXE
exe = C:\WINDOWS\system32\sys.exe | Acme | Acme Sys | 1.0 | SYS.EXE
file = C:\Program Files\Ledger\ledger.lic
apppath = LEDGER.EXE | "C:\Program Files\Ledger\LEDGER.EXE"
apppath = notes.exe | c:\PROGRAM FILES\notes\NOTES.EXE
apppath = gone.exe | C:\Program Files\Gone\gone.exe
)";

const char* const kCheckList =
    "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n"
    "101\tMicrosoft Corporation\tMicrosoft Office Ledger\t11\tLEDGER.EXE\tledger.exe\tMicrosoft\tLedger 11\t1000\n"
    "102\tAcme\tAcme Sys\t1\tSYS.EXE\tsys.exe\tAcme\tSys 1\t10\n"
    "#CHECKLIST_END\n";
// The same with the program on the data partition (drive D:).
const char* const kCheckListWithWide =
    "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n"
    "101\tMicrosoft Corporation\tMicrosoft Office Ledger\t11\tLEDGER.EXE\tledger.exe\tMicrosoft\tLedger 11\t1000\n"
    "103\tMaker\tWide\t2\tWIDE.EXE\twide.exe\tMaker\tWide 2\t500\n"
    "#CHECKLIST_END\n";

struct SRun {
    int code;
    std::string out, err;
};

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The IPT text without the header row, which holds the scan's start time.
std::string WithoutScanTime(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    bool inHeader = false;
    while (std::getline(in, line)) {
        if (line.rfind("#HEADER_START", 0) == 0) inHeader = true;
        if (!inHeader) out += line + "\n";
        if (line.rfind("#HEADER_END", 0) == 0) inHeader = false;
    }
    return out;
}

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kDataStart = 1 * kMiB; // partition 1: data (D:)
constexpr uint64_t kDataSize = 40 * kMiB;
constexpr uint64_t kWindowsStart = kDataStart + kDataSize; // partition 2: Windows (C:)
constexpr uint64_t kWindowsSize = 45 * kMiB;

// Built once for the whole suite: the sample PC's folder, the data folder and the images.
struct SFixture {
    TempDir dir;
    std::string root;     // the sample PC's drive C: as a folder
    std::string raw, gpt, split, vhd, vmdk, vmdkStream, e01, ntfs, qcow, bitlocker, dataOnly;
    std::string e01Problem, ntfsProblem;
};

SFixture* g_fixture = nullptr;

std::string MakeFat(const std::string& image, uint64_t offset, const std::string& folder, const std::string& label) {
    const std::string target = Quote(image + "@@" + std::to_string(offset));
    if (Shell("mformat -i " + target + " -F -c 1 " + (label.empty() ? "" : "-v " + label) + " ::") != 0) {
        return "mformat failed";
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (Shell("mcopy -s -i " + target + " " + Quote(entry.path()) + " ::/") != 0) return "mcopy failed";
    }
    return {};
}

void BuildFixture(SFixture& f) {
    CPcManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Parse(kManifest, "m", error)) << error;
    ASSERT_TRUE(CPcBuilder::Build(manifest.Pcs()[0], f.dir / "pcs", f.root, error)) << error;
    const std::string data = f.dir / "data";
    fs::create_directories(data + "/Apps/Wide");
    ASSERT_TRUE(CPeWriter().SetVersion(SVersionSpec::Simple("Maker", "Wide", "2.1", "WIDE.EXE")).Write(data + "/Apps/Wide/wide.exe"));

    f.raw = f.dir / "disk.img";
    ASSERT_EQ(Shell("truncate -s " + std::to_string(kWindowsStart + kWindowsSize + kMiB) + " " + Quote(f.raw)), 0);
    const std::string table = "label: dos\nstart=" + std::to_string(kDataStart / 512) +
                              ", size=" + std::to_string(kDataSize / 512) + ", type=c\nstart=" +
                              std::to_string(kWindowsStart / 512) + ", size=" + std::to_string(kWindowsSize / 512) +
                              ", type=c\n";
    ASSERT_EQ(Shell("printf '" + table + "' | sfdisk -q " + Quote(f.raw)), 0) << "sfdisk (fdisk) is needed";
    ASSERT_EQ(MakeFat(f.raw, kDataStart, data, "DATA"), "") << "mtools is needed";
    ASSERT_EQ(MakeFat(f.raw, kWindowsStart, f.root, ""), "");

    // The same volumes under a GPT partition table, and the raw image split into numbered pieces.
    f.gpt = f.dir / "gpt.img";
    fs::copy_file(f.raw, f.gpt);
    const std::string basicData = ", type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
    const std::string gptTable = "label: gpt\nstart=" + std::to_string(kDataStart / 512) + ", size=" +
                                 std::to_string(kDataSize / 512) + basicData + "\nstart=" +
                                 std::to_string(kWindowsStart / 512) + ", size=" +
                                 std::to_string(kWindowsSize / 512) + basicData + "\n";
    ASSERT_EQ(Shell("printf '" + gptTable + "' | sfdisk -q --wipe never " + Quote(f.gpt)), 0);
    ASSERT_EQ(Shell("split -b 30M -a 3 --numeric-suffixes=1 " + Quote(f.raw) + " " + Quote(f.dir / "split.")), 0);
    f.split = f.dir / "split.001";

    f.vhd = f.dir / "disk.vhd";
    f.vmdk = f.dir / "disk.vmdk";
    f.qcow = f.dir / "disk.qcow2";
    for (const auto& [format, path] : {std::pair<std::string, std::string>{"vpc", f.vhd}, {"vmdk", f.vmdk}, {"qcow2", f.qcow}}) {
        ASSERT_EQ(Shell("qemu-img convert -O " + format + " " + Quote(f.raw) + " " + Quote(path)), 0)
            << "qemu-img is needed";
    }
    f.vmdkStream = f.dir / "stream.vmdk"; // compressed grains, the directory in the footer
    ASSERT_EQ(Shell("qemu-img convert -O vmdk -o subformat=streamOptimized " + Quote(f.raw) + " " + Quote(f.vmdkStream)), 0);

    f.e01 = f.dir / "disk.E01";
    if (Shell("ewfacquire -u -q -f encase6 -c deflate:fast -t " + Quote(f.dir / "disk") + " " + Quote(f.raw)) != 0 ||
        !fs::exists(f.e01)) {
        f.e01Problem = "ewfacquire did not make an E01 image unattended";
    }

    // NTFS can only be filled through a mount (ntfs-3g); machines that refuse it skip those cases.
    f.ntfs = f.dir / "ntfs.img";
    const std::string mount = f.dir / "mnt";
    fs::create_directories(mount);
    if (Shell("truncate -s 48M " + Quote(f.ntfs) + " && mkntfs -F -Q -q " + Quote(f.ntfs)) != 0) {
        f.ntfsProblem = "mkntfs failed";
    } else if (Shell("ntfs-3g " + Quote(f.ntfs) + " " + Quote(mount)) != 0) {
        f.ntfsProblem = "ntfs-3g cannot mount here (no FUSE or no permission)";
    } else {
        const int copied = Shell("cp -r " + Quote(f.root) + "/. " + Quote(mount) + "/");
        const int unmounted = Shell("fusermount -u " + Quote(mount)) == 0 ? 0 : Shell("umount " + Quote(mount));
        if (copied != 0 || unmounted != 0) f.ntfsProblem = "filling the NTFS volume failed";
    }

    // Partition 2's boot sector signed as BitLocker does.
    f.bitlocker = f.dir / "bitlocker.img";
    fs::copy_file(f.raw, f.bitlocker);
    {
        std::fstream out(f.bitlocker, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kWindowsStart + 3));
        out.write("-FVE-FS-", 8);
    }
    // A FAT volume without a partition table and without Windows.
    f.dataOnly = f.dir / "data.img";
    ASSERT_EQ(Shell("truncate -s 40M " + Quote(f.dataOnly)), 0);
    ASSERT_EQ(MakeFat(f.dataOnly, 0, data, ""), "");
}

class CmdScanImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_fixture = new SFixture;
        BuildFixture(*g_fixture);
    }
    static void TearDownTestSuite() {
        delete g_fixture;
        g_fixture = nullptr;
    }
    void SetUp() override {
        if (HasFatalFailure()) GTEST_SKIP();
        unsetenv("VESKAR_HOME");
        SetCheckList(kCheckList);
    }

    const SFixture& F() const { return *g_fixture; }
    void SetCheckList(const char* text) {
        m_home.Write("checklist.dat", refdata_test::ScrambleWithDefaultKey(refdata_test::PlainBytes(text)));
    }
    std::string Ipt(const std::string& name) const { return m_home.Path() + "/CheckOut/IPT/총무팀_" + name + ".ipt"; }

    SRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", m_home.Path()});
        std::ostringstream out, err;
        CCliIo io{out, err, false};
        const int code = VeskarMain(args, io);
        return {code, out.str(), err.str()};
    }
    // A scan of the given target ("--root DIR" or "--image FILE") into the IPT file called name.
    SRun Scan(std::vector<std::string> target, const std::string& name, bool detail) {
        std::vector<std::string> args = {"scan", "--group", "총무팀", "--pc-kind", "brand", "--name", name};
        args.insert(args.end(), target.begin(), target.end());
        if (detail) args.push_back("--detail");
        return Run(args);
    }

    TempDir m_home;
};

struct SFormat {
    const char* name;
    std::string SFixture::*image;
    std::string SFixture::*problem; // why the image could not be made here, or nullptr
};

void PrintTo(const SFormat& format, std::ostream* out) { *out << format.name; }

class CmdScanImageFormatTest : public CmdScanImageTest, public ::testing::WithParamInterface<SFormat> {};

} // namespace

TEST_P(CmdScanImageFormatTest, WritesWhatTheFolderScanWrites) {
    const SFormat& format = GetParam();
    if (format.problem && !(F().*format.problem).empty()) GTEST_SKIP() << format.name << ": " << F().*format.problem;
    for (const bool detail : {false, true}) {
        const std::string mode = detail ? "detail" : "normal";
        SRun folder = Scan({"--root", F().root}, "folder-" + mode, detail);
        ASSERT_EQ(folder.code, kExitOk) << folder.err;
        SRun image = Scan({"--image", F().*format.image}, "image-" + mode, detail);
        ASSERT_EQ(image.code, kExitOk) << image.err;
        EXPECT_EQ(image.out.substr(image.out.find('\n')), folder.out.substr(folder.out.find('\n')));

        const std::string expected = ReadAll(Ipt("folder-" + mode));
        EXPECT_THAT(expected, HasSubstr("Ledger 11\t1000\tC:\\Program Files\\Ledger"));
        EXPECT_THAT(expected, HasSubstr("\t3\tNOTES.EXE\tNotes.exe\tc:\\PROGRAM FILES\\notes\r"));
        if (detail) {
            EXPECT_THAT(expected, HasSubstr("Sys 1\t10\tC:\\Program Files\\Tool"));
        }
        EXPECT_EQ(WithoutScanTime(ReadAll(Ipt("image-" + mode))), WithoutScanTime(expected)) << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CmdScanImageFormatTest,
                         ::testing::Values(SFormat{"raw", &SFixture::raw, nullptr}, SFormat{"gpt", &SFixture::gpt, nullptr},
                                           SFormat{"split", &SFixture::split, nullptr},
                                           SFormat{"vhd", &SFixture::vhd, nullptr},
                                           SFormat{"vmdk", &SFixture::vmdk, nullptr},
                                           SFormat{"vmdk_stream", &SFixture::vmdkStream, nullptr},
                                           SFormat{"e01", &SFixture::e01, &SFixture::e01Problem},
                                           SFormat{"ntfs", &SFixture::ntfs, &SFixture::ntfsProblem}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CmdScanImageTest, OtherPartitionsAreFurtherDrivesInPartitionOrder) {
    SRun info = Run({"sysinfo", "--image", F().raw});
    ASSERT_EQ(info.code, kExitOk) << info.err;
    const std::string raw = fs::canonical(F().raw);
    EXPECT_THAT(info.out, HasSubstr("Image\t" + raw + "\traw\tdos\n"));
    EXPECT_THAT(info.out, HasSubstr("Partition\t1\t" + std::to_string(kDataStart) + "\t" + std::to_string(kDataSize) +
                                    "\tfat32\t-\t"));
    EXPECT_THAT(info.out, HasSubstr("Partition\t2\t" + std::to_string(kWindowsStart) + "\t" +
                                    std::to_string(kWindowsSize) + "\tfat32\twindows\t"));
    EXPECT_THAT(info.out, HasSubstr("ComputerName\tOFFICE-1\n"));
    EXPECT_THAT(info.out, HasSubstr("Drive\tC:\\\t" + raw + "/p2\nDrive\tD:\\\t" + raw + "/p1\n"));

    SetCheckList(kCheckListWithWide);
    SRun scan = Scan({"--image", F().raw, "--partition", "2"}, "drives", false);
    ASSERT_EQ(scan.code, kExitOk) << scan.err;
    const std::string ipt = ReadAll(Ipt("drives"));
    EXPECT_THAT(ipt, HasSubstr("Wide 2\t500\tD:\\Apps\\Wide"));
    EXPECT_THAT(ipt, HasSubstr("Ledger 11\t1000\tC:\\Program Files\\Ledger"));
}

TEST_F(CmdScanImageTest, ReadsTheImageOnlyAndLeavesNoHiveCopyBehind) {
    struct stat before {}, after {};
    ASSERT_EQ(stat(F().raw.c_str(), &before), 0);
    const std::string bytes = ReadAll(F().raw);
    TempDir tmp;
    // A hive copy an earlier version left behind when it was killed, and a folder of that name that is
    // someone's current work (touched just now): the first goes, the second stays.
    tmp.Write("veskar-hive-AbC123/SOFTWARE", "a PC's hive");
    const struct timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "veskar-hive-AbC123").c_str(), hourAgo, 0), 0);
    tmp.Write("veskar-hive-XyZ789/SOFTWARE", "being copied");
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    SRun scan = Scan({"--image", F().raw}, "readonly", true);
    old ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
    ASSERT_EQ(scan.code, kExitOk) << scan.err;
    ASSERT_EQ(stat(F().raw.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(ReadAll(F().raw) == bytes);
    EXPECT_FALSE(fs::exists(tmp / "veskar-hive-AbC123"));
    EXPECT_TRUE(fs::exists(tmp / "veskar-hive-XyZ789/SOFTWARE"));
    fs::remove_all(tmp / "veskar-hive-XyZ789");
    EXPECT_TRUE(fs::is_empty(tmp.Path())); // the scan's own copies were never files
}

// A folder whose clusters lie past the end of a cut-off image cannot be read: it is skipped with a log
// line and the rest of the image is scanned.
TEST_F(CmdScanImageTest, DamagedFolderIsSkippedWithALogLine) {
    const std::string image = m_home / "damaged.img";
    fs::copy_file(F().raw, image);
    const std::string extra = m_home / "extra";
    fs::create_directories(extra + "/Zlast/Inner");
    fs::copy_file(F().root + "/Program Files/Ledger/LEDGER.EXE", extra + "/Zlast/Inner/LEDGER.EXE");
    const std::string volume = Quote(image + "@@" + std::to_string(kWindowsStart));
    ASSERT_EQ(Shell("mcopy -s -i " + volume + " " + Quote(extra + "/Zlast") + " ::/"), 0);
    // The folder's first sector in the volume, as the library's istat lists it (the last line).
    const std::string sectors = m_home / "sectors.txt";
    const std::string offset = std::to_string(kWindowsStart / 512);
    const std::string inode = "$(fls -p -r -o " + offset + " " + Quote(image) +
                              R"( | grep 'Zlast/Inner$' | sed 's/^[^ ]* \([0-9]*\):.*/\1/'))";
    ASSERT_EQ(Shell("{ istat -o " + offset + " " + Quote(image) + " " + inode + " | tail -n 1 > " + Quote(sectors) + "; }"),
              0);
    const uint64_t sector = std::stoull(ReadAll(sectors));
    fs::resize_file(image, kWindowsStart + sector * 512);

    SRun scan = Scan({"--image", image}, "damaged", true);
    ASSERT_EQ(scan.code, kExitOk) << scan.err;
    EXPECT_THAT(ReadAll(Ipt("damaged")), HasSubstr("Ledger 11\t1000\tC:\\Program Files\\Ledger"));
    std::string log;
    for (const auto& entry : fs::directory_iterator(m_home / "CheckOut/LOGS")) log += ReadAll(entry.path());
    EXPECT_THAT(log, HasSubstr("image: folder skipped, it cannot be read: " + fs::canonical(image).string() +
                               "/p2/Zlast/Inner"));
}

TEST_F(CmdScanImageTest, RefusesWhatItCannotAudit) {
    const std::string text = m_home.Write("notes.txt", "not a disk at all\n");
    struct SCase {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const SCase cases[] = {
        {{"--image", text}, kExitFailure, "not a disk image"},
        {{"--image", F().qcow}, kExitFailure, "a QEMU qcow image, a format the library cannot read"},
        {{"--image", F().dataOnly}, kExitFailure, "no partition holds Windows"},
        {{"--image", F().raw, "--partition", "5"}, kExitFailure, "no partition 5 (the image has 1, 2)"},
        {{"--image", F().raw, "--partition", "1"}, kExitFailure, "partition 1 holds no Windows registry"},
        {{"--image", F().bitlocker}, kExitFailure, "encrypted with BitLocker"},
        {{"--image", F().bitlocker, "--partition", "2"}, kExitFailure, "partition 2 is encrypted with BitLocker"},
        {{"--image", m_home.Path()}, kExitFailure, "not a disk image file"},
        {{"--image", m_home / "missing.img"}, kExitFailure, "no such file"},
        {{"--image", F().raw, "--root", F().root}, kExitUsage, "cannot be given together"},
        {{"--root", F().root, "--partition", "2"}, kExitUsage, "--partition goes with --image"},
        {{"--image", F().raw, "--partition", "two"}, kExitUsage, "--partition is a partition number"},
    };
    for (const SCase& c : cases) {
        for (const char* command : {"scan", "sysinfo"}) {
            std::vector<std::string> args = {command};
            if (std::string(command) == "scan") args.insert(args.end(), {"--group", "총무팀", "--pc-kind", "brand"});
            args.insert(args.end(), c.args.begin(), c.args.end());
            SRun r = Run(args);
            EXPECT_EQ(r.code, c.code) << command << " " << c.args[1] << "\n" << r.err;
            EXPECT_THAT(r.err, HasSubstr(c.message)) << command << " " << c.args[1];
        }
    }
    EXPECT_FALSE(fs::exists(m_home / "CheckOut/IPT"));
}

// The built program, in a process of its own, scans an image as the command does in-process: it loads
// The Sleuth Kit for it (with the format libraries under it, one of which uses libcurl), and not Qt.
TEST_F(CmdScanImageTest, TheProgramScansAnImageAsTheCommandDoes) {
    const SRun command = Scan({"--image", F().raw}, "command", false);
    ASSERT_EQ(command.code, kExitOk) << command.err;
    const SProgramRun program =
        RunProgram(std::string(VESKAR_EXE) + " --home " + ShellQuote(m_home.Path()) +
                       " scan --group 총무팀 --pc-kind brand --name program --image " + ShellQuote(F().raw),
                   true);
    ASSERT_EQ(program.code, kExitOk) << program.err;
    EXPECT_EQ(program.out.substr(program.out.find('\n')), command.out.substr(command.out.find('\n')));
    EXPECT_EQ(WithoutScanTime(ReadAll(Ipt("program"))), WithoutScanTime(ReadAll(Ipt("command"))));
    EXPECT_NE(program.libraries.find("/libtsk.so"), std::string::npos) << program.libraries;
    EXPECT_EQ(program.libraries.find("/libQt6"), std::string::npos) << program.libraries;
}

namespace {

// Where the FAT folder entry with this 8.3 name lies, searched from the volume's start.
size_t FolderEntry(const std::string& bytes, uint64_t volume, const std::string& name) {
    std::string padded = name;
    padded.resize(11, ' ');
    for (size_t at = bytes.find(padded, volume); at != std::string::npos; at = bytes.find(padded, at + 1)) {
        if (at + 32 <= bytes.size() && (bytes[at + 11] & 0x10)) return at;
    }
    return std::string::npos;
}

// Points the FAT folder entry "name" at a first cluster, as a damaged or hostile volume does.
void SetFirstCluster(const std::string& image, size_t entry, uint32_t cluster) {
    std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
    const char high[2] = {static_cast<char>(cluster >> 16), static_cast<char>(cluster >> 24)};
    const char low[2] = {static_cast<char>(cluster), static_cast<char>(cluster >> 8)};
    out.seekp(static_cast<std::streamoff>(entry + 20));
    out.write(high, 2);
    out.seekp(static_cast<std::streamoff>(entry + 26));
    out.write(low, 2);
}

uint32_t FirstCluster(const std::string& bytes, size_t entry) {
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[entry + i])); };
    return byte(26) | byte(27) << 8 | byte(20) << 16 | byte(21) << 24;
}

std::string Log(const std::string& home) {
    std::string log;
    if (!fs::exists(home + "/CheckOut/LOGS")) return log;
    for (const auto& entry : fs::directory_iterator(home + "/CheckOut/LOGS")) log += ReadAll(entry.path());
    return log;
}

} // namespace

// Damaged and misleading images: each ends within 10 seconds with a clear result (audited with what was
// left out said on standard error and in the log, or refused with the reason), in bounded memory.
TEST_F(CmdScanImageTest, DamagedImagesEndClearlyInBoundedTimeAndMemory) {
    TempDir work;
    // Drive C: with a folder that points back at itself (LOOP) and one that points at the root (UP).
    const std::string cycle = work / "cycle.img";
    fs::copy_file(F().raw, cycle);
    const std::string volume = Quote(cycle + "@@" + std::to_string(kWindowsStart));
    ASSERT_EQ(Shell("mmd -i " + volume + " ::/CYCLEA ::/CYCLEA/LOOP ::/CYCLEA/UP"), 0);
    {
        const std::string bytes = ReadAll(cycle);
        const size_t parent = FolderEntry(bytes, kWindowsStart, "CYCLEA");
        const size_t loop = FolderEntry(bytes, kWindowsStart, "LOOP");
        const size_t up = FolderEntry(bytes, kWindowsStart, "UP");
        ASSERT_NE(parent, std::string::npos);
        ASSERT_NE(loop, std::string::npos);
        ASSERT_NE(up, std::string::npos);
        SetFirstCluster(cycle, loop, FirstCluster(bytes, parent));
        uint32_t rootCluster = 0; // the boot sector's field
        std::memcpy(&rootCluster, bytes.data() + kWindowsStart + 44, 4);
        SetFirstCluster(cycle, up, rootCluster);
    }
    // A renamed VMDK alone, and one next to another PC's disk.vmdk (its own descriptor still names
    // "disk.vmdk"), with a copy cut to 64 KiB and a descriptor that keeps its disk in that other file.
    fs::create_directories(work / "alone");
    fs::copy_file(F().vmdk, work / "alone/PC-ACCT.vmdk");
    fs::create_directories(work / "next");
    ASSERT_EQ(Shell("qemu-img convert -O vmdk " + Quote(F().dataOnly) + " " + Quote(work / "next/disk.vmdk")), 0);
    fs::rename(work / "next/disk.vmdk", work / "next/PC-ACCT.vmdk");
    fs::copy_file(F().vmdk, work / "next/disk.vmdk");
    fs::copy_file(F().vmdk, work / "next/cut.vmdk");
    fs::resize_file(work / "next/cut.vmdk", 64 * 1024);
    work.Write("next/descriptor.vmdk", "# Disk DescriptorFile\nversion=1\nCID=fffffffe\nparentCID=ffffffff\n"
                                       "createType=\"monolithicFlat\"\n\nRW 176128 FLAT \"disk.vmdk\" 0\n");
    // Partition 1, then the Windows partition, without its file system (boot sector and backup wiped).
    auto wiped = [&](const std::string& name, uint64_t start) {
        const std::string image = work / name;
        fs::copy_file(F().raw, image);
        std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(start));
        const std::string zeros(64 * 512, '\0');
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        return image;
    };
    const std::string unreadable = wiped("unreadable.img", kDataStart);
    const std::string unreadableWindows = wiped("unreadable-windows.img", kWindowsStart);
    // An MBR entry that starts past the end of the image, in the second slot (the library then refuses
    // the whole table); the Windows partition's entry moved to the third.
    const std::string pastEnd = work / "past-end.img";
    fs::copy_file(F().raw, pastEnd);
    {
        std::fstream out(pastEnd, std::ios::in | std::ios::out | std::ios::binary);
        char windows[16];
        out.seekg(0x1BE + 16);
        out.read(windows, sizeof windows);
        out.seekp(0x1BE + 2 * 16);
        out.write(windows, sizeof windows);
        const uint32_t start = static_cast<uint32_t>(fs::file_size(pastEnd) / 512 + 2048), length = 2048;
        char entry[16] = {0, 0, 0, 0, 0x07};
        std::memcpy(entry + 8, &start, 4);
        std::memcpy(entry + 12, &length, 4);
        out.seekp(0x1BE + 16);
        out.write(entry, sizeof entry);
    }
    const std::string cycleRoot = fs::canonical(cycle).string() + "/p2/CYCLEA/";

    struct SCase {
        const char* name;
        std::string image;
        int code;
        std::vector<std::string> err; // in standard error (and, for an audit, in the log)
        std::vector<std::string> log; // in the log only
    };
    const std::vector<SCase> cases = {
        {"cycle", cycle, kExitOk, {},
         {"image: folder skipped, it leads back to a folder above it: " + cycleRoot + "LOOP",
          "image: folder skipped, it leads back to a folder above it: " + cycleRoot + "UP"}},
        {"renamed_alone", work / "alone/PC-ACCT.vmdk", kExitOk, {}, {}},
        {"renamed_next_to_another", work / "next/PC-ACCT.vmdk", kExitFailure, {"no partition holds Windows"}, {}},
        {"cut_vmdk", work / "next/cut.vmdk", kExitFailure, {"cut.vmdk: a VMDK file cut short"}, {}},
        {"descriptor", work / "next/descriptor.vmdk", kExitFailure,
         {"a VMDK descriptor whose disk lies in another file (\"disk.vmdk\"), which is not read"}, {}},
        {"unreadable_partition", unreadable, kExitOk,
         {"unreadable.img: partition 1 (Win95 FAT32 (0x0c)) left out: it holds no file system that can be read"}, {}},
        {"unreadable_windows", unreadableWindows, kExitFailure,
         {"partition 2 (Win95 FAT32 (0x0c)) left out: it holds no file system that can be read",
          "no partition holds Windows"},
         {}},
        {"entry_past_end", pastEnd, kExitOk,
         {"past-end.img: partition 3 (DOS type 0x07) left out: it starts past the end of the image"}, {}},
    };
    for (const SCase& c : cases) {
        TempDir home;
        home.Write("checklist.dat", refdata_test::ScrambleWithDefaultKey(refdata_test::PlainBytes(kCheckListWithWide)));
        const auto start = std::chrono::steady_clock::now();
        const SProgramRun run = RunProgram("timeout -s KILL 10 " + std::string(VESKAR_EXE) + " --home " +
                                           ShellQuote(home.Path()) + " scan --group 총무팀 --pc-kind brand --name " +
                                           c.name + " --image " + ShellQuote(c.image));
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0) << c.name;
        ASSERT_EQ(run.code, c.code) << c.name << "\n" << run.err;
        const std::string log = Log(home.Path());
        for (const std::string& text : c.err) {
            EXPECT_THAT(run.err, HasSubstr(text)) << c.name;
            if (c.code == kExitOk) {
                EXPECT_THAT(log, HasSubstr(text)) << c.name;
            }
        }
        for (const std::string& text : c.log) EXPECT_THAT(log, HasSubstr(text)) << c.name;
        if (c.code != kExitOk) continue;
        // Drive C: is audited whatever else was left out; drive D: only while partition 1 can be read.
        const std::string ipt = ReadAll(home.Path() + "/CheckOut/IPT/총무팀_" + c.name + ".ipt");
        EXPECT_THAT(ipt, HasSubstr("Ledger 11\t1000\tC:\\Program Files\\Ledger")) << c.name;
        EXPECT_EQ(ipt.find("Wide 2\t500\tD:\\Apps\\Wide") != std::string::npos,
                  std::string(c.name) != "unreadable_partition")
            << c.name;
    }
    // Every program this test ran, the scans and the tools that made the images, stayed small: a walk
    // in circles grows by hundreds of megabytes a second.
    struct rusage usage {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 512 * 1024) << "KiB";
}

// Every library under the image reader opens the image read-only, whatever its format, and a scan
// creates no file outside the home folder (the registry hives are copied into memory), so a stop or a
// kill at any moment leaves nothing behind.
TEST_F(CmdScanImageTest, EveryLibraryOpensTheImageReadOnlyAndNothingIsCreatedOutsideTheHome) {
    if (Shell("strace -f -o /dev/null true") != 0) GTEST_SKIP() << "strace is not installed or cannot trace here";
    TempDir work;
    // A descriptor with its disk in another file made one format library open the file read-write.
    const std::string descriptor = work.Write("descriptor.vmdk", "# Disk DescriptorFile\nversion=1\nCID=fffffffe\n"
                                                                 "parentCID=ffffffff\ncreateType=\"monolithicFlat\"\n\n"
                                                                 "RW 176128 FLAT \"disk.img\" 0\n");
    std::vector<std::string> images = {F().raw, F().split, F().vhd, F().vmdk, F().vmdkStream, F().qcow, descriptor};
    if (F().e01Problem.empty()) images.push_back(F().e01);
    if (F().ntfsProblem.empty()) images.push_back(F().ntfs);
    const std::string trace = work / "trace";
    for (const std::string& image : images) {
        const SProgramRun run = RunProgram("strace -f -qq -e trace=open,openat,openat2,creat,truncate -o " +
                                           ShellQuote(trace) + " " + VESKAR_EXE + " --home " +
                                           ShellQuote(m_home.Path()) + " sysinfo --image " + ShellQuote(image));
        const std::string calls = ReadAll(trace);
        ASSERT_THAT(calls, HasSubstr(fs::path(image).filename().string())) << image << "\n" << run.err;
        std::istringstream lines(calls);
        for (std::string line; std::getline(lines, line);) {
            if (line.find(fs::path(image).parent_path().string()) == std::string::npos &&
                line.find(fs::path(image).filename().string()) == std::string::npos) {
                continue;
            }
            for (const char* flag : {"O_RDWR", "O_WRONLY", "O_CREAT", "O_TRUNC", "creat(", "truncate("}) {
                EXPECT_EQ(line.find(flag), std::string::npos) << image << ": " << line;
            }
        }
    }

    const SProgramRun scan = RunProgram("strace -f -qq -e trace=open,openat,openat2,creat -o " + ShellQuote(trace) +
                                        " " + VESKAR_EXE + " --home " + ShellQuote(m_home.Path()) +
                                        " scan --group 총무팀 --pc-kind brand --name traced --image " + ShellQuote(F().raw));
    ASSERT_EQ(scan.code, kExitOk) << scan.err;
    std::istringstream lines(ReadAll(trace));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("O_CREAT") == std::string::npos && line.find("creat(") == std::string::npos) continue;
        EXPECT_NE(line.find("\"" + m_home.Path() + "/"), std::string::npos) << line;
    }
}
