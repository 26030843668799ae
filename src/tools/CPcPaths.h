// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// Paths of a sample PC as it stores them ("C:\Program Files\App\app.exe") and where they land under the
// folder that stands for its drive C:. A manifest is input like any other: a path that would leave the
// drive ("..") or a name that would leave OUTDIR is refused, not followed.
class CPcPaths {
public:
    // Why a PC or group name cannot name a folder, or empty when it can.
    static std::string NameProblem(const std::string& name);
    // Why a stored path cannot be placed on drive C:, or empty when it can.
    static std::string PathProblem(const std::string& stored);
    // "C:\Program Files\App\app.exe" -> "Program Files/App/app.exe" (PathProblem must be empty).
    static std::string RelativeHostPath(const std::string& stored);
};
