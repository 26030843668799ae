// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/CLittleEndian.h"
#include "platform/CPeReader.h"
#include "platform/CPeWriter.h"
#include "platform/CVersionInfo.h"
#include "platform/CVersionResourceWriter.h"
#include "support/TestSupport.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(VESKAR_TEST_DATA) + "/pe/" + name; }

std::string WriteBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    return dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

// Replaces the bytes of a file of the same size in place (no truncation, which is slow to repeat).
void Overwrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::vector<uint8_t> Bytes(const std::string& path) {
    const std::string s = ReadFileBytes(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

struct SExpected {
    const char* file;
    bool loads;
    uint32_t translation;
    const char* company;
    const char* product;
    const char* version;
    const char* original;
};

// Files made by windres/as/ld (tests/data/pe/make.sh).
const SExpected kFixtures[] = {
    // Line breaks and tabs become spaces; Korean text arrives as UTF-8.
    {"ko64.exe", true, 0x041204B0, "가나다소프트", "가나다 워드 2007 Pro Edition", "6, 0, 2800, 1106", "GNWORD.EXE"},
    // The table is named "040904B0", the translation prints as "040904b0": names match ignoring case.
    {"en32.exe", true, 0x040904B0, "Northwind Software Inc.", "Northwind Reader", "11.0.0.1", "NwRead32.exe"},
    // The first translation picks the Korean table; a value missing there is "-" (no other table is asked
    // but the US English ANSI one).
    {"multi.exe", true, 0x041204B0, "한국 제작사", "한국어 이름", "2.1", "-"},
    // No "041203b5" table: the "040904E4" table answers.
    {"fallback.exe", true, 0x041203B5, "Fallback Corp", "Fallback", "-", "-"},
    {"notrans.exe", false, 0, "", "", "", ""},
    {"plain32.exe", false, 0, "", "", "", ""},
    {"plain64.exe", false, 0, "", "", "", ""},
};

} // namespace

TEST(VersionInfo, ReadsWindresFixtures) {
    for (const SExpected& e : kFixtures) {
        SCOPED_TRACE(e.file);
        CVersionInfo info;
        EXPECT_EQ(info.Load(Fixture(e.file)), e.loads);
        EXPECT_EQ(info.GetTranslation(), e.translation);
        EXPECT_EQ(info.GetCompanyName(), e.company);
        EXPECT_EQ(info.GetProductName(), e.product);
        EXPECT_EQ(info.GetProductVersion(), e.version);
        EXPECT_EQ(info.GetOriginalFilename(), e.original);
    }
}

TEST(VersionInfo, EmptyValueIsDashAndFreeForgetsTheFile) {
    CVersionInfo info;
    EXPECT_EQ(info.Query("CompanyName"), ""); // nothing loaded
    ASSERT_TRUE(info.Load(Fixture("ko64.exe")));
    EXPECT_EQ(info.Query("Comments"), "-");
    EXPECT_EQ(info.Query("companyname"), "가나다소프트");
    info.Free();
    EXPECT_EQ(info.GetTranslation(), 0u);
    EXPECT_EQ(info.Query("CompanyName"), "");

    // A failed load never leaves the previous file's values behind.
    ASSERT_TRUE(info.Load(Fixture("ko64.exe")));
    EXPECT_FALSE(info.Load(Fixture("plain64.exe")));
    EXPECT_EQ(info.GetCompanyName(), "");
    EXPECT_FALSE(info.Load(Fixture("does-not-exist.exe")));
    EXPECT_FALSE(info.Load(VESKAR_TEST_DATA)); // a folder
}

TEST(VersionInfo, LineBreaksAndOtherControlCharactersBecomeSpaces) {
    // A CR LF pair is one space; every other control character (a lone CR, an escape, a C1 code) is one.
    SVersionSpec spec = SVersionSpec::Simple("A\r\nB", "C\n\rD", "E\tF\x1b[2J", "\r\xC2\x9B");
    TempDir dir;
    const std::string path = WriteBytes(dir, "a.exe", CPeWriter().SetVersion(spec).Build());
    CVersionInfo info;
    ASSERT_TRUE(info.Load(path));
    EXPECT_EQ(info.GetCompanyName(), "A B");
    EXPECT_EQ(info.GetProductName(), "C  D");
    EXPECT_EQ(info.GetProductVersion(), "E F [2J");
    EXPECT_EQ(info.GetOriginalFilename(), "  ");
}

// The writer lays the resource out byte for byte as windres does, so both kinds of test file are alike.
TEST(PeWriter, VersionResourceMatchesWindres) {
    SVersionSpec ko;
    ko.fileVersion[0] = ko.productVersion[0] = 6;
    ko.fileVersion[1] = ko.productVersion[1] = 0;
    ko.fileVersion[2] = ko.productVersion[2] = 2800;
    ko.fileVersion[3] = ko.productVersion[3] = 1106;
    ko.tables = {{"041204b0",
                  {{"CompanyName", "가나다소프트"},
                   {"ProductName", "가나다 워드\r\n2007\tPro\nEdition"},
                   {"ProductVersion", "6, 0, 2800, 1106"},
                   {"OriginalFilename", "GNWORD.EXE"},
                   {"Comments", ""}}}};
    ko.translations = {{0x412, 1200}};

    SVersionSpec multi;
    multi.fileVersion[0] = multi.productVersion[0] = 2;
    multi.fileVersion[1] = multi.productVersion[1] = 1;
    multi.fileVersion[2] = multi.productVersion[2] = 0;
    multi.fileVersion[3] = multi.productVersion[3] = 0;
    multi.tables = {{"040904b0",
                     {{"CompanyName", "English Maker"},
                      {"ProductName", "English Name"},
                      {"ProductVersion", "2.1"},
                      {"OriginalFilename", "multi.exe"}}},
                    {"041204b0", {{"CompanyName", "한국 제작사"}, {"ProductName", "한국어 이름"}, {"ProductVersion", "2.1"}}}};
    multi.translations = {{0x412, 1200}, {0x409, 1200}};

    const std::pair<const char*, const SVersionSpec*> cases[] = {{"ko64.exe", &ko}, {"multi.exe", &multi}};
    for (const auto& [file, spec] : cases) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> fromWindres;
        CPeReader reader;
        ASSERT_TRUE(reader.ReadVersionResource(Fixture(file), fromWindres));
        EXPECT_EQ(CVersionResourceWriter::Build(*spec), fromWindres);
    }
}

TEST(PeWriter, WritesReadable32And64BitFilesWithOtherResources) {
    TempDir dir;
    for (const int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        CPeWriter writer;
        writer.SetBits(bits).SetVersion(SVersionSpec::Simple("Maker", "Product", "1.2.3", "p.exe"));
        writer.AddResource(3, 1, std::vector<uint8_t>(3000, 0xAB)).AddResource(24, 1, {'x', 'm', 'l'});
        const std::string path = WriteBytes(dir, "p" + std::to_string(bits) + ".exe", writer.Build());
        CVersionInfo info;
        ASSERT_TRUE(info.Load(path));
        EXPECT_EQ(info.GetCompanyName() + "|" + info.GetProductName() + "|" + info.GetProductVersion() + "|" +
                      info.GetOriginalFilename(),
                  "Maker|Product|1.2.3|p.exe");
        const std::vector<uint8_t> file = Bytes(path);
        EXPECT_EQ(CLittleEndian::Get16(file.data() + 0x40 + 24), bits == 64 ? 0x20B : 0x10B);
    }
}

// Only the headers, three directory levels and the resource are read, wherever the resource lies.
TEST(VersionInfo, ReadsFarLessThanALargeFile) {
    TempDir dir;
    const std::string path = WriteBytes(
        dir, "big.exe",
        CPeWriter().SetCodeSize(4 << 20).SetVersion(SVersionSpec::Simple("M", "P", "1", "big.exe")).Build());
    CVersionInfo info;
    ASSERT_TRUE(info.Load(path));
    EXPECT_EQ(info.GetOriginalFilename(), "big.exe");
    EXPECT_LT(info.BytesRead(), 8192u);
}

// Every prefix of a real file: no crash, and the version information appears exactly once the file holds
// the whole resource, never from a half-read one. (The copy is cut shorter step by step with truncate:
// rewriting a file thousands of times is slow on some file systems.)
TEST(VersionInfo, TruncatedCopiesHaveNoVersionInformation) {
    TempDir dir;
    for (const char* name : {"ko64.exe", "en32.exe"}) {
        SCOPED_TRACE(name);
        const std::string whole = ReadFileBytes(Fixture(name));
        CVersionInfo reference;
        ASSERT_TRUE(reference.Load(Fixture(name)));
        const std::string expected = reference.GetProductName();
        const std::string path = dir.Write(name, whole);
        size_t lastFailing = whole.size() + 1;
        for (size_t length = whole.size() + 1; length-- > 0;) {
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
            CVersionInfo info;
            if (info.Load(path)) {
                EXPECT_GT(lastFailing, whole.size()) << "fails at " << lastFailing << " but loads at " << length;
                EXPECT_EQ(info.GetProductName(), expected);
            } else {
                lastFailing = std::min(lastFailing, length);
                EXPECT_EQ(info.Query("ProductName"), "");
            }
        }
        EXPECT_LT(lastFailing, whole.size());
    }
}

namespace {

// Offsets inside a CPeWriter file with only a version resource (see CPeWriter::ResourceSection).
struct SLayout {
    size_t rsrc;       // file offset of the resource section
    size_t typeEntry;  // root entry for RT_VERSION
    size_t dataEntry;  // the data entry
    size_t data;       // the VS_VERSIONINFO block
};

SLayout LayoutOf(const std::vector<uint8_t>& file) {
    const size_t sections = 0x40 + 24 + 0xE0; // 32-bit
    SLayout l{};
    l.rsrc = CLittleEndian::Get32(file.data() + sections + 40 + 20);
    l.typeEntry = l.rsrc + 16;
    l.dataEntry = l.rsrc + 16 + 8 + 16 + 8 + 24;
    l.data = l.rsrc + ((16 + 8 + 16 + 8 + 24 + 16 + 7) & ~7u);
    return l;
}

} // namespace

TEST(VersionInfo, HostileFilesAreRefusedWithoutCrashOrLoop) {
    const std::vector<uint8_t> good =
        CPeWriter().SetBits(32).SetVersion(SVersionSpec::Simple("M", "P", "1.0", "h.exe")).Build();
    const SLayout l = LayoutOf(good);
    ASSERT_EQ(CLittleEndian::Get32(good.data() + l.typeEntry), 16u);

    using Mutation = std::function<void(std::vector<uint8_t>&)>;
    struct SCase {
        const char* what;
        Mutation mutate;
        bool loads = false;
    };
    const SCase cases[] = {
        {"PE offset past the end", [](auto& f) { CLittleEndian::Put32(f.data() + 0x3C, 0x7FFFFFF0); }},
        {"optional header of unknown kind", [](auto& f) { CLittleEndian::Put16(f.data() + 0x40 + 24, 0x107); }},
        {"huge section table", [](auto& f) { CLittleEndian::Put16(f.data() + 0x40 + 6, 0xFFFF); }},
        {"directory points back at the root",
         [&](auto& f) { CLittleEndian::Put32(f.data() + l.typeEntry + 4, 0x80000000u); }},
        {"type entry is a leaf", [&](auto& f) { CLittleEndian::Put32(f.data() + l.typeEntry + 4, 0x10); }},
        // Cut to the entries the section can hold, among which the version still is.
        {"entry count far beyond the section",
         [&](auto& f) { CLittleEndian::Put16(f.data() + l.rsrc + 14, 0xFFFF); }, true},
        {"data outside every section", [&](auto& f) { CLittleEndian::Put32(f.data() + l.dataEntry, 0x7FFF0000); }},
        {"data larger than the file", [&](auto& f) { CLittleEndian::Put32(f.data() + l.dataEntry + 4, 0xFFFFFFF0); }},
        {"zero-length root node", [&](auto& f) { CLittleEndian::Put16(f.data() + l.data, 0); }},
        {"key without its NUL", [&](auto& f) {
             for (size_t i = l.data + 6; i < f.size(); ++i) f[i] = 'A';
         }},
    };
    TempDir dir;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.mutate(bad);
        CVersionInfo info;
        EXPECT_EQ(info.Load(WriteBytes(dir, "bad.exe", bad)), c.loads);
        EXPECT_EQ(info.Query("CompanyName"), c.loads ? "M" : "");
    }
}

TEST(VersionInfo, NodesLongerThanTheirParentAreCut) {
    // A string node claiming 0xFFFF bytes: its text stops at its NUL, its siblings stay reachable only
    // inside the parent's length.
    SVersionSpec spec = SVersionSpec::Simple("Maker", "Product", "", "");
    std::vector<uint8_t> resource = CVersionResourceWriter::Build(spec);
    const std::vector<uint8_t> key = {'C', 0, 'o', 0, 'm', 0, 'p', 0, 'a', 0, 'n', 0, 'y', 0};
    const auto at = std::search(resource.begin(), resource.end(), key.begin(), key.end());
    ASSERT_NE(at, resource.end());
    CLittleEndian::Put16(&*(at - 6), 0xFFFF);
    TempDir dir;
    CVersionInfo info;
    ASSERT_TRUE(info.Load(WriteBytes(dir, "long.exe", CPeWriter().SetVersionResource(resource).Build())));
    EXPECT_EQ(info.GetCompanyName(), "Maker");
}

TEST(VersionInfo, RandomDamageNeverCrashes) {
    const std::vector<uint8_t> good = Bytes(Fixture("en32.exe"));
    std::mt19937 random(20240611);
    TempDir dir;
    const std::string path = dir / "fuzz.exe";
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bad = good;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            bad[random() % bad.size()] = static_cast<uint8_t>(random());
        }
        Overwrite(path, bad);
        CVersionInfo info;
        if (info.Load(path)) {
            ++loaded;
            for (const char* name : {"CompanyName", "ProductName", "ProductVersion", "OriginalFilename"}) {
                EXPECT_FALSE(info.Query(name).empty());
            }
        }
    }
    EXPECT_GT(loaded, 0); // most damage lands in bytes the reader never needs
}

TEST(VersionInfo, GarbageAndNonPeFiles) {
    TempDir dir;
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string cases[] = {"", "MZ", std::string("MZ") + noise, noise, "#!/bin/sh\necho hi\n"};
    for (const std::string& bytes : cases) {
        CVersionInfo info;
        EXPECT_FALSE(info.Load(dir.Write("g.bin", bytes)));
    }
}

TEST(VersionInfo, FoldersAndPipesNamedLikeProgramsAreNotRead) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe.exe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "folder.exe").c_str(), 0700), 0);
    CVersionInfo info;
    EXPECT_FALSE(info.Load(dir / "pipe.exe")); // returns at once instead of waiting for a writer
    EXPECT_FALSE(info.Load(dir / "folder.exe"));
    EXPECT_FALSE(info.Load(dir / "missing.exe"));
}
