// SPDX-License-Identifier: Apache-2.0
// The Wine registry text: whatever parses, written and read back, must be written the same again.
#include "FuzzSupport.h"
#include "platform/CWineRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Folder(); // the log and settings stay in the fuzzer's own folder
    CWineRegistry first;
    std::string error;
    if (!first.Parse(std::string(reinterpret_cast<const char*>(data), size), error)) return 0;
    const std::string written = CWineRegistry::Format(first);
    CWineRegistry second;
    fuzz::Check(second.Parse(written, error), "a written registry parses");
    fuzz::Check(CWineRegistry::Format(second) == written, "a written registry reads back the same");
    return 0;
}
