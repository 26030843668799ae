// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "core/CDataTable.h"

class CRstFile;

// A list of owned licences by program name, one line a program: "name<TAB>count" or "name = count",
// "#" starting a comment line, blank lines ignored. Names are the result's program names exactly as the
// reports and `veskar show` print them; a program of the Macintosh PCs carries " (MAC)".
class CLicenceList {
public:
    enum EOutcome { kApplied, kUnknownName, kAmbiguousName, kRefusedCount, kNotACount, kMalformed, kListedTwice };

    struct SLine {
        int lineNo = 0;
        std::string name;
        std::string count;
        EOutcome outcome = kApplied;
        std::string message; // why the line was not applied
        int program = -1;    // the "#SWLIST" row, when found
    };

    // The lines that name a program; a line without a separator comes back kMalformed.
    static std::vector<SLine> Parse(const std::string& text);

    // The name a program row goes by: PRODUCT, and " (MAC)" for the Macintosh PCs' programs.
    static std::string ProgramName(const CStringArray& swRow);
    // The live rows ("DELETE" "N") of the result with this name.
    static std::vector<int> FindPrograms(CRstFile& rst, const std::string& name);

    // A count as a person types it: decimal digits only, nothing else ("5x", "-1", "" are not counts).
    static bool IsCount(const std::string& text);

    // Checks every line against the result and, where the quantity rules accept it, sets the genuine
    // count in rst. The caller decides from the outcomes whether to save.
    static void Apply(CRstFile& rst, std::vector<SLine>& lines);
    static bool AllApplied(const std::vector<SLine>& lines);
};
