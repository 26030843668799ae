// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

// One table cell: a byte string in 16 bytes, for the millions of short texts a loaded file holds.
//
// Up to 15 bytes live inside the object. The last of the 16 bytes then holds 15 minus the length, so a
// value of exactly 15 bytes is followed by the zero byte that c_str() answers with. A longer value lives
// on the heap with a zero byte after it; the object keeps the pointer, the length and a marker (the high
// bit of the last byte). Any bytes are kept exactly, zero bytes and invalid UTF-8 included.
//
// A cell converts to std::string_view and to std::string, so it passes wherever a text is read. Changing
// a cell means assigning a whole new value; there is no spare capacity to grow into.
//
// While a CCellBulkScope is alive on a thread, the long texts that thread makes are cut from shared
// blocks instead of one allocation each (see CCellBulkScope). Such a cell is marked as well; it behaves
// exactly like any other.
class CCell {
public:
    static constexpr size_t npos = std::string::npos;
    static constexpr size_t kInlineMax = 15;

    CCell() noexcept { SetEmpty(); }
    CCell(const char* text) : CCell(std::string_view(text)) {}
    CCell(const char* text, size_t size) : CCell(std::string_view(text, size)) {}
    CCell(const std::string& text) : CCell(std::string_view(text)) {}
    CCell(std::string_view text) { Init(text.data(), text.size()); }
    CCell(const CCell& other) { Init(other.data(), other.size()); }
    CCell(CCell&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof(m_bytes));
        other.SetEmpty();
    }
    ~CCell() { Release(); }

    CCell& operator=(const CCell& other) {
        if (this != &other) Assign(other.data(), other.size());
        return *this;
    }
    CCell& operator=(CCell&& other) noexcept {
        if (this != &other) {
            Release();
            std::memcpy(m_bytes, other.m_bytes, sizeof(m_bytes));
            other.SetEmpty();
        }
        return *this;
    }
    CCell& operator=(std::string_view text) { return Assign(text.data(), text.size()); }
    CCell& operator=(const std::string& text) { return Assign(text.data(), text.size()); }
    CCell& operator=(const char* text) { return *this = std::string_view(text); }
    // The source may lie inside this cell.
    CCell& assign(std::string_view text) { return Assign(text.data(), text.size()); }
    CCell& operator+=(std::string_view text) {
        std::string joined;
        joined.reserve(size() + text.size());
        joined.append(view()).append(text);
        return Assign(joined.data(), joined.size());
    }
    CCell& operator+=(char c) { return *this += std::string_view(&c, 1); }
    void clear() noexcept {
        Release();
        SetEmpty();
    }
    void swap(CCell& other) noexcept {
        char bytes[sizeof(m_bytes)];
        std::memcpy(bytes, m_bytes, sizeof(m_bytes));
        std::memcpy(m_bytes, other.m_bytes, sizeof(m_bytes));
        std::memcpy(other.m_bytes, bytes, sizeof(m_bytes));
    }

    bool IsOnHeap() const noexcept { return (static_cast<unsigned char>(m_bytes[15]) & kHeapMark) != 0; }
    size_t size() const noexcept {
        return IsOnHeap() ? HeapSize() : kInlineMax - static_cast<unsigned char>(m_bytes[15]);
    }
    size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept { return IsOnHeap() ? HeapPointer() : m_bytes; }
    // Bytes may be changed in place; the length may not.
    char* data() noexcept { return IsOnHeap() ? HeapPointer() : m_bytes; }
    const char* c_str() const noexcept { return data(); }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char* begin() noexcept { return data(); }
    char* end() noexcept { return data() + size(); }
    char operator[](size_t i) const noexcept { return data()[i]; }
    char& operator[](size_t i) noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }

    std::string_view view() const noexcept { return {data(), size()}; }
    std::string str() const { return std::string(data(), size()); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }

    size_t find(std::string_view s, size_t pos = 0) const noexcept { return view().find(s, pos); }
    size_t find(char c, size_t pos = 0) const noexcept { return view().find(c, pos); }
    size_t rfind(std::string_view s, size_t pos = npos) const noexcept { return view().rfind(s, pos); }
    size_t rfind(char c, size_t pos = npos) const noexcept { return view().rfind(c, pos); }
    size_t find_first_of(std::string_view s, size_t pos = 0) const noexcept {
        return view().find_first_of(s, pos);
    }
    size_t find_last_of(std::string_view s, size_t pos = npos) const noexcept {
        return view().find_last_of(s, pos);
    }
    size_t find_first_not_of(std::string_view s, size_t pos = 0) const noexcept {
        return view().find_first_not_of(s, pos);
    }
    size_t find_last_not_of(std::string_view s, size_t pos = npos) const noexcept {
        return view().find_last_not_of(s, pos);
    }
    std::string substr(size_t pos = 0, size_t count = npos) const {
        return std::string(view().substr(pos, count));
    }
    int compare(std::string_view s) const noexcept { return view().compare(s); }
    bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
    bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }

    friend bool operator==(const CCell& a, const CCell& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const CCell& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const CCell& a, const std::string& b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const CCell& a, const char* b) noexcept { return a.view() == std::string_view(b); }
    friend std::strong_ordering operator<=>(const CCell& a, const CCell& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const CCell& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }
    friend std::strong_ordering operator<=>(const CCell& a, const std::string& b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const CCell& a, const char* b) noexcept {
        return a.view() <=> std::string_view(b);
    }

    friend std::string operator+(const CCell& a, const CCell& b) { return Join(a.view(), b.view()); }
    friend std::string operator+(const CCell& a, std::string_view b) { return Join(a.view(), b); }
    friend std::string operator+(std::string_view a, const CCell& b) { return Join(a, b.view()); }
    friend std::string operator+(const CCell& a, const std::string& b) { return Join(a.view(), b); }
    friend std::string operator+(const std::string& a, const CCell& b) { return Join(a, b.view()); }
    friend std::string operator+(std::string&& a, const CCell& b) { return std::move(a.append(b.view())); }
    friend std::string operator+(const CCell& a, const char* b) { return Join(a.view(), b); }
    friend std::string operator+(const char* a, const CCell& b) { return Join(a, b.view()); }
    friend std::string operator+(const CCell& a, char b) { return Join(a.view(), std::string_view(&b, 1)); }
    friend std::string operator+(char a, const CCell& b) { return Join(std::string_view(&a, 1), b.view()); }

    friend std::ostream& operator<<(std::ostream& out, const CCell& cell) { return out << cell.view(); }

private:
    static constexpr unsigned char kHeapMark = 0x80;
    // Set besides kHeapMark when the text lies in a shared block (CCellBulkScope), not in its own array.
    static constexpr unsigned char kSharedMark = 0x40;
    static_assert(std::endian::native == std::endian::little,
                  "the length and marker layout assumes little-endian");

    static std::string Join(std::string_view a, std::string_view b) {
        std::string out;
        out.reserve(a.size() + b.size());
        out.append(a).append(b);
        return out;
    }

    void SetEmpty() noexcept {
        m_bytes[0] = '\0';
        m_bytes[15] = static_cast<char>(kInlineMax);
    }
    char* HeapPointer() const noexcept {
        char* p;
        std::memcpy(&p, m_bytes, sizeof(p));
        return p;
    }
    size_t HeapSize() const noexcept {
        uint64_t word;
        std::memcpy(&word, m_bytes + 8, sizeof(word));
        return static_cast<size_t>(word & 0x00FFFFFFFFFFFFFFull);
    }
    void Release() noexcept {
        if (!IsOnHeap()) return;
        if (static_cast<unsigned char>(m_bytes[15]) & kSharedMark) {
            ReleaseShared(HeapPointer());
        } else {
            delete[] HeapPointer();
        }
    }
    static char* TakeShared(size_t bytes) noexcept;
    static void ReleaseShared(char* text) noexcept;
    // Fills an object that holds nothing yet.
    void Init(const char* text, size_t size) {
        if (size <= kInlineMax) {
            if (size > 0) std::memcpy(m_bytes, text, size);
            m_bytes[size] = '\0';  // for size 15 this is the last byte, set again just below
            m_bytes[15] = static_cast<char>(kInlineMax - size);
            return;
        }
        if (size > 0x00FFFFFFFFFFFFFFull) throw std::length_error("CCell: value too long");
        unsigned char mark = kHeapMark;
        char* p = TakeShared(size + 1);
        if (p != nullptr) {
            mark |= kSharedMark;
        } else {
            p = new char[size + 1];
        }
        std::memcpy(p, text, size);
        p[size] = '\0';
        std::memcpy(m_bytes, &p, sizeof(p));
        const uint64_t word = static_cast<uint64_t>(size) | (uint64_t{mark} << 56);
        std::memcpy(m_bytes + 8, &word, sizeof(word));
    }
    // Replaces the value; the text may point into this cell's own bytes.
    CCell& Assign(const char* text, size_t size) {
        CCell fresh(std::string_view(text, size));
        Release();
        std::memcpy(m_bytes, fresh.m_bytes, sizeof(m_bytes));
        fresh.SetEmpty();
        return *this;
    }

    alignas(8) char m_bytes[16];
};

static_assert(sizeof(CCell) == 16);

// For loading a large file: while an object of this class lives on a thread, the long cell texts and the
// rows' arrays (see CBulkAllocator) made on that thread are cut one after another from blocks of 2 MB,
// which saves an allocation and a release per piece. A block counts the pieces cut from it and is
// released with the last of them, whichever table or thread that piece has gone to, so a cell stays
// valid however it is moved or copied. The price: a block stays while any one of its pieces lives, so
// only readers of whole files open a scope, and only for the reading itself. Scopes nest (the innermost
// one counts); the thread's current block of each stream is kept between scopes.
//
// Texts of different streams never share a block: cells that stay (a collected list) then do not hold
// the blocks of cells that go soon (those of the files read to make it).
class CCellBulkScope {
public:
    enum EStream { kReading, kCollecting, kStreamCount };
    explicit CCellBulkScope(EStream stream = kReading) noexcept;
    ~CCellBulkScope();
    CCellBulkScope(const CCellBulkScope&) = delete;
    CCellBulkScope& operator=(const CCellBulkScope&) = delete;

private:
    int m_previous;
};

// Where the arrays of a loaded table live: the rows' cells and the tables' own lists. While a
// CCellBulkScope is open, an array of up to 1 KB is cut from the scope's blocks and one of 2 MB or more
// is mapped by itself; any other array, and every array made outside a scope, comes from operator new.
// The blocks and the mapped arrays are marked for huge pages: a table of a million rows would otherwise
// take tens of thousands of page faults, which cost more than reading the file.
class CBulkMemory {
public:
    static void* Allocate(size_t bytes);
    static void Release(void* memory, size_t bytes) noexcept;
};

template <class T>
class CBulkAllocator {
public:
    // A piece cut from a block is aligned to 8 bytes, not 16 (that is how Release tells it apart).
    static_assert(alignof(T) <= 8);
    using value_type = T;
    CBulkAllocator() noexcept = default;
    template <class U>
    CBulkAllocator(const CBulkAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(CBulkMemory::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { CBulkMemory::Release(p, n * sizeof(T)); }
    friend bool operator==(const CBulkAllocator&, const CBulkAllocator&) noexcept { return true; }
};

inline void swap(CCell& a, CCell& b) noexcept { a.swap(b); }

template <>
struct std::hash<CCell> {
    size_t operator()(const CCell& cell) const noexcept { return std::hash<std::string_view>{}(cell.view()); }
};
