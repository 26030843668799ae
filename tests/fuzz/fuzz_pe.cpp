// SPDX-License-Identifier: Apache-2.0
// The PE version reader: an executable's version resource and the strings asked of it by the scan.
#include "FuzzSupport.h"
#include "platform/CVersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVersionInfo info;
    if (!info.Load(fuzz::WriteInput("in.exe", data, size))) return 0;
    for (const char* name : {"CompanyName", "ProductName", "ProductVersion", "OriginalFilename", "FileVersion"}) {
        info.Query(name);
    }
    return 0;
}
