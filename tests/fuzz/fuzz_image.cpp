// SPDX-License-Identifier: Apache-2.0
// The disk-image reader: an image of any format the library takes, its partitions and file systems, a walk
// of every volume's folders (bounded), and the first bytes of every file met.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/CDiskImage.h"

namespace {

// Enough to reach every folder of the seed images, few enough that one input stays fast.
constexpr size_t kMaxEntries = 256;

void Walk(const CDiskImage& image, const std::string& folder, int depth, size_t& seen) {
    if (depth > 16) return;
    std::vector<STargetEntry> entries;
    if (!image.List(folder, true, entries)) return;
    for (const STargetEntry& entry : entries) {
        if (++seen > kMaxEntries) return;
        const std::string path = folder + "/" + entry.name;
        STargetEntry stat;
        image.Stat(path, stat);
        if (entry.isFolder) {
            Walk(image, path, depth + 1, seen);
        } else if (auto file = image.Open(path)) {
            char buffer[512];
            file->ReadAt(0, buffer, file->Size() < sizeof buffer ? file->Size() : sizeof buffer);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto image = CDiskImage::OpenImage(fuzz::WriteInput("in.img", data, size), error);
    if (!image) {
        fuzz::Check(!error.empty(), "an image that does not open says why");
        return 0;
    }
    size_t seen = 0;
    for (const CDiskImage::SPartition& partition : image->Partitions()) {
        if (!partition.fileSystem.empty()) Walk(*image, partition.hostRoot, 0, seen);
    }
    return 0;
}
