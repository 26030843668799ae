// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SVersionSpec.h"

// Writes a small, valid Windows executable (PE32 or PE32+) with a code section holding one "ret" and a
// resource section, without any Windows tool: tests, the demo and the benchmarks make their executables
// with it. The version resource is laid out as windres lays it out.
class CPeWriter {
public:
    CPeWriter& SetBits(int bits) { m_b64 = bits == 64; return *this; }
    CPeWriter& SetVersion(const SVersionSpec& spec);
    CPeWriter& SetVersionResource(std::vector<uint8_t> bytes) { m_version = std::move(bytes); return *this; }
    CPeWriter& SetLanguage(uint16_t language) { m_language = language; return *this; }
    // Grows the code section to this many bytes, so that a file is as large as real programs are.
    CPeWriter& SetCodeSize(size_t bytes) { m_codeSize = bytes; return *this; }
    // Another resource (an icon, a manifest) placed in the resource directory beside the version.
    CPeWriter& AddResource(uint16_t type, uint16_t id, std::vector<uint8_t> bytes);

    std::vector<uint8_t> Build() const;
    // FALSE when the file cannot be written.
    bool Write(const std::string& path) const;

private:
    struct SResource {
        uint16_t type;
        uint16_t id;
        std::vector<uint8_t> bytes;
    };
    std::vector<SResource> Resources() const;
    std::vector<uint8_t> ResourceSection(uint32_t baseRva) const;
    void WriteHeaders(std::vector<uint8_t>& file, uint32_t codeRaw, uint32_t rsrcRva, uint32_t rsrcRaw,
                      uint32_t rsrcSize, uint32_t imageSize) const;

    std::vector<uint8_t> m_version;
    std::vector<SResource> m_extra;
    size_t m_codeSize = 1;
    uint16_t m_language = 0x0409;
    bool m_b64 = false;
};
