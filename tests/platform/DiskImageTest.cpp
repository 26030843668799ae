// SPDX-License-Identifier: Apache-2.0
// The image reader on small volumes without a partition table: what a folder listing holds (the
// library's own records of a FAT or exFAT volume are no files), names matched ignoring case, and files
// read in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/CDiskImage.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::vector<std::string> Names(const CDiskImage& image, const std::string& folder) {
    std::vector<STargetEntry> entries;
    EXPECT_TRUE(image.List(folder, true, entries)) << folder;
    std::vector<std::string> names;
    for (const STargetEntry& entry : entries) names.push_back(entry.name + (entry.isFolder ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DiskImage, FatVolumeListsItsFilesOnlyAndReadsThemIgnoringCase) {
    TempDir dir;
    const std::string text(70000, 'v'); // more than one cluster, read across them
    dir.Write("files/Apps/Wide/Read Me.txt", text);
    const std::string image = dir / "fat.img";
    ASSERT_EQ(Shell("truncate -s 40M '" + image + "' && mformat -i '" + image + "' -F -c 1 -v LABEL :: && mcopy -s -i '" +
                    image + "' '" + (dir / "files/Apps") + "' ::/"),
              0)
        << "mtools is needed";
    std::string error;
    std::unique_ptr<CDiskImage> disk = CDiskImage::OpenImage(image, error);
    ASSERT_TRUE(disk) << error;
    ASSERT_EQ(disk->Partitions().size(), 1u);
    const CDiskImage::SPartition& volume = disk->Partitions()[0];
    EXPECT_EQ(volume.start, 0u); // mformat also writes a table entry that covers the volume itself
    EXPECT_EQ(volume.fileSystem, "fat32");
    EXPECT_EQ(volume.windowsFolder, "");
    const std::string root = fs::canonical(image).string() + "/p1";
    EXPECT_EQ(volume.hostRoot, root);

    // No volume label, $MBR, $FAT1 or $OrphanFiles.
    EXPECT_EQ(Names(*disk, root), std::vector<std::string>({"Apps/"}));
    std::string path;
    ASSERT_TRUE(disk->ResolveIgnoringCase(root, {"APPS", "wide", "read me.TXT"}, path));
    EXPECT_EQ(path, root + "/Apps/Wide/Read Me.txt");
    EXPECT_FALSE(disk->ResolveIgnoringCase(root, {"Apps", "Narrow"}, path));

    STargetEntry entry;
    ASSERT_TRUE(disk->Stat(root + "/Apps/Wide", entry));
    EXPECT_TRUE(entry.isFolder);
    EXPECT_FALSE(disk->Stat(root + "/Apps/wide", entry)); // host paths are exact
    std::unique_ptr<ITargetFile> file = disk->Open(root + "/Apps/Wide/Read Me.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), text.size());
    std::string piece(1000, '\0');
    EXPECT_TRUE(file->ReadAt(69000, piece.data(), piece.size()));
    EXPECT_EQ(piece, text.substr(69000));
    EXPECT_FALSE(file->ReadAt(69500, piece.data(), piece.size())); // past the end
    EXPECT_FALSE(disk->Open(root + "/Apps/Wide"));                  // a folder is no file
}

TEST(DiskImage, ExfatVolumeHidesItsBitmapUpcaseTableAndLabel) {
    TempDir dir;
    const std::string image = dir / "exfat.img";
    if (Shell("truncate -s 16M '" + image + "' && mkfs.exfat -L LABEL '" + image + "'") != 0) {
        GTEST_SKIP() << "mkfs.exfat (exfatprogs) is not installed";
    }
    std::string error;
    std::unique_ptr<CDiskImage> disk = CDiskImage::OpenImage(image, error);
    ASSERT_TRUE(disk) << error;
    EXPECT_EQ(disk->Table(), ""); // no partition table
    EXPECT_EQ(disk->Partitions()[0].fileSystem, "exfat");
    EXPECT_EQ(Names(*disk, disk->Partitions()[0].hostRoot), std::vector<std::string>());
}

// A VMDK is read from the file given and nothing else: the layouts whose disk lies partly in other files
// are refused with the reason, never read through the names their descriptors give.
TEST(DiskImage, VmdkWhoseDiskLiesInOtherFilesIsRefused) {
    TempDir dir;
    const std::string volume = dir / "fat.img";
    ASSERT_EQ(Shell("truncate -s 40M '" + volume + "' && mformat -i '" + volume + "' -F -c 1 ::"), 0) << "mtools is needed";
    const std::string base = dir / "base.vmdk", split = dir / "split.vmdk";
    if (Shell("qemu-img convert -O vmdk '" + volume + "' '" + base + "' && qemu-img create -q -f vmdk -b '" + base +
              "' -F vmdk '" + (dir / "snapshot.vmdk") + "' && qemu-img convert -O vmdk -o subformat=twoGbMaxExtentSparse '" +
              volume + "' '" + split + "'") != 0) {
        GTEST_SKIP() << "qemu-img is needed";
    }
    std::string error;
    ASSERT_TRUE(CDiskImage::OpenImage(base, error)) << error;
    const struct {
        std::string file, reason;
    } cases[] = {
        {dir / "snapshot.vmdk", "a VMDK snapshot, whose disk lies partly in its parent"},
        {split, "a VMDK descriptor whose disk lies in another file (\"split-s001.vmdk\")"},
        {dir / "split-s001.vmdk", "a piece of a VMDK disk split over several files"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(fs::exists(c.file)) << c.file;
        std::unique_ptr<CDiskImage> image = CDiskImage::OpenImage(c.file, error);
        EXPECT_FALSE(image) << c.file;
        EXPECT_NE(error.find(c.file + ": " + c.reason), std::string::npos) << error;
    }
}
