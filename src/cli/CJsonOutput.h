// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <nlohmann/json_fwd.hpp>
#include <ostream>

class CDataFile;
struct SResultTotals;

// The --json output of the commands: UTF-8 JSON, keys in the order they were added, for scripts. The key
// names are kept stable (the manual page lists them); a new one may be added, none renamed.
class CJsonOutput {
public:
    using Json = nlohmann::ordered_json;

    // The value, indented by two, and a newline. Bytes that are not UTF-8 (from a damaged file) become
    // U+FFFD, so the output always parses.
    static void Print(std::ostream& out, const Json& value);
    // Every section of a loaded file, in file order: {"SWLIST": [{"COLUMN": "cell", ...}, ...], ...}, named
    // without the "#" the file gives them, each row an object keyed by the section's columns.
    static Json Sections(const CDataFile& file);
    // "veskar show --json": {"file": path, "kind": "ipt"|"tls"|"rst", "sections": Sections(file)} and, for
    // a result, "totals" with its figures.
    static void PrintFile(std::ostream& out, const CDataFile& file, const char* kind,
                          const SResultTotals* totals = nullptr);
};
