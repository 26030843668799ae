// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "support/TempDir.h"

// What a `veskar` command run in-process answered.
struct SRun {
    int code;
    std::string out, err;
};

// Runs `veskar --home HOME ARGS...` as a function call.
inline SRun RunVeskar(const TempDir& home, std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home.Path()});
    std::ostringstream out, err;
    CCliIo io{out, err, false};
    const int code = VeskarMain(args, io);
    return {code, out.str(), err.str()};
}
