// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/CDiskImage.h"
#include "platform/COfflineTarget.h"

// A Windows system in a disk image, read as it is (no mounting, nothing written). The partition that
// holds the registry hives is the system drive; every other partition with a file system that can be
// read is a further fixed drive (D:, E:, ... in partition order, the system's own letter left out), as
// on the real machine. The hives are read from a private temporary copy, removed once they are loaded.
class CImageTarget : public COfflineTarget {
public:
    // partition 0: the one that holds Windows. nullptr with the reason in error.
    static std::unique_ptr<CImageTarget> Open(const std::string& imagePath, int partition, std::string& error);
    // The same over an image already opened (sysinfo lists its partitions first).
    static std::unique_ptr<CImageTarget> FromImage(std::unique_ptr<CDiskImage> image, int partition,
                                                   std::string& error);

    std::string Describe() const override { return m_image->Path(); }
    std::vector<SDrive> FixedDrives() const override { return m_drives; }
    std::string StoredPath(const std::string& hostPath) const override;
    bool HostPath(const std::string& storedPath, std::string& hostPath) const override;
    const ITargetFiles* Files() const override { return m_image.get(); }

    const CDiskImage& Image() const { return *m_image; }
    // The number of the system's partition.
    int SystemPartition() const { return m_systemPartition; }

protected:
    std::unique_ptr<IRegistry> MountUserHive(const std::string& hostPath, std::string& error) const override;

private:
    CImageTarget(std::unique_ptr<CDiskImage> image, int systemPartition, std::unique_ptr<IRegistry> registry,
                 const std::string& source);

    std::unique_ptr<CDiskImage> m_image;
    int m_systemPartition;
    std::vector<SDrive> m_drives;
};
