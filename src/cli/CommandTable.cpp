#include "cli/CliCommand.h"

// One line per command, in the order "veskar --help" lists them.
int CmdCollect(const std::vector<std::string>& args, CCliIo& io);
int CmdRefdata(const std::vector<std::string>& args, CCliIo& io);
int CmdReport(const std::vector<std::string>& args, CCliIo& io);
int CmdResult(const std::vector<std::string>& args, CCliIo& io);
int CmdSysinfo(const std::vector<std::string>& args, CCliIo& io);
int CmdVerinfo(const std::vector<std::string>& args, CCliIo& io);

const std::vector<SCliCommand>& CliCommands() {
    static const std::vector<SCliCommand> commands = {
        {"collect", "merge IPT files into a TLS collection", CmdCollect},
        {"refdata", "reference data: pack, unpack, check", CmdRefdata},
        {"report", "HTML report pages of a result file", CmdReport},
        {"result", "make a result from a collection; edit quantities, programs, company", CmdResult},
        {"sysinfo", "describe the machine a scan audits (this computer or --root DIR)", CmdSysinfo},
        {"verinfo", "version information of Windows executables", CmdVerinfo},
    };
    return commands;
}
