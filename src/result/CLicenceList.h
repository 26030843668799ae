// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "core/CDataTable.h"

class CRstFile;

// A list of owned licences by program name, in one of two forms:
//
// - lines "name<TAB>count" or "name = count", "#" starting a comment line, blank lines ignored; one line
//   a program, whose count becomes its genuine count;
// - purchase records: a CSV file (RFC 4180: commas, fields in double quotes where they hold a comma, a
//   quote or a line break, quotes doubled inside) whose header row names its columns, in Korean or
//   English: the program name and the count, and optionally the purchase date, the expiry date, the
//   order number and the vendor. Several records of one program add up; a record whose licence expired
//   before the result's audit date is not counted; a sum above the installations sets the genuine count
//   to the installed count and leaves the rest over as a surplus.
//
// Names are the result's program names as the reports and `veskar show` print them (a program of the
// Macintosh PCs carries " (MAC)"); a name that is not found exactly is matched ignoring letter case and
// runs of blanks, and one not found at all is reported with the closest names the result has.
class CLicenceList {
public:
    enum EOutcome {
        kApplied,
        kUnknownName,
        kAmbiguousName,
        kRefusedCount,
        kNotACount,
        kMalformed,
        kListedTwice,
        kExpired,  // a purchase record whose licence ran out before the audit date: reported, not counted
        kBadDate,
    };

    struct SLine {
        int lineNo = 0;
        std::string name;
        std::string count;
        EOutcome outcome = kApplied;
        std::string message;  // why the line was not applied
        int program = -1;     // the "#SWLIST" row, when found
        // Purchase records only.
        bool purchase = false;
        std::string purchaseDate, expiryDate, order, vendor;
        // What the line came to, for the report of an applied or expired record ("+3, 정품수량 8").
        std::string note;
    };

    // The lines that name a program; a line without a separator comes back kMalformed. A text whose
    // first row is a CSV header naming a program and a count column is read as purchase records.
    static std::vector<SLine> Parse(const std::string& text);
    // TRUE when the text's first row is such a header.
    static bool IsPurchaseList(const std::string& text);

    // The name a program row goes by: PRODUCT, and " (MAC)" for the Macintosh PCs' programs.
    static std::string ProgramName(const CStringArray& swRow);
    // The live rows ("DELETE" "N") of the result with this name.
    static std::vector<int> FindPrograms(CRstFile& rst, const std::string& name);
    // A name as names are matched when not found exactly: ASCII letters in lower case, blanks at the ends
    // dropped and each run of blanks inside made one space.
    static std::string MatchKey(const std::string& name);

    // A count as a person types it: decimal digits only, nothing else ("5x", "-1", "" are not counts).
    static bool IsCount(const std::string& text);
    // A date written YYYY-MM-DD, YYYY.MM.DD or YYYY/MM/DD (one-digit months and days, and a final "."
    // allowed) as "YYYY-MM-DD"; empty when it is not a real date.
    static std::string NormalDate(const std::string& text);
    // The day the result stands for, as "YYYY-MM-DD": the audit date of its company row (REGU_DATE) when
    // that holds a date, else the day its file was last written, else today.
    static std::string AuditDate(const CRstFile& rst);

    // Checks every line against the result and, where the quantity rules accept it, sets the genuine
    // count in rst. The caller decides from the outcomes whether to save.
    static void Apply(CRstFile& rst, std::vector<SLine>& lines);
    // The same, with purchase records judged against this audit date ("YYYY-MM-DD").
    static void Apply(CRstFile& rst, std::vector<SLine>& lines, const std::string& auditDate);
    // TRUE when no line was refused (an expired record is not a refusal).
    static bool AllApplied(const std::vector<SLine>& lines);
    static bool IsRefused(const SLine& line) { return line.outcome != kApplied && line.outcome != kExpired; }
};
