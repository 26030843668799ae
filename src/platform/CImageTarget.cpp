// SPDX-License-Identifier: Apache-2.0
#include "platform/CImageTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/CLogSink.h"
#include "platform/CHiveRegistry.h"
#include "platform/IRegistry.h"

namespace {

// Loads one hive from a copy: hivex reads files of this host only. The copy is a memory file with no
// name in any folder (memfd), reached through /proc/self/fd: nothing is left behind however the process
// ends, Ctrl-C or kill -9 in the middle of the copy included. hivex keeps what it read.
bool MountCopy(const CDiskImage& image, const std::string& hostPath, const std::string& rootName,
               CHiveRegistry& registry, std::string& error) {
    // The memory file is named "veskar-" plus the root name, so a user hive, mounted with an empty
    // root name, is named just "veskar-". MFD_CLOEXEC keeps the descriptor out of any child
    // process.
    const int fd = memfd_create(("veskar-" + rootName).c_str(), MFD_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot make a memory file for the registry hive (") + std::strerror(errno) + ")";
        return false;
    }
    // hivex is given this path rather than the descriptor. The path names the memory file only
    // while fd stays open, so fd is closed only after Mount has returned.
    const std::string copy = "/proc/self/fd/" + std::to_string(fd);
    bool ok = image.CopyOut(hostPath, fd, error);
    if (ok && !registry.Mount(rootName, copy, error)) {
        // Mount's message is taken to begin with the copy's path. Its first copy.size() characters
        // are dropped and the hive's path inside the image is put in their place.
        error = hostPath + error.substr(copy.size()); // the reason, under the hive's own name
        ok = false;
    }
    // Closing the descriptor is the last step on every path, success or failure. The copy then
    // lasts no longer than this call.
    close(fd);
    return ok;
}

// Earlier versions copied the hives into $TMPDIR/veskar-hive-XXXXXX, which a stop or a kill during the
// copy left there with a PC's SOFTWARE hive in it. Such folders of this user, untouched for a while (a
// running copy lasts seconds), are removed.
void RemoveOldHiveCopies() {
    // Ten minutes, 600 seconds, is far longer than a copy runs. A folder whose copy is still being
    // written by another process is therefore left alone.
    constexpr time_t kStale = 10 * 60;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        // "veskar-hive-" has 12 characters and the template's six X add 6, hence the length of 18.
        // The entry must also be a real folder (links are not followed), owned by this user and
        // unmodified for at least kStale seconds.
        if (name.rfind("veskar-hive-", 0) != 0 || name.size() != 18 ||
            fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != getuid() || now - st.st_mtime < kStale) {
            continue;
        }
        // The folder is opened relative to the listing with O_NOFOLLOW and O_DIRECTORY. A folder
        // replaced by a link after the check above is refused rather than followed.
        const int copy = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (copy < 0) continue;
        // Only the two hive names are unlinked. Any other file keeps the folder non-empty, so the
        // AT_REMOVEDIR below fails and nothing is logged.
        for (const char* hive : {"SOFTWARE", "SYSTEM"}) unlinkat(copy, hive, 0);
        close(copy);
        if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) == 0) {
            LogWrite("image: removed a registry hive copy left by an earlier run: " + folder + "/" + name);
        }
    }
    closedir(dir);
}

// Partition numbers are joined with ", ", e.g. "1, 2, 3". The list goes into the error about a
// partition that does not exist.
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
    // When the image cannot be opened, nullptr is returned with error as OpenImage left it.
    return image ? FromImage(std::move(image), partition, error) : nullptr;
}

std::unique_ptr<CImageTarget> CImageTarget::FromImage(std::unique_ptr<CDiskImage> image, int partition,
                                                      std::string& error) {
    const std::string& path = image->Path();
    const std::vector<CDiskImage::SPartition>& partitions = image->Partitions();
    const CDiskImage::SPartition* system = nullptr;
    // An explicit partition is picked by its position in Partitions(), 1 for the first. It is
    // refused for encryption, then for an unreadable file system, then for a missing Windows
    // folder, in that order.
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
        // Without a number, the first partition with a Windows folder is chosen. The loop still
        // visits every partition so that encrypted reflects all of them, which changes the message
        // when none qualifies.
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

    // Stale copies are swept at each open of an image, before the hives of this run are copied.
    RemoveOldHiveCopies();
    auto registry = std::make_unique<CHiveRegistry>();
    std::string software, systemHive;
    // SOFTWARE is required. Failing to resolve it (ignoring case), copy it or mount it ends the
    // open, with the image path put before the reason.
    if (!image->ResolveIgnoringCase(system->windowsFolder, {"System32", "config", "SOFTWARE"}, software) ||
        !MountCopy(*image, software, "SOFTWARE", *registry, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    std::string source = "hive files: " + software;
    // SYSTEM is optional. If it is found but cannot be mounted, its reason is appended to source,
    // as in "hive files: <path> (<reason>)". If it is not found, source lists SOFTWARE alone.
    if (image->ResolveIgnoringCase(system->windowsFolder, {"System32", "config", "SYSTEM"}, systemHive)) {
        std::string systemError;
        if (MountCopy(*image, systemHive, "SYSTEM", *registry, systemError)) {
            source += ", " + systemHive;
        } else {
            source += " (" + systemError + ")";
        }
    }
    // The number is read before image is moved, since system points into that image's partition
    // list.
    const int number = system->number;
    return std::unique_ptr<CImageTarget>(new CImageTarget(std::move(image), number, std::move(registry), source));
}

CImageTarget::CImageTarget(std::unique_ptr<CDiskImage> image, int systemPartition,
                           std::unique_ptr<IRegistry> registry, const std::string& source)
    : COfflineTarget(image->Partitions()[systemPartition - 1].hostRoot, std::move(registry), source),
      m_image(std::move(image)), m_systemPartition(systemPartition) {
    // Letters are handed out from C in partition order, skipping the system's letter. E.g. with
    // the system on C: and readable partitions 1 (the system), 2 and 3, partition 2 gets D: and
    // partition 3 gets E:. Partitions past Z: get no drive.
    const char systemLetter = Drive()[0];
    char next = 'C';
    for (const CDiskImage::SPartition& partition : m_image->Partitions()) {
        if (partition.number == systemPartition) {
            m_drives.push_back({partition.hostRoot, Drive() + "\\"});
            continue;
        }
        if (partition.fileSystem.empty()) continue; // the image reported it when it was opened
        if (next == systemLetter) ++next;
        if (next > 'Z') break;
        m_drives.push_back({partition.hostRoot, std::string(1, next) + ":\\"});
        ++next;
    }
    // Sorting by stored root puts the drives in letter order. That is the order FixedDrives
    // returns and the order StoredPath tries them.
    std::sort(m_drives.begin(), m_drives.end(),
              [](const SDrive& a, const SDrive& b) { return a.storedRoot < b.storedRoot; });
}

// A host path under a drive root becomes a Windows-style path. With hostRoot "/img/p2" stored as
// "D:\", "/img/p2/Users/a" gives "D:\Users\a" and "/img/p2" itself gives "D:". A path under no
// root comes back unchanged.
std::string CImageTarget::StoredPath(const std::string& hostPath) const {
    for (const SDrive& drive : m_drives) {
        const std::string letter = drive.storedRoot.substr(0, 2);
        if (hostPath == drive.hostRoot) return letter;
        // The character after the root must be '/', so "/img/p2x/f" is not taken for a file under
        // "/img/p2".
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
    // Only "X:", "X:\..." or "X:/..." are accepted. The letter is matched against each drive with
    // IRegistry::SameName, and the rest is resolved under that drive's host root, ignoring case.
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
    // A user hive goes through the same memory copy with an empty root name. On failure, nullptr
    // is returned with the reason in error.
    if (!MountCopy(*m_image, hostPath, "", *registry, error)) return nullptr;
    return registry;
}
