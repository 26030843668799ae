// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian fields of the Windows file formats (PE, version resources, registry hives), read from and
// written into byte buffers. Callers check bounds before reading.
class CLittleEndian {
public:
    static uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
    static uint32_t Get32(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    static uint64_t Get64(const uint8_t* p) {
        return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
    }

    static void Put16(uint8_t* p, uint16_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    static void Put32(uint8_t* p, uint32_t v) {
        Put16(p, static_cast<uint16_t>(v));
        Put16(p + 2, static_cast<uint16_t>(v >> 16));
    }
    static void Put64(uint8_t* p, uint64_t v) {
        Put32(p, static_cast<uint32_t>(v));
        Put32(p + 4, static_cast<uint32_t>(v >> 32));
    }

    // Appending forms, for writers that grow a buffer.
    static void Append16(std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void Append32(std::vector<uint8_t>& out, uint32_t v) {
        Append16(out, static_cast<uint16_t>(v));
        Append16(out, static_cast<uint16_t>(v >> 16));
    }
    static void PadTo(std::vector<uint8_t>& out, size_t alignment) {
        while (out.size() % alignment != 0) {
            out.push_back(0);
        }
    }
};
