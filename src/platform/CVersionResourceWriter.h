// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <vector>

#include "platform/SVersionSpec.h"

// Builds the bytes of a version resource (VS_VERSIONINFO) laid out as GNU windres lays it out, so files
// made with CPeWriter read exactly like files made with binutils.
class CVersionResourceWriter {
public:
    static std::vector<uint8_t> Build(const SVersionSpec& spec);
};
