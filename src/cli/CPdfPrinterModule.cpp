// SPDX-License-Identifier: Apache-2.0
#include "cli/CPdfPrinterModule.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/CSharedLibrary.h"

namespace {

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return {};
    const std::string program(path, static_cast<size_t>(n));
    return program.substr(0, program.rfind('/'));
}

// Where to look, in order. The installed folder is given relative to the program's own folder when it
// can be, so an installed tree still works after it has been moved to another prefix.
std::vector<std::string> Candidates() {
    const std::string folder = ProgramFolder();
    const std::string installed = VESKAR_MODULE_DIR;
    std::vector<std::string> candidates;
    if (!folder.empty()) candidates.push_back(folder + "/" + kPdfPrinterModule);
    if (!installed.empty() && installed[0] == '/') {
        candidates.push_back(installed + "/" + kPdfPrinterModule);
    } else if (!folder.empty()) {
        candidates.push_back(folder + "/" + installed + "/" + kPdfPrinterModule);
    }
    return candidates;
}

} // namespace

std::unique_ptr<IPdfPrinter> MakePdfPrinter(std::string& error) {
    const std::vector<std::string> candidates = Candidates();
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0) continue;
        CSharedLibrary module;
        PdfPrinterEntryFn entry = nullptr;
        if (!module.Open(path, error)) return nullptr;
        module.Find(kPdfPrinterEntry, entry);
        if (!module.Complete(error)) return nullptr;
        return std::unique_ptr<IPdfPrinter>(entry());
    }
    error = std::string("cannot find the printing module ") + kPdfPrinterModule + " (looked in";
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& path = candidates[i];
        error += (i == 0 ? " " : " and ") + path.substr(0, path.rfind('/'));
    }
    error += ")";
    return nullptr;
}
