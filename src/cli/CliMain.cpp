// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/CHomeFolder.h"
#include "app/CLogFile.h"
#include "app/CWorkFolders.h"
#include "app/CProgramInfo.h"
#include "cli/CliCommand.h"
#include "core/CUtility.h"

namespace {

void PrintUsage(std::ostream& out) {
    out << "usage: veskar [--home DIR] COMMAND [ARGS...]\n"
           "\n"
           "Commands:\n";
    for (const SCliCommand& command : CliCommands()) {
        std::string name = command.name;
        out << "  " << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') << command.summary
            << "\n";
    }
    out << "\n"
           "Options:\n"
           "  --home DIR  the program folder: reference files, VskSetting.ini and CheckOut/ live there\n"
           "              (default: $VESKAR_HOME, else the folder of the veskar program when it\n"
           "              holds checklist.dat, else $XDG_DATA_HOME/veskar, by default\n"
           "              ~/.local/share/veskar, made at first use with the installed reference files)\n"
           "  -h, --help  show this help\n"
           "  --version   show the version and the licence\n"
           "\n"
           "Run \"veskar COMMAND --help\" for the options of a command.\n"
           "Exit status: 0 success, 1 failure, 2 usage error.\n";
}

const SCliCommand* FindCommand(const std::string& name) {
    for (const SCliCommand& command : CliCommands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// Puts the home folder in place for one run and gives the previous one back afterwards, so that
// in-process runs (the tests) do not leak into each other.
class CHomeScope {
public:
    explicit CHomeScope(const std::string& home) : m_previous(TheUtility().GetProgramFolder()) {
        if (!home.empty()) TheUtility().SetProgramFolder(home);
    }
    ~CHomeScope() { TheUtility().SetProgramFolder(m_previous); }

private:
    std::string m_previous;
};

// The run's activity log: opened in the home's CheckOut/LOGS, framed by the START and END lines.
class CRunLog {
public:
    explicit CRunLog(CCliIo& io) : m_previous(GetLogSink()) {
        if (!m_log.OpenLog()) {
            io.err << "veskar: warning: cannot open the activity log: " << m_log.GetError() << "\n";
            return;
        }
        SetLogSink(&m_log);
        m_log.WriteStartLines();
    }
    ~CRunLog() {
        if (!m_log.IsOpen()) return;
        m_log.WriteEndLines();
        SetLogSink(m_previous);
    }

private:
    CLogFile m_log;
    ILogSink* m_previous;
};

// "veskar COMMAND ... --help": the command only prints its usage, so the run leaves nothing on disk (no
// home folder made, no log, no sweep). The words after "--" are not options.
bool AsksHelp(const std::vector<std::string>& args) {
    auto end = std::find(args.begin(), args.end(), std::string("--"));
    return std::any_of(args.begin(), end, [](const std::string& a) { return a == "--help" || a == "-h"; });
}

} // namespace

int VeskarMain(const std::vector<std::string>& argv, CCliIo& io) {
    std::string option;
    size_t i = 0;
    for (; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--help" || a == "-h") {
            PrintUsage(io.out);
            return kExitOk;
        }
        if (a == "--version") {
            io.out << "veskar " << CProgramInfo::Version() << "\n"
                   << "Licence: " << CProgramInfo::Licence() << " (the Apache License 2.0)\n"
                   << "Third-party libraries and their licences: THIRD-PARTY.md\n";
            return kExitOk;
        }
        if (a == "--home") {
            if (i + 1 >= argv.size()) {
                io.err << "veskar: --home needs a folder\n";
                return kExitUsage;
            }
            option = argv[++i];
        } else if (a.rfind("--home=", 0) == 0) {
            option = a.substr(7);
        } else if (!a.empty() && a[0] == '-') {
            io.err << "veskar: unknown option " << a << "\n\n";
            PrintUsage(io.err);
            return kExitUsage;
        } else {
            break;
        }
    }
    if (i >= argv.size()) {
        PrintUsage(io.err);
        return kExitUsage;
    }
    const SCliCommand* command = FindCommand(argv[i]);
    if (command == nullptr) {
        io.err << "veskar: unknown command \"" << argv[i] << "\"\n\n";
        PrintUsage(io.err);
        return kExitUsage;
    }
    std::vector<std::string> args(argv.begin() + static_cast<long>(i) + 1, argv.end());
    const bool asksHelp = AsksHelp(args);
    CHomeFolder::SInputs inputs = CHomeFolder::FromEnvironment(option);
    inputs.prepare = !asksHelp;
    std::string home;
    if (io.findHome || !inputs.option.empty() || !inputs.environment.empty()) {
        CHomeFolder::SChoice choice = CHomeFolder::Resolve(inputs);
        if (!choice.ok && !asksHelp) {
            io.err << "veskar: " << choice.message << "\n";
            return kExitFailure;
        }
        if (!choice.message.empty()) io.err << "veskar: " << choice.message << "\n";
        home = choice.folder;
    }
    CHomeScope homeScope(home);
    if (asksHelp) return command->fn(args, io);
    // Only the commands that save into the IPT folder sweep it.
    const std::string_view name = command->name;
    CWorkFolders::RemoveStaleTemporaries(name == "scan" || name == "add");
    CRunLog runLog(io);
    return command->fn(args, io);
}

void KeepUntilExit(void* object) {
    // Reached through a pointer that is never released, so it is never destroyed itself.
    static auto* kept = new std::vector<void*>;
    kept->push_back(object);
}
