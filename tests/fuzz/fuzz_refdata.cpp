// SPDX-License-Identifier: Apache-2.0
// The scrambled reference files: the input is the plain text, scrambled as an author's file would be,
// then loaded as each of the four kinds. The raw bytes are loaded too, as a damaged download would be.
#include "FuzzSupport.h"
#include "core/CDataFile.h"
#include "refdata/CCheckListFile.h"
#include "refdata/CEditionFile.h"
#include "refdata/CFilterFile.h"
#include "refdata/CPackageFile.h"

namespace {

void LoadAll(const std::string& path) {
    CCheckListFile checklist;
    checklist.Load(path);
    CEditionFile edition;
    edition.Load(path);
    CFilterFile filter;
    filter.Load(path);
    CPackageFile package;
    package.Load(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string plain(reinterpret_cast<const char*>(data), size);
    const std::string scrambled = CDataFile::Scramble(plain);
    LoadAll(fuzz::WriteInput("ref.dat", reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size()));
    LoadAll(fuzz::WriteInput("raw.dat", data, size));
    return 0;
}
