// SPDX-License-Identifier: Apache-2.0
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CHomeFolder.h"
#include "core/CUtility.h"
#include "gui/CFileCommands.h"
#include "gui/CQtTranslation.h"
#include "gui/CVeskarApp.h"

namespace {

// The file named on the command line (a desktop entry passes the file the user opened).
std::string g_openPath;

const char* const kUsage = "usage: veskar-gui [--home DIR] [FILE]\n"
                           "  --home DIR   use DIR instead of the program folder for VskSetting.ini,\n"
                           "               the reference files and CheckOut/ (also VESKAR_HOME; default: the\n"
                           "               program folder when it holds checklist.dat, else\n"
                           "               $XDG_DATA_HOME/veskar, by default ~/.local/share/veskar)\n"
                           "  FILE         an IPT, TLS or RST file to open in its view\n";

// --home DIR (or --home=DIR) wins over VESKAR_HOME, as for the veskar command; without either the home is
// found as the veskar command finds it. Answers the exit code when the program must not start, -1 to go on.
int ApplyHome(int argc, char** argv) {
    std::string option;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (strncmp(argv[i], "--home=", 7) == 0) {
            option = argv[i] + 7;
        } else if (strcmp(argv[i], "--home") == 0) {
            if (i + 1 >= argc) {
                fputs("veskar-gui: --home needs a folder\n", stderr);
                return 2;
            }
            option = argv[++i];
        } else if (argv[i][0] != '-' || argv[i][1] == '\0') {
            g_openPath = argv[i];
        }
    }
    CHomeFolder::SChoice choice = CHomeFolder::Resolve(CHomeFolder::FromEnvironment(option));
    if (!choice.message.empty()) fprintf(stderr, "veskar-gui: %s\n", choice.message.c_str());
    if (!choice.ok) return 1;
    TheUtility().SetProgramFolder(choice.folder);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (int exitCode = ApplyHome(argc, argv); exitCode >= 0) {
        return exitCode;
    }
    QApplication application(argc, argv);
    CQtTranslation::InstallKorean(application);
    CVeskarApp veskar;
    if (!veskar.InitInstance()) {
        return 1;
    }
    if (!g_openPath.empty()) {
        veskar.GetFileCommands()->OpenFile(QString::fromLocal8Bit(g_openPath.c_str()));
    }
    return application.exec();
}
