// SPDX-License-Identifier: Apache-2.0
#include "cli/CJsonOutput.h"

#include <nlohmann/json.hpp>

#include "core/CDataFile.h"
#include "core/CDataTable.h"
#include "result/CResultTotals.h"

void CJsonOutput::Print(std::ostream& out, const Json& value) {
    out << value.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

CJsonOutput::Json CJsonOutput::Sections(const CDataFile& file) {
    Json sections = Json::object();
    for (const auto& table : file.GetTables()) {
        std::string name = table->GetName();
        // Only one leading "#" is dropped.
        if (!name.empty() && name.front() == '#') name.erase(0, 1);
        const CStringArray& columns = table->GetColumns();
        Json rows = Json::array();
        for (int r = 0; r < table->GetCount(); ++r) {
            Json row = Json::object();
            for (size_t c = 0; c < columns.size(); ++c) {
                // When two columns share a name, the later cell overwrites the earlier in that
                // row's object.
                row[std::string(std::string_view(columns[c]))] =
                    std::string(table->GetText(r, static_cast<int>(c)));
            }
            rows.push_back(std::move(row));
        }
        // When two tables end up with the same name, the later one replaces the earlier one's
        // rows. Its key stays where the first was added.
        sections[name] = std::move(rows);
    }
    return sections;
}

void CJsonOutput::PrintFile(std::ostream& out, const CDataFile& file, const char* kind,
                            const SResultTotals* totals) {
    Json value = Json::object();
    value["file"] = file.GetPath();
    value["kind"] = kind;
    value["sections"] = Sections(file);
    // Without totals the key is absent, not null.
    if (totals != nullptr) {
        value["totals"] = {{"pcs", totals->pcs},
                           {"programs", totals->programs},
                           {"installed", totals->installed},
                           {"genuine", totals->genuine},
                           {"copies", totals->copies},
                           {"genuineRate", totals->genuineRate},
                           {"copyRate", totals->copyRate},
                           {"unlicensedAmount", totals->unlicensedAmount}};
    }
    Print(out, value);
}
