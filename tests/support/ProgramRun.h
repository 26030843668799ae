// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// What a program run through the shell answered.
struct SProgramRun {
    int code = -1; // the exit status; -1 when it did not exit normally
    std::string out, err;
    // With traceLibraries: the shared libraries the dynamic linker started in the run, one a line (its
    // "calling init: PATH" lines, from every process the command ran).
    std::string libraries;
};

// Runs command with /bin/sh and collects its standard output and error apart. The tests of the built
// programs use it to run them as a user would, in a process of their own.
SProgramRun RunProgram(const std::string& command, bool traceLibraries = false);

// text in single quotes for the shell.
std::string ShellQuote(const std::string& text);
