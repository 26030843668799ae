// SPDX-License-Identifier: Apache-2.0
#include "platform/CImageTarget.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/CLogSink.h"
#include "platform/CHiveRegistry.h"
#include "platform/IRegistry.h"

namespace {

// Loads one hive from a copy in a folder of our own: hivex reads files of this host only. The copy is
// removed as soon as hivex holds it (it keeps what it read).
bool MountCopy(const CDiskImage& image, const std::string& hostPath, const std::string& rootName,
               CHiveRegistry& registry, std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/veskar-hive-XXXXXX";
    if (!mkdtemp(folder.data())) {
        error = "cannot make a temporary folder for the registry hives";
        return false;
    }
    const std::string copy = folder + "/" + (rootName.empty() ? "NTUSER.DAT" : rootName);
    const bool ok = image.CopyOut(hostPath, copy, error) && registry.Mount(rootName, copy, error);
    unlink(copy.c_str());
    rmdir(folder.c_str());
    return ok;
}

std::string PartitionList(const CDiskImage& image) {
    std::string list;
    for (const CDiskImage::SPartition& partition : image.Partitions()) {
        list += (list.empty() ? "" : ", ") + std::to_string(partition.number);
    }
    return list;
}

} // namespace

std::unique_ptr<CImageTarget> CImageTarget::Open(const std::string& imagePath, int partition, std::string& error) {
    std::unique_ptr<CDiskImage> image = CDiskImage::OpenImage(imagePath, error);
    return image ? FromImage(std::move(image), partition, error) : nullptr;
}

std::unique_ptr<CImageTarget> CImageTarget::FromImage(std::unique_ptr<CDiskImage> image, int partition,
                                                      std::string& error) {
    const std::string& path = image->Path();
    const std::vector<CDiskImage::SPartition>& partitions = image->Partitions();
    const CDiskImage::SPartition* system = nullptr;
    if (partition != 0) {
        if (partition < 1 || partition > static_cast<int>(partitions.size())) {
            error = path + ": no partition " + std::to_string(partition) + " (the image has " +
                    PartitionList(*image) + ")";
            return nullptr;
        }
        system = &partitions[partition - 1];
        if (system->encrypted) {
            error = path + ": partition " + std::to_string(partition) +
                    " is encrypted with BitLocker; decrypt it first";
            return nullptr;
        }
        if (system->fileSystem.empty()) {
            error = path + ": partition " + std::to_string(partition) + " holds no file system that can be read";
            return nullptr;
        }
        if (system->windowsFolder.empty()) {
            error = path + ": partition " + std::to_string(partition) +
                    " holds no Windows registry (Windows\\System32\\config\\SOFTWARE)";
            return nullptr;
        }
    } else {
        bool encrypted = false;
        for (const CDiskImage::SPartition& candidate : partitions) {
            encrypted = encrypted || candidate.encrypted;
            if (!system && !candidate.windowsFolder.empty()) system = &candidate;
        }
        if (!system) {
            error = path + (encrypted ? ": no Windows partition can be read; a partition is encrypted with "
                                        "BitLocker, decrypt it first"
                                      : ": no partition holds Windows (Windows\\System32\\config\\SOFTWARE)");
            return nullptr;
        }
    }

    auto registry = std::make_unique<CHiveRegistry>();
    std::string software, systemHive;
    if (!image->ResolveIgnoringCase(system->windowsFolder, {"System32", "config", "SOFTWARE"}, software) ||
        !MountCopy(*image, software, "SOFTWARE", *registry, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    std::string source = "hive files: " + software;
    if (image->ResolveIgnoringCase(system->windowsFolder, {"System32", "config", "SYSTEM"}, systemHive)) {
        std::string systemError;
        if (MountCopy(*image, systemHive, "SYSTEM", *registry, systemError)) {
            source += ", " + systemHive;
        } else {
            source += " (" + systemError + ")";
        }
    }
    const int number = system->number;
    return std::unique_ptr<CImageTarget>(new CImageTarget(std::move(image), number, std::move(registry), source));
}

CImageTarget::CImageTarget(std::unique_ptr<CDiskImage> image, int systemPartition,
                           std::unique_ptr<IRegistry> registry, const std::string& source)
    : COfflineTarget(image->Partitions()[systemPartition - 1].hostRoot, std::move(registry), source),
      m_image(std::move(image)), m_systemPartition(systemPartition) {
    const char systemLetter = Drive()[0];
    char next = 'C';
    for (const CDiskImage::SPartition& partition : m_image->Partitions()) {
        if (partition.number == systemPartition) {
            m_drives.push_back({partition.hostRoot, Drive() + "\\"});
            continue;
        }
        if (partition.fileSystem.empty()) {
            if (partition.encrypted) {
                LogWrite("image: partition " + std::to_string(partition.number) +
                         " left out, it is encrypted with BitLocker");
            }
            continue;
        }
        if (next == systemLetter) ++next;
        if (next > 'Z') break;
        m_drives.push_back({partition.hostRoot, std::string(1, next) + ":\\"});
        ++next;
    }
    std::sort(m_drives.begin(), m_drives.end(),
              [](const SDrive& a, const SDrive& b) { return a.storedRoot < b.storedRoot; });
}

std::string CImageTarget::StoredPath(const std::string& hostPath) const {
    for (const SDrive& drive : m_drives) {
        const std::string letter = drive.storedRoot.substr(0, 2);
        if (hostPath == drive.hostRoot) return letter;
        if (hostPath.size() <= drive.hostRoot.size() || hostPath.compare(0, drive.hostRoot.size(), drive.hostRoot) != 0 ||
            hostPath[drive.hostRoot.size()] != '/') {
            continue;
        }
        std::string stored = letter + "\\" + hostPath.substr(drive.hostRoot.size() + 1);
        std::replace(stored.begin(), stored.end(), '/', '\\');
        return stored;
    }
    return hostPath;
}

bool CImageTarget::HostPath(const std::string& storedPath, std::string& hostPath) const {
    if (storedPath.size() < 2 || storedPath[1] != ':') return false;
    if (storedPath.size() > 2 && storedPath[2] != '\\' && storedPath[2] != '/') return false; // "C:x"
    const SDrive* drive = nullptr;
    for (const SDrive& candidate : m_drives) {
        if (IRegistry::SameName(candidate.storedRoot.substr(0, 2), storedPath.substr(0, 2))) drive = &candidate;
    }
    if (!drive) return false;
    return m_image->ResolveIgnoringCase(drive->hostRoot, PathComponents(storedPath), hostPath);
}

std::unique_ptr<IRegistry> CImageTarget::MountUserHive(const std::string& hostPath, std::string& error) const {
    auto registry = std::make_unique<CHiveRegistry>();
    if (!MountCopy(*m_image, hostPath, "", *registry, error)) return nullptr;
    return registry;
}
