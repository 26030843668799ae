// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// A read-only view of a stretch of an open file through a mapping: its pages are the system's own cached
// copy of the file, so looking through a large file costs neither a copy nor new memory (which the
// system must clear before it hands it out).
//
// Another program may cut the file short while it is mapped. The pages it lost then read as zeros, where
// they would otherwise stop the program (SIGBUS), and Damaged() tells that this happened: whoever reads
// through the view checks it after reading, before trusting or keeping what it read.
class CFileMap {
public:
    // Below this a file is read: a mapping costs more to set up and take down than the copy saves.
    static constexpr size_t kWorthMapping = size_t{1} << 20;

    CFileMap() = default;
    CFileMap(const CFileMap&) = delete;
    CFileMap& operator=(const CFileMap&) = delete;
    ~CFileMap() { Unmap(); }

    // Maps length bytes of fd from offset (length > 0). FALSE, with nothing mapped, when the file does not
    // hold them all or the system cannot map it (some file systems cannot, and too many mappings are
    // open at once): the caller then reads the bytes instead.
    bool Map(int fd, uint64_t offset, size_t length);
    void Unmap();
    bool IsMapped() const { return m_base != nullptr; }
    std::string_view Bytes() const { return {m_data, m_length}; }
    // Lets the system take back the pages that lie wholly within length bytes of the view from offset,
    // which the caller has passed: they still read as the file, from its cache, if looked at again.
    void Release(size_t offset, size_t length);
    // TRUE once a page of the view read as zeros because the file no longer had it (until Unmap).
    bool Damaged() const;

private:
    void* m_base = nullptr;
    size_t m_mappedLength = 0;
    const char* m_data = nullptr;
    size_t m_length = 0;
    int m_slot = -1;
};
