// SPDX-License-Identifier: Apache-2.0
// "veskar verinfo": the version information of executables, as the scan reads it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "cli/CArgs.h"
#include "cli/CJsonOutput.h"
#include "cli/CliCommand.h"
#include "platform/CVersionInfo.h"

int CmdVerinfo(const std::vector<std::string>& args, CCliIo& io);

namespace {

const char* const kUsage =
    "usage: veskar verinfo [--json] FILE...\n"
    "\n"
    "Prints, for each Windows executable, its name, the translation of its version information\n"
    "(language and code page) and the four values the scan matches against the checklist:\n"
    "\n"
    "  FILE\n"
    "  Translation\t041204b0\n"
    "  CompanyName\t...\n"
    "  ProductName\t...\n"
    "  ProductVersion\t...\n"
    "  OriginalFilename\t...\n"
    "\n"
    "A missing or empty value prints as \"-\". A file without readable version information prints\n"
    "\"no version information\" in place of the five lines.\n"
    "--json prints a JSON array instead, one object per file (see veskar(1)).\n"
    "Exit status: 0 every file had version information, 1 some did not (or could not be read),\n"
    "2 usage error.\n";

// --json: [{"file", "translation", "companyName", "productName", "productVersion", "originalFilename"}],
// the five values null for a file without version information (then the exit status is 1 as well).
int PrintJson(const std::vector<std::string>& paths, CCliIo& io) {
    int exitCode = kExitOk;
    CVersionInfo info;
    CJsonOutput::Json files = CJsonOutput::Json::array();
    for (const std::string& path : paths) {
        CJsonOutput::Json entry = {{"file", path}};
        if (!info.Load(path)) {
            for (const char* key : {"translation", "companyName", "productName", "productVersion", "originalFilename"}) {
                entry[key] = nullptr;
            }
            files.push_back(std::move(entry));
            exitCode = kExitFailure;
            continue;
        }
        char translation[16];
        std::snprintf(translation, sizeof translation, "%08x", info.GetTranslation());
        entry["translation"] = translation;
        entry["companyName"] = info.GetCompanyName();
        entry["productName"] = info.GetProductName();
        entry["productVersion"] = info.GetProductVersion();
        entry["originalFilename"] = info.GetOriginalFilename();
        files.push_back(std::move(entry));
        info.Free();
    }
    CJsonOutput::Print(io.out, files);
    return exitCode;
}

} // namespace

int CmdVerinfo(const std::vector<std::string>& args, CCliIo& io) {
    CArgs parsed(args, {}, {"--json"});
    if (parsed.WantsHelp()) {
        io.out << kUsage;
        return kExitOk;
    }
    if (!parsed.Ok() || parsed.Positional().empty()) {
        io.err << "veskar verinfo: " << (parsed.Ok() ? "give one or more files" : parsed.Error()) << "\n\n"
               << kUsage;
        return kExitUsage;
    }
    if (parsed.Has("--json")) return PrintJson(parsed.Positional(), io);
    int exitCode = kExitOk;
    CVersionInfo info;
    for (const std::string& path : parsed.Positional()) {
        io.out << path << "\n";
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            io.err << "veskar verinfo: " << path << ": " << std::strerror(errno) << "\n";
        }
        if (!info.Load(path)) {
            io.out << "no version information\n";
            exitCode = kExitFailure;
            continue;
        }
        char translation[16];
        std::snprintf(translation, sizeof translation, "%08x", info.GetTranslation());
        io.out << "Translation\t" << translation << "\n"
               << "CompanyName\t" << info.GetCompanyName() << "\n"
               << "ProductName\t" << info.GetProductName() << "\n"
               << "ProductVersion\t" << info.GetProductVersion() << "\n"
               << "OriginalFilename\t" << info.GetOriginalFilename() << "\n";
        info.Free();
    }
    return exitCode;
}
