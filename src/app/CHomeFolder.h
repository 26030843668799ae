// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

// Decides the home folder (reference files, VskSetting.ini, CheckOut/) for one start of either program:
// --home DIR, else $VESKAR_HOME, else the program's own folder when it holds checklist.dat (the portable
// layout the Windows clients use), else $XDG_DATA_HOME/veskar (~/.local/share/veskar). That last one is
// made at first use, readable by its owner only (0700), and given the installed reference files, so that a
// fresh install scans at once.
class CHomeFolder {
public:
    enum ESource { kOption, kEnvironment, kProgramFolder, kDataHome };

    // What the decision depends on; FromEnvironment fills it from the process.
    struct SInputs {
        std::string option;       // --home, empty when not given
        std::string environment;  // $VESKAR_HOME, empty when unset
        std::string programFolder; // the running executable's folder
        std::string xdgDataHome;  // $XDG_DATA_HOME, empty when unset
        std::string userHome;     // $HOME
        std::string refdataSource; // the installed reference files (<prefix>/share/veskar/refdata)
        // FALSE only names the folder (a run that just prints help): nothing is made, seeded or changed.
        bool prepare = true;
    };

    struct SChoice {
        bool ok = false;
        std::string folder; // ends in "/"
        ESource source = kOption;
        std::vector<std::string> seeded; // reference files copied into a data home this time
        std::string message; // why it failed, or the one line that says a data home was made or seeded
    };

    static SInputs FromEnvironment(const std::string& option);
    // Creates and seeds the data home when that is the choice; never touches a folder given explicitly.
    static SChoice Resolve(const SInputs& inputs);
    // The installed reference files relative to an executable in <prefix>/bin.
    static std::string InstalledRefdata(const std::string& programFolder);
    // The installed public keys of the update's publishers, likewise.
    static std::string InstalledKeys(const std::string& programFolder);
};
