// SPDX-License-Identifier: Apache-2.0
// veskar-mkpc: builds the sample PCs of a manifest as offline Windows systems that "veskar scan --root"
// audits. Used by the demo, and handy for trying a scan on a machine without Windows PCs at hand.
#include <cstring>
#include <iostream>
#include <string>

#include "tools/CPcBuilder.h"
#include "tools/CPcManifest.h"

namespace {

const char* const kUsage =
    "usage: veskar-mkpc MANIFEST OUTDIR\n"
    "\n"
    "Builds every PC that MANIFEST describes under OUTDIR/<name>: executables with version information in\n"
    "their folders, other files, and the registry (SOFTWARE and SYSTEM hives in the Windows folder's\n"
    "system32\\config, or system.reg beside drive_c for a Wine prefix). The format is described in\n"
    "samples/README.md.\n"
    "\n"
    "Prints one line per PC, tab-separated: name, the folder to scan as drive C:, brand or assembled,\n"
    "group. Exit status: 0 built, 1 the manifest is wrong or a file cannot be written, 2 usage error.\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    CPcManifest manifest;
    std::string error;
    if (!manifest.Load(argv[1], error)) {
        std::cerr << "veskar-mkpc: " << error << "\n";
        return 1;
    }
    for (const SPcSpec& pc : manifest.Pcs()) {
        std::string root;
        if (!CPcBuilder::Build(pc, argv[2], root, error)) {
            std::cerr << "veskar-mkpc: " << pc.id << ": " << error << "\n";
            return 1;
        }
        std::cout << pc.id << "\t" << root << "\t" << pc.kind << "\t" << pc.group << "\n";
    }
    return 0;
}
