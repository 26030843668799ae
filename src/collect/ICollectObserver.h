// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// The failure question's two answers.
enum class ECollectAnswer { kStop, kGoOn };

// What a collection run tells its caller as it goes: the desktop program's progress bar and question
// box, the command line's progress line.
class ICollectObserver {
public:
    virtual ~ICollectObserver() = default;
    // The progress runs from 0 to max.
    virtual void SetRange(int /*max*/) {}
    virtual void SetPosition(int /*pos*/) {}
    // The file at path could not be merged: stop without saving, or go on with the next file.
    virtual ECollectAnswer OnFailure(const std::string& path) = 0;
    // The file at path is one merged before in this run (firstPath: the same file, or the same bytes),
    // and is not merged again: the same two answers. Without more to say, it is a failure.
    virtual ECollectAnswer OnDuplicate(const std::string& path, const std::string& /*firstPath*/) {
        return OnFailure(path);
    }
};
