#include "cli/CliCommand.h"

// One line per command, in the order "veskar --help" lists them.
int CmdRefdata(const std::vector<std::string>& args, CCliIo& io);

const std::vector<SCliCommand>& CliCommands() {
    static const std::vector<SCliCommand> commands = {
        {"refdata", "reference data: pack, unpack, check", CmdRefdata},
    };
    return commands;
}
