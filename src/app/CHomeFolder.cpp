// SPDX-License-Identifier: Apache-2.0
#include "app/CHomeFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/CUtility.h"

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string Env(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

// The reference files of the installed set, by name.
std::vector<std::string> ReferenceFiles(const std::string& source) {
    std::vector<std::string> names;
    DIR* dir = opendir(source.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0 && CUtility::IsFile(source + name)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the reference files the home lacks; a file already there (perhaps updated since) stays.
std::vector<std::string> Seed(const std::string& home, const std::string& source, std::string& error) {
    std::vector<std::string> copied;
    if (source.empty()) return copied;
    for (const std::string& name : ReferenceFiles(source)) {
        if (CUtility::IsFile(home + name)) continue;
        std::error_code ec;
        std::filesystem::copy_file(source + name, home + name, ec);
        if (ec) {
            error = "cannot copy " + source + name + " into " + home + ": " + ec.message();
            return copied;
        }
        copied.push_back(name);
    }
    return copied;
}

// The data home holds audit results: who has which program on which PC. It is its owner's alone, as the
// base-directory rules want of every folder under XDG_DATA_HOME.
bool MakePrivateFolder(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !CUtility::MakeFolder(folder.substr(0, slash)))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && CUtility::IsFolder(folder));
}

// A data home made by an earlier version, readable by everyone, is closed. Only a real folder of this
// user's: a link leads to a folder someone chose, which is left as it is.
void KeepPrivate(const std::string& folder) {
    struct stat st;
    const std::string path = folder.substr(0, folder.size() - 1);
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
    if ((st.st_mode & 077) != 0) chmod(path.c_str(), st.st_mode & 0700);
}

CHomeFolder::SChoice Explicit(const std::string& folder, CHomeFolder::ESource source) {
    CHomeFolder::SChoice choice;
    choice.source = source;
    choice.folder = WithSlash(folder);
    choice.ok = CUtility::IsFolder(folder);
    if (!choice.ok) choice.message = "the home folder " + folder + " does not exist";
    return choice;
}

} // namespace

std::string CHomeFolder::InstalledRefdata(const std::string& programFolder) {
    return WithSlash(programFolder) + "../share/veskar/refdata/";
}

std::string CHomeFolder::InstalledKeys(const std::string& programFolder) {
    return WithSlash(programFolder) + "../share/veskar/keys/";
}

CHomeFolder::SInputs CHomeFolder::FromEnvironment(const std::string& option) {
    SInputs inputs;
    inputs.option = option;
    inputs.environment = Env("VESKAR_HOME");
    inputs.programFolder = CUtility().GetProgramFolder(); // a fresh instance: the executable's folder
    inputs.xdgDataHome = Env("XDG_DATA_HOME");
    inputs.userHome = Env("HOME");
    inputs.refdataSource = InstalledRefdata(inputs.programFolder);
    return inputs;
}

CHomeFolder::SChoice CHomeFolder::Resolve(const SInputs& inputs) {
    if (!inputs.option.empty()) return Explicit(inputs.option, kOption);
    if (!inputs.environment.empty()) return Explicit(inputs.environment, kEnvironment);
    if (!inputs.programFolder.empty() && CUtility::IsFile(WithSlash(inputs.programFolder) + "checklist.dat")) {
        SChoice choice;
        choice.ok = true;
        choice.folder = WithSlash(inputs.programFolder);
        choice.source = kProgramFolder;
        return choice;
    }

    SChoice choice;
    choice.source = kDataHome;
    // A relative XDG_DATA_HOME is to be ignored, as the base-directory rules say.
    std::string base = inputs.xdgDataHome;
    if (base.empty() || base[0] != '/') {
        if (inputs.userHome.empty()) {
            choice.message = "neither XDG_DATA_HOME nor HOME is set: give the home folder with --home DIR";
            return choice;
        }
        base = WithSlash(inputs.userHome) + ".local/share";
    }
    choice.folder = WithSlash(base) + "veskar/";
    if (!inputs.prepare) {
        choice.ok = true;
        return choice;
    }
    const bool existed = CUtility::IsFolder(choice.folder);
    if (existed) {
        KeepPrivate(choice.folder);
    } else if (!MakePrivateFolder(choice.folder.substr(0, choice.folder.size() - 1))) {
        choice.message = "cannot make the home folder " + choice.folder;
        return choice;
    }
    std::string error;
    std::string source = WithSlash(inputs.refdataSource);
    choice.seeded = Seed(choice.folder, source, error);
    if (!error.empty()) {
        choice.message = error;
        return choice;
    }
    choice.ok = true;
    if (!existed) {
        choice.message = "made the home folder " + choice.folder;
    } else if (!choice.seeded.empty()) {
        choice.message = "the home folder " + choice.folder + " lacked reference files";
    }
    if (!choice.seeded.empty()) {
        choice.message += ", with the reference files of " + source + " (";
        for (size_t i = 0; i < choice.seeded.size(); ++i) choice.message += (i ? ", " : "") + choice.seeded[i];
        choice.message += ")";
    } else if (!existed) {
        choice.message += " (no installed reference files in " + source + ")";
    }
    return choice;
}
