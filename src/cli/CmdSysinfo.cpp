// SPDX-License-Identifier: Apache-2.0
// "veskar sysinfo": what a scan would record about the machine it audits, the live host or a Windows
// system offline.
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/CArgs.h"
#include "cli/CJsonOutput.h"
#include "cli/CliCommand.h"
#include "cli/ImageOption.h"
#include "core/CControlText.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "platform/CImageTarget.h"
#include "platform/CLiveTarget.h"
#include "platform/COfflineTarget.h"

int CmdSysinfo(const std::vector<std::string>& args, CCliIo& io);

namespace {

const char* const kUsage =
    "usage: veskar sysinfo [--root DIR | --image FILE [--partition N]] [--json]\n"
    "\n"
    "Prints the description of the machine a scan audits: where its registry comes from, computer\n"
    "and user name, processor, operating-system name and its price, where that price comes from\n"
    "(\"osprice.dat\" of the home folder, the program's \"built-in\" prices, or \"none\": priced 0),\n"
    "Windows and profile folders, and the fixed drives that the scan walks.\n"
    "\n"
    "  --root DIR   a Windows system offline instead of this computer: a mounted Windows volume,\n"
    "               a disk image mounted read-only, or a Wine prefix (the prefix folder or its\n"
    "               drive_c). DIR is its system drive; its registry is Windows/System32/config/\n"
    "               SOFTWARE and SYSTEM, or the Wine prefix's system.reg.\n"
    "  --image FILE  a Windows system in a disk image (raw, E01, VHD, VMDK), read without mounting it.\n"
    "                First lists the image's partitions, one line each: \"Partition\", number, start\n"
    "                and size in bytes, file system (\"-\" when none can be read, \"bitlocker\" when\n"
    "                encrypted), \"windows\" where the registry hives are, and what the partition\n"
    "                table calls it.\n"
    "  --partition N the partition that holds Windows (default: found by its registry)\n"
    "  --json        print the same as one JSON object (see veskar(1) for its keys)\n"
    "\n"
    "On this computer the operating-system name is the distribution's, priced 0.\n"
    "Exit status: 0 printed, 1 DIR or FILE is not a Windows system that can be read, 2 usage error.\n";

// One field of a tab-separated line. Names and values come from the audited machine (its registry, its
// partition table, its file names): a tab or a line break in one would shift the fields, an escape
// sequence would drive the terminal.
std::string Field(const std::string& value) { return value.empty() ? "-" : CControlText::Replace(value); }

void Print(std::ostream& out, const char* label, const std::string& value) {
    out << label << "\t" << Field(value) << "\n";
}

void PrintPartitions(std::ostream& out, const CDiskImage& image) {
    out << "Image\t" << Field(image.Path()) << "\t" << Field(image.Format()) << "\t"
        << (image.Table().empty() ? "no partition table" : Field(image.Table())) << "\n";
    for (const CDiskImage::SPartition& partition : image.Partitions()) {
        const std::string fileSystem = partition.encrypted ? "bitlocker" : Field(partition.fileSystem);
        out << "Partition\t" << partition.number << "\t" << partition.start << "\t" << partition.size << "\t"
            << fileSystem << "\t" << (partition.windowsFolder.empty() ? "-" : "windows") << "\t"
            << Field(partition.kind) << "\n";
    }
}

CJsonOutput::Json PartitionsJson(const CDiskImage& image) {
    CJsonOutput::Json partitions = CJsonOutput::Json::array();
    for (const CDiskImage::SPartition& partition : image.Partitions()) {
        partitions.push_back({{"number", partition.number},
                              {"start", partition.start},
                              {"size", partition.size},
                              {"fileSystem", partition.fileSystem},
                              {"encrypted", partition.encrypted},
                              {"windows", !partition.windowsFolder.empty()},
                              {"kind", partition.kind}});
    }
    return {{"path", image.Path()}, {"format", image.Format()}, {"table", image.Table()}, {"partitions", partitions}};
}

// --json: the lines of the text output as keys of one object (values as found, empty where unknown).
void PrintJson(std::ostream& out, IScanTarget& target, const std::string& source, CJsonOutput::Json image) {
    const std::string osName = target.OsName();
    CJsonOutput::Json drives = CJsonOutput::Json::array();
    for (const SDrive& drive : target.FixedDrives()) drives.push_back({{"root", drive.storedRoot}, {"hostRoot", drive.hostRoot}});
    CJsonOutput::Json value = {{"target", target.Describe()},
                               {"registry", source},
                               {"computerName", target.ComputerName()},
                               {"userName", target.UserName()},
                               {"cpuName", target.CpuName()},
                               {"osName", osName},
                               {"osPrice", CUtility::GetOsPrice(osName)},
                               {"windowsFolder", target.WindowsFolder()},
                               {"profileFolder", target.ProfileFolder()},
                               {"drives", drives}};
    if (!image.is_null()) value["image"] = std::move(image);
    CJsonOutput::Print(out, value);
}

} // namespace

int CmdSysinfo(const std::vector<std::string>& args, CCliIo& io) {
    CArgs parsed(args, {"--root", "--image", "--partition"}, {"--json"});
    const bool json = parsed.Has("--json");
    CJsonOutput::Json imageJson;
    if (parsed.WantsHelp()) {
        io.out << kUsage;
        return kExitOk;
    }
    if (!parsed.Ok() || !parsed.Positional().empty()) {
        io.err << "veskar sysinfo: " << (parsed.Ok() ? "unexpected argument \"" + parsed.Positional()[0] + "\""
                                                     : parsed.Error())
               << "\n\n"
               << kUsage;
        return kExitUsage;
    }
    int partition = 0;
    if (const std::string problem = ImageOptionProblem(parsed, partition); !problem.empty()) {
        io.err << "veskar sysinfo: " << problem << "\n\n" << kUsage;
        return kExitUsage;
    }
    std::unique_ptr<IScanTarget> target;
    std::string source = "none (this computer)";
    if (const auto imagePath = parsed.Value("--image")) {
        std::string error;
        std::unique_ptr<CDiskImage> image = CDiskImage::OpenImage(*imagePath, error);
        if (!image) {
            io.err << "veskar sysinfo: " << error << "\n";
            return kExitFailure;
        }
        if (json) {
            imageJson = PartitionsJson(*image);
        } else {
            PrintPartitions(io.out, *image);
        }
        PrintImageProblems(*image, "sysinfo", io.err);
        auto offline = CImageTarget::FromImage(std::move(image), partition, error);
        if (!offline) {
            io.err << "veskar sysinfo: " << error << "\n";
            return kExitFailure;
        }
        source = offline->RegistrySource();
        target = std::move(offline);
    } else if (const auto root = parsed.Value("--root")) {
        std::string error;
        auto offline = COfflineTarget::Open(*root, error);
        if (!offline) {
            io.err << "veskar sysinfo: " << error << "\n";
            return kExitFailure;
        }
        source = offline->RegistrySource();
        target = std::move(offline);
    } else {
        target = std::make_unique<CLiveTarget>();
    }
    if (json) {
        PrintJson(io.out, *target, source, std::move(imageJson));
        return kExitOk;
    }
    const std::string osName = target->OsName();
    Print(io.out, "Target", target->Describe());
    Print(io.out, "Registry", source);
    Print(io.out, "ComputerName", target->ComputerName());
    Print(io.out, "UserName", target->UserName());
    Print(io.out, "CpuName", target->CpuName());
    Print(io.out, "OsName", osName);
    CVeskar5Doc doc;
    COsPriceFile::ESource priceSource = COsPriceFile::kNoPrice;
    Print(io.out, "OsPrice", COsPriceFile::PriceOf(doc.GetOsPrice(), osName, &priceSource));
    Print(io.out, "OsPriceFrom", COsPriceFile::SourceText(priceSource));
    Print(io.out, "WindowsFolder", target->WindowsFolder());
    Print(io.out, "ProfileFolder", target->ProfileFolder());
    for (const SDrive& drive : target->FixedDrives()) {
        io.out << "Drive\t" << Field(drive.storedRoot) << "\t" << Field(drive.hostRoot) << "\n";
    }
    return kExitOk;
}
