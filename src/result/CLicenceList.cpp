// SPDX-License-Identifier: Apache-2.0
#include "result/CLicenceList.h"

#include <map>
#include <sstream>

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "result/CQuantityRules.h"
#include "result/CRstFile.h"

namespace {

const char* const kBlanks = " \t\r\v\f";

} // namespace

bool CLicenceList::IsCount(const std::string& text) {
    // Any length: a number too large for a count is the quantity rules' to refuse, with their message.
    return !text.empty() && CUtility::ToCount(text) >= 0;
}

std::vector<CLicenceList::SLine> CLicenceList::Parse(const std::string& text) {
    std::vector<SLine> lines;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = CUtility::Trim(raw, kBlanks);
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = CUtility::Trim(line.substr(3), kBlanks);
        if (line.empty() || line[0] == '#') continue;
        SLine entry;
        entry.lineNo = lineNo;
        // The count is the last field: a program name may itself hold "=" or a tab.
        size_t tab = line.rfind('\t');
        size_t cut = tab != std::string::npos ? tab : line.rfind('=');
        if (cut == std::string::npos) {
            entry.name = line;
            entry.outcome = kMalformed;
            entry.message = "expected \"program name<TAB>count\" or \"program name = count\"";
        } else {
            entry.name = CUtility::Trim(line.substr(0, cut), kBlanks);
            entry.count = CUtility::Trim(line.substr(cut + 1), kBlanks);
            if (entry.name.empty()) {
                entry.outcome = kMalformed;
                entry.message = "no program name before the count";
            }
        }
        lines.push_back(entry);
    }
    return lines;
}

std::string CLicenceList::ProgramName(const CStringArray& swRow) {
    std::string name = swRow[CRstFile::kSwProduct];
    if (swRow[CRstFile::kSwGubun] == "2") name += " (MAC)";
    return name;
}

std::vector<int> CLicenceList::FindPrograms(CRstFile& rst, const std::string& name) {
    std::vector<int> found;
    const CMultiTable& sw = *rst.GetSwTable();
    for (int r = 0; r < sw.GetCount(); ++r) {
        const CStringArray& row = *sw.GetRow(r);
        if (row[CRstFile::kSwDelete] == "N" && ProgramName(row) == name) found.push_back(r);
    }
    return found;
}

void CLicenceList::Apply(CRstFile& rst, std::vector<SLine>& lines) {
    // An index by name: a list as long as the result would otherwise scan the programs once a line.
    std::map<std::string, std::vector<int>> byName;
    const CMultiTable& sw = *rst.GetSwTable();
    for (int r = 0; r < sw.GetCount(); ++r) {
        const CStringArray& row = *sw.GetRow(r);
        if (row[CRstFile::kSwDelete] == "N") byName[ProgramName(row)].push_back(r);
    }
    std::map<int, int> appliedOnLine;
    CQuantityRules rules(rst);
    for (SLine& line : lines) {
        if (line.outcome != kApplied) continue;
        if (!IsCount(line.count)) {
            line.outcome = kNotACount;
            line.message = "the count must be a number, not \"" + line.count + "\"";
            continue;
        }
        auto it = byName.find(line.name);
        if (it == byName.end()) {
            line.outcome = kUnknownName;
            line.message = "the result lists no program \"" + line.name + "\"";
            continue;
        }
        if (it->second.size() > 1) {
            line.outcome = kAmbiguousName;
            line.message = "\"" + line.name + "\" names " + std::to_string(it->second.size()) +
                           " programs of the result: set them one by one with --seq";
            continue;
        }
        line.program = it->second.front();
        // Two counts for one program are a mistake in the list; a line that was refused does not count.
        if (auto applied = appliedOnLine.find(line.program); applied != appliedOnLine.end()) {
            line.outcome = kListedTwice;
            line.message = "\"" + line.name + "\" is listed already on line " + std::to_string(applied->second);
            continue;
        }
        SQuantityEdit edit = rules.Apply(line.program, CQuantityRules::kGenuine, line.count);
        if (!edit.accepted) {
            line.outcome = kRefusedCount;
            line.message = edit.message;
            continue;
        }
        appliedOnLine.emplace(line.program, line.lineNo);
    }
}

bool CLicenceList::AllApplied(const std::vector<SLine>& lines) {
    for (const SLine& line : lines) {
        if (line.outcome != kApplied) return false;
    }
    return true;
}
