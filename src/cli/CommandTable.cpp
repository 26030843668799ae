// SPDX-License-Identifier: Apache-2.0
#include "cli/CliCommand.h"

// One line per command, in the order "veskar --help" lists them.
int CmdAdd(const std::vector<std::string>& args, CCliIo& io);
int CmdCollect(const std::vector<std::string>& args, CCliIo& io);
int CmdDiff(const std::vector<std::string>& args, CCliIo& io);
int CmdExport(const std::vector<std::string>& args, CCliIo& io);
int CmdRefdata(const std::vector<std::string>& args, CCliIo& io);
int CmdReport(const std::vector<std::string>& args, CCliIo& io);
int CmdResult(const std::vector<std::string>& args, CCliIo& io);
int CmdScan(const std::vector<std::string>& args, CCliIo& io);
int CmdShow(const std::vector<std::string>& args, CCliIo& io);
int CmdSysinfo(const std::vector<std::string>& args, CCliIo& io);
int CmdVerinfo(const std::vector<std::string>& args, CCliIo& io);

const std::vector<SCliCommand>& CliCommands() {
    static const std::vector<SCliCommand> commands = {
        {"add", "add a program by hand to an IPT file", CmdAdd},
        {"collect", "merge IPT files into a TLS collection", CmdCollect},
        {"diff", "compare two results of one organisation: totals, programs, PCs", CmdDiff},
        {"export", "spreadsheet export of an IPT, TLS or RST file (text or .xlsx)", CmdExport},
        {"refdata", "reference data: pack, unpack, check, update, publish, suggest", CmdRefdata},
        {"report", "report pages of a result file, as HTML or PDF", CmdReport},
        {"result", "make a result from a collection; edit quantities, programs, company", CmdResult},
        {"scan", "scan this computer, an offline Windows system or a disk image into an IPT file", CmdScan},
        {"show", "print an IPT, TLS or RST file as tables", CmdShow},
        {"sysinfo", "describe the machine a scan audits (this computer, --root DIR or --image FILE)", CmdSysinfo},
        {"verinfo", "version information of Windows executables", CmdVerinfo},
    };
    return commands;
}
