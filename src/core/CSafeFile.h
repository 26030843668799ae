// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/CFileBuffer.h"

// Writes a file so that a crash, a full disk or an error half-way never destroys the previous file:
// the bytes go to a temporary file beside the target, which Commit flushes to the disk and renames
// over the target. Without Commit (or after any error) the temporary file is removed and the target
// is untouched. The temporary file (".NAME.tmpXXXXXX") is locked while it is written; one that nobody
// holds locked was left by a save that was killed, and the next save of the same target removes it.
// Saving over a symbolic link writes the file it points to and keeps the link (not another user's link in
// a sticky world-writable folder such as /tmp, as the system itself refuses); the saved file keeps the
// permission bits (and, where the system allows, the owner and group) of the file it replaces; a new
// file gets the usual permissions less the umask.
class CSafeFile {
public:
    CSafeFile() = default;
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;
    ~CSafeFile();

    // Creates the temporary file in the target's folder (the folder of the file a link points to). FALSE
    // (see Error) when it cannot be made.
    bool Open(const std::string& path);
    // Buffered; FALSE once any write has failed (later writes are ignored).
    bool Write(std::string_view bytes) {
        // Bytes that fit the buffer with room to spare, as nearly all do (a history row is written as two
        // pieces, a million of them in a large result), without a call.
        if (bytes.size() < kBufferSize - m_buffered && bytes.size() < kDirectWrite && m_fd >= 0 && !m_bFailed) {
            std::memcpy(m_buffer.get() + m_buffered, bytes.data(), bytes.size());
            m_buffered += bytes.size();
            m_offset += bytes.size();
            return true;
        }
        return WriteMore(bytes);
    }
    // Has what follows go past the system's file cache, straight to the disk: for a large file that is
    // read, if at all, long after it is written (a report page), whose copy in the cache costs the copying,
    // the sync's writing it out and, when it is replaced, freeing it again. Only before the first write;
    // where the file system does not take such writes, the file is written as any other.
    void BypassCache();
    // Appends length bytes of another open file, read from offset (its own file position is not used), as
    // if they were given to Write: the kernel copies them without bringing them into this program. FALSE,
    // like Write, on any failure, including a file shorter than offset + length.
    bool CopyFrom(int fd, uint64_t offset, uint64_t length);
    // Marks the save failed, with the system's description of error, for a writer whose bytes come from
    // elsewhere and could not be had: the temporary file is dropped and Commit fails. Answers FALSE.
    bool Fail(int error);
    // Bytes written so far, which is the offset in the finished file.
    uint64_t Offset() const { return m_offset; }
    // Flushes and syncs the temporary file, which stays open and is not yet given the target's name: for a
    // set of files that are all written before any replaces its target. Commit still does that.
    bool Sync();
    // Flushes, syncs and renames the temporary file over the target.
    bool Commit();
    // Commit then creates the target and never replaces a file of that name, even one made meanwhile by
    // another program: it fails instead, and TargetExists says so; a symbolic link of that name counts as
    // a file there, wherever it points. Before Commit.
    void SetNoReplace(bool on) { m_bNoReplace = on; }
    // The save failed because the target exists (with SetNoReplace).
    bool TargetExists() const { return m_errorCode == EEXIST; }
    // Drops the temporary file; the target stays as it was.
    void Abort();

    bool IsOpen() const { return m_fd >= 0; }
    // Removes the temporary files of interrupted saves in folder: of the target name given, or of any
    // target when name is empty. A save in progress holds its lock and keeps its file. Answers how many
    // were removed.
    static int RemoveStale(const std::string& folder, const std::string& name = "");
    // The temporary file while open, for a writer that must name a file rather than take bytes (it then
    // writes the whole file there itself before Commit).
    const std::string& TempPath() const { return m_tempPath; }
    // The system's description of the first failure.
    const std::string& Error() const { return m_error; }

private:
    static constexpr size_t kBufferSize = size_t{1} << 20;
    // Blocks from this size on are written as they are: copying them into the buffer costs more than the
    // extra write.
    static constexpr size_t kDirectWrite = size_t{1} << 16;

    bool WriteMore(std::string_view bytes);
    bool Flush();
    bool WriteDirect(std::string_view bytes);
    // Back to writes through the cache, the buffer's whole disk blocks written past it first.
    bool EndBypass();
    bool SetBypass(bool on);
    // mkostemp and the lock, retried when a concurrent RemoveStale took the new file for a stale one.
    int CreateLocked(std::string& pattern);
    // The file the links starting at path lead to (path when it is no link); FALSE for a loop, or for a
    // link of another user in a sticky world-writable folder.
    static bool FollowLinks(const std::string& path, std::string& target);
    // Gives the new file the mode and owner of the file it replaces, or the umask's for a new one.
    void TakeOverMode(int fd) const;
    // Gives the synced temporary file the target's name, replacing or not.
    bool Place();

    std::string m_path;
    // The file that m_path names once symbolic links are followed (m_path itself when it is none).
    std::string m_target;
    std::string m_tempPath;
    TFileBuffer m_buffer;
    size_t m_buffered = 0;
    std::string m_error;
    int m_errorCode = 0;
    uint64_t m_offset = 0;
    int m_fd = -1;
    bool m_bFailed = false;
    // Writes go past the cache: then only whole disk blocks, from the buffer, at block offsets.
    bool m_bBypass = false;
    bool m_bNoReplace = false;
};
