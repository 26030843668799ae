// SPDX-License-Identifier: Apache-2.0
#include <functional>
#include <iomanip>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CArgs.h"
#include "cli/CJsonOutput.h"
#include "core/CKeepLogLines.h"
#include "cli/CliCommand.h"
#include "core/CDataTable.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"

namespace {

// name serves as both the label printed and, for an optional file, the file name looked for in the
// program folder; get loads the file through the document and gives nullptr when it cannot be
// used.
struct SCheckedFile {
    const char* name;
    std::function<CReferenceFile*(CVeskar5Doc&)> get;
    bool optional = false; // its absence is no failure
};

// Prints one file's report, or with json adds it there as an object; answers whether it loaded.
bool CheckOne(CVeskar5Doc& doc, const SCheckedFile& checked, std::ostream& out, CJsonOutput::Json* json) {
    // An optional file is first looked for by path, so an absent one is reported as fine without
    // loading; one that is there but broken still fails.
    if (checked.optional && !CUtility::IsFile(TheUtility().GetProgramFolder() + checked.name)) {
        if (json) {
            json->push_back({{"name", checked.name}, {"ok", true}, {"absent", true}});
        } else {
            out << checked.name << ": absent (optional)\n";
        }
        return true;
    }
    std::vector<std::string> logged;
    CReferenceFile* file = nullptr;
    {
        // keep gathers the log lines written while get loads; the block closes right after, so
        // nothing logged later mixes in.
        CKeepLogLines keep;
        file = checked.get(doc);
        logged = keep.Lines();
    }
    if (json) {
        // ok mirrors whether get gave a file; version and per-section row counts are added only
        // then.
        CJsonOutput::Json entry = {{"name", checked.name}, {"ok", file != nullptr}};
        if (file) {
            entry["version"] = file->GetVersion();
            CJsonOutput::Json sections = CJsonOutput::Json::object();
            // sections maps each table's name to its row count.
            for (const auto& table : file->GetTables()) sections[table->GetName()] = table->GetCount();
            entry["sections"] = std::move(sections);
        }
        // A file that loaded lists the lines it rejected, one that failed the log lines that say why.
        entry[file ? "rejected" : "errors"] = logged;
        json->push_back(std::move(entry));
        return file != nullptr;
    }
    if (!file) {
        out << checked.name << ": FAILED\n";
        for (const std::string& line : logged) out << "  " << line << "\n";
        return false;
    }
    const std::string version = file->GetVersion();
    // An empty version prints as (none).
    out << checked.name << ": version " << (version.empty() ? "(none)" : version) << "\n";
    for (const auto& table : file->GetTables()) {
        const int rows = table->GetCount();
        // Name left-aligned in 12 columns, count right-aligned in 8, and "row" only for exactly 1.
        out << "  " << std::left << std::setw(12) << table->GetName() << std::right << std::setw(8) << rows
            << (rows == 1 ? " row\n" : " rows\n");
    }
    // Rejected lines do not stop the program from using the file, but an author wants to see them.
    for (const std::string& line : logged) out << "  rejected: " << line << "\n";
    return true;
}

}  // namespace

int RefdataCheck(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar refdata check [--json]\n\n"
        "Loads checklist.dat, edition.dat, filter.dat and package.dat from the home folder as the program\n"
        "does and prints, per file, its version and the row count of each section, with any line that was\n"
        "rejected. A file that cannot be used prints why (the activity-log lines of the failure).\n"
        "osprice.dat (operating-system prices) is optional: without it the line says \"absent\".\n"
        "Exit status 1 when any file cannot be used.\n\n"
        "  --json   print the same as JSON: {\"home\", \"files\": [{\"name\", \"ok\", \"version\", \"sections\",\n"
        "           \"rejected\" or \"errors\"}]} (see veskar(1))\n";
    CArgs parsed(args, {}, {"--json"});
    if (parsed.WantsHelp()) {
        io.out << usage;
        return kExitOk;
    }
    if (!parsed.Ok() || !parsed.Positional().empty()) {
        io.err << (parsed.Ok() ? std::string("veskar refdata check: takes no arguments") : parsed.Error())
               << "\n\n"
               << usage;
        return kExitUsage;
    }
    // This order is the order printed; only osprice.dat has optional set, by the third member
    // true.
    const std::vector<SCheckedFile> files = {
        {CVeskar5Doc::kCheckListName, [](CVeskar5Doc& d) -> CReferenceFile* { return d.GetCheckList(); }},
        {CVeskar5Doc::kEditionName, [](CVeskar5Doc& d) -> CReferenceFile* { return d.GetEdition(); }},
        {CVeskar5Doc::kFilterName, [](CVeskar5Doc& d) -> CReferenceFile* { return d.GetFilter(); }},
        {CVeskar5Doc::kPackageName, [](CVeskar5Doc& d) -> CReferenceFile* { return d.GetPackage(); }},
        {CVeskar5Doc::kOsPriceName, [](CVeskar5Doc& d) -> CReferenceFile* { return d.GetOsPrice(); }, true},
    };
    CVeskar5Doc doc;
    int failed = 0;
    const bool json = parsed.Has("--json");
    CJsonOutput::Json checked = CJsonOutput::Json::array();
    // Each FALSE from CheckOne adds one to failed; an absent optional file counts as loaded.
    for (const SCheckedFile& f : files) failed += CheckOne(doc, f, io.out, json ? &checked : nullptr) ? 0 : 1;
    // In JSON mode the reports are collected and printed once, with the program folder as home;
    // text mode printed them as it went.
    if (json) CJsonOutput::Print(io.out, {{"home", TheUtility().GetProgramFolder()}, {"files", checked}});
    if (failed == 0) return kExitOk;
    // The summary goes to standard error in both modes, after any JSON, and says how many of the
    // five files failed.
    io.err << "veskar refdata check: " << failed << " of " << files.size() << " files in "
           << TheUtility().GetProgramFolder() << " cannot be used\n";
    return kExitFailure;
}
