// SPDX-License-Identifier: Apache-2.0
#include "cli/ImageOption.h"

#include "cli/CArgs.h"
#include "platform/CDiskImage.h"

std::string ImageOptionProblem(const CArgs& args, int& partition) {
    partition = 0;
    if (args.Has("--image") && args.Has("--root")) return "--root and --image cannot be given together";
    const auto number = args.Value("--partition");
    if (!number) return {};
    if (!args.Has("--image")) return "--partition goes with --image";
    if (number->empty() || number->size() > 3 || number->find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(*number) == 0) {
        return "--partition is a partition number (1, 2, ...)";
    }
    partition = std::stoi(*number);
    return {};
}

void PrintImageProblems(const CDiskImage& image, const char* command, std::ostream& err) {
    for (const std::string& problem : image.Problems()) err << "veskar " << command << ": " << problem << "\n";
}
