// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Exit codes of every command.
enum ECliExit { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// What a command talks to: swappable streams, so tests run a command as a function call.
struct CCliIo {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false; // progress is drawn only on a terminal
    // The veskar program decides the home folder itself when neither --home nor VESKAR_HOME gives one;
    // in-process runs (the tests) keep the folder their caller set.
    bool findHome = false;
    // The veskar program ends as soon as the command returns: see LeaveForExit.
    bool endsAfter = false;
};

// Keeps an object, never destroyed, where a leak checker still finds it.
void KeepUntilExit(void* object);

// Whether the build checks for leaks at the program's end (the address sanitizer's).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kLeakChecked = true;
#else
inline constexpr bool kLeakChecked = false;
#endif
#else
inline constexpr bool kLeakChecked = false;
#endif

// Taking down a loaded collection or result row by row cost a fifth of making a result, all of it work
// the end of the program does at once. A command hands such an object here just before it returns:
// when the program ends then, the object is left to that end; in-process runs (the tests) destroy it.
// So does a leak-checked build: its check does not look into the tables' blocks (mapped, not taken from
// the heap), so the long texts their cells point to would read as lost.
template <typename T> void LeaveForExit(std::unique_ptr<T>& object, const CCliIo& io) {
    if (io.endsAfter && object && !kLeakChecked) KeepUntilExit(object.release());
}

// Said after a message that names the desktop program's update key (CTRL+U), which a command line lacks.
inline constexpr const char* kUpdateHint = "(명령줄에서는: veskar refdata update)";

// A command receives the words after its own name ("veskar refdata unpack F" gives "refdata" the
// words "unpack", "F"). The home folder is already set in TheUtility().
using CliFn = int (*)(const std::vector<std::string>& args, CCliIo& io);

struct SCliCommand {
    const char* name;
    const char* summary; // one line for "veskar --help"
    CliFn fn;
};

// The table of commands (CommandTable.cpp): add a line there for a new command.
const std::vector<SCliCommand>& CliCommands();

// The whole program: "veskar [--home DIR] COMMAND ...". argv holds the words after the program's own
// name (main passes argv[1..]). Answers the exit code.
int VeskarMain(const std::vector<std::string>& argv, CCliIo& io);
