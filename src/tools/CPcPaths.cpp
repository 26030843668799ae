// SPDX-License-Identifier: Apache-2.0
#include "tools/CPcPaths.h"

#include <vector>

namespace {

// Splits a stored path after its "C:\" prefix at every backslash. "C:\A\b.exe" gives "A" then
// "b.exe": pos 3 finds the slash at 4, then pos 5 finds none and takes the rest. The loop runs
// while pos <= size, so a trailing or doubled backslash yields an empty component, and "C:\" alone
// yields one empty component.
std::vector<std::string> Components(const std::string& stored) {
    std::vector<std::string> parts;
    size_t pos = 3; // after "C:\"
    while (pos <= stored.size()) {
        size_t slash = stored.find('\\', pos);
        if (slash == std::string::npos) slash = stored.size();
        parts.push_back(stored.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return parts;
}

} // namespace

std::string CPcPaths::NameProblem(const std::string& name) {
    if (name.empty()) return "a name is empty";
    if (name == "." || name == "..") return "\"" + name + "\" is not a name";
    // Tab is refused along with both slash kinds. An empty return means the name is usable.
    if (name.find_first_of("/\\\t") != std::string::npos) return "the name \"" + name + "\" holds a separator";
    return std::string();
}

std::string CPcPaths::PathProblem(const std::string& stored) {
    // At least four characters are required so that something follows "C:\". A lower-case drive
    // letter is accepted.
    if (stored.size() < 4 || (stored[0] != 'C' && stored[0] != 'c') || stored.compare(1, 2, ":\\") != 0) {
        return "the path \"" + stored + "\" is not on drive C: (\"C:\\...\")";
    }
    if (stored.find('/') != std::string::npos) return "the path \"" + stored + "\" uses \"/\"; Windows paths use \"\\\"";
    // Empty, "." and ".." components are refused here because RelativeHostPath copies components
    // unchanged, and ".." would lead out of the drive folder.
    for (const std::string& part : Components(stored)) {
        if (part.empty() || part == "." || part == "..") {
            return "the path \"" + stored + "\" has an empty, \".\" or \"..\" component";
        }
    }
    return std::string();
}

// Joins the components with '/', for example "C:\Program Files\App\app.exe" gives "Program
// Files/App/app.exe". Nothing is checked here, so callers must get an empty PathProblem first.
std::string CPcPaths::RelativeHostPath(const std::string& stored) {
    std::string relative;
    for (const std::string& part : Components(stored)) {
        if (!relative.empty()) relative += '/';
        relative += part;
    }
    return relative;
}
