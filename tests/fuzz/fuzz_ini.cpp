// SPDX-License-Identifier: Apache-2.0
// The INI reader, and the writer, whose key must read back whatever else the file holds.
#include "FuzzSupport.h"
#include "core/CIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput("in.ini", data, size);
    CIniFile::GetString(path, "Setting", "ScrambleKey", "");
    CIniFile::GetInt(path, "Setting", "Count", 7);
    if (CIniFile::WriteString(path, "Setting", "Key", "value")) {
        fuzz::Check(CIniFile::GetString(path, "Setting", "Key", "") == "value", "a written key reads back");
    }
    return 0;
}
