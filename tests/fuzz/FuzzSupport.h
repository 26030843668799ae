// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the fuzz entry points share. Each entry point is built twice: with libFuzzer's driver
// (make fuzz), and with ReplayMain.cpp for the tests, which feed it the corpus and the past crashes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/CUtility.h"

namespace fuzz {

// A folder of this process's own, made once, that also serves as the program folder: no settings file,
// so the default scrambling key, and nothing written anywhere else.
// Removed when the process ends normally (a crash leaves it, with the input that caused it).
inline const std::string& Folder() {
    // Never destroyed, so that the removal at exit still finds it.
    static const std::string* folder = [] {
        const char* base = getenv("TMPDIR");
        auto* pattern = new std::string(std::string(base && *base ? base : "/tmp") + "/veskar-fuzz-XXXXXX");
        if (mkdtemp(pattern->data()) == nullptr) abort();
        TheUtility().SetProgramFolder(*pattern);
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return pattern;
    }();
    return *folder;
}

// The input as a file of the given name in Folder(); answers its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
    return path;
}

// A broken promise of the code under test: report it the way a crash is reported.
inline void Check(bool holds, const char* what) {
    if (holds) return;
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

} // namespace fuzz
