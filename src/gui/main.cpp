#include <sys/stat.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/CUtility.h"
#include "gui/CFileCommands.h"
#include "gui/CVeskarApp.h"

namespace {

// The file named on the command line (a desktop entry passes the file the user opened).
std::string g_openPath;

const char* const kUsage = "usage: veskar-gui [--home DIR] [FILE]\n"
                           "  --home DIR   use DIR instead of the program folder for VskSetting.ini,\n"
                           "               the reference files and CheckOut/ (also VESKAR_HOME)\n"
                           "  FILE         an IPT, TLS or RST file to open in its view\n";

// --home DIR (or --home=DIR) wins over VESKAR_HOME, as for the veskar command. Answers the exit code
// when the program must not start, -1 to go on.
int ApplyHome(int argc, char** argv) {
    std::string home;
    if (const char* env = getenv("VESKAR_HOME"); env && *env) {
        home = env;
    }
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (strncmp(argv[i], "--home=", 7) == 0) {
            home = argv[i] + 7;
        } else if (strcmp(argv[i], "--home") == 0) {
            if (i + 1 >= argc) {
                fputs("veskar-gui: --home needs a folder\n", stderr);
                return 2;
            }
            home = argv[++i];
        } else if (argv[i][0] != '-' || argv[i][1] == '\0') {
            g_openPath = argv[i];
        }
    }
    if (home.empty()) {
        return -1;
    }
    struct stat st;
    if (stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "veskar-gui: the home folder %s does not exist\n", home.c_str());
        return 1;
    }
    TheUtility().SetProgramFolder(home);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (int exitCode = ApplyHome(argc, argv); exitCode >= 0) {
        return exitCode;
    }
    QApplication application(argc, argv);
    CVeskarApp veskar;
    if (!veskar.InitInstance()) {
        return 1;
    }
    if (!g_openPath.empty()) {
        veskar.GetFileCommands()->OpenFile(QString::fromLocal8Bit(g_openPath.c_str()));
    }
    return application.exec();
}
