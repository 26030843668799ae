// SPDX-License-Identifier: Apache-2.0
#include "collect/CRefdataDraft.h"

#include <algorithm>

#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CSafeFile.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "refdata/CCheckListFile.h"
#include "refdata/CFilterFile.h"
#include "refdata/CPackageFile.h"
#include "scan/CIptFile.h"

namespace {

// The product key: the same four cells a filter row holds and the second to fifth cells of a
// checklist row.
std::string JoinKey(const std::string& company, const std::string& product, const std::string& version,
                    const std::string& originalFile) {
    return company + "\t" + product + "\t" + version + "\t" + originalFile;
}

// The cells of the rows between a section's markers.
std::vector<CStringArray> SectionRows(const std::vector<std::string>& lines, const std::string& section) {
    std::vector<CStringArray> rows;
    bool inside = false;
    for (const std::string& line : lines) {
        // Markers must match the whole line; lines before a start marker or after an end marker
        // are skipped, and a later start opens the section again.
        if (line == section + "_START") {
            inside = true;
        } else if (line == section + "_END") {
            inside = false;
        } else if (inside) {
            rows.push_back(CUtility::Split(line, "\t"));
        }
    }
    return rows;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A file's text split into lines, and the line end it uses ("\r\n" when its first line has one).
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& eol) {
    std::string text, error;
    if (!CUtility::ReadFileBytes(path, text, error, true)) return false;
    lines.clear();
    eol = "\n";
    size_t pos = 0;
    // Splits on '\n'; a last line without one is still read and a trailing '\n' adds no empty
    // line: "a\r\nb\n" gives "a", "b" with eol "\r\n".
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        std::string line = text.substr(pos, lf - pos);
        // Every line loses a closing '\r', but only the first line decides the line end written
        // back.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            if (lines.empty()) eol = "\r\n";
        }
        lines.push_back(std::move(line));
        pos = lf + 1;
    }
    return true;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, const std::string& eol,
                std::string& error) {
    std::string text;
    // Each line, the last one too, ends with eol.
    for (const std::string& line : lines) text += line + eol;
    CSafeFile out;
    // Stops at the first step that fails and reports the path with out.Error().
    if (!out.Open(path) || !out.Write(text) || !out.Commit()) {
        error = "cannot write " + path + ": " + out.Error();
        return false;
    }
    return true;
}

// The plain lines the author keeps in folder/name, else those of the reference file in use, else the
// empty file of that kind.
void StartingLines(const std::string& path, const std::string& inUse, const std::string& section,
                   std::vector<std::string>& lines, std::string& eol) {
    // A plain file already in the folder wins and keeps its own line end.
    if (ReadLines(path, lines, eol)) return;
    // ReadLines can fail before it sets eol, so it is reset; lines from the other two sources are
    // written with '\n'.
    eol = "\n";
    if (!inUse.empty() && CDataFile::ReadScrambledLines(inUse, lines)) return;
    // The skeleton's section is empty but has both markers, so InsertRows always finds it.
    lines = {"#HEADER_START", "1", "#HEADER_END", section + "_START", section + "_END"};
}

}  // namespace

void CRefdataDraft::SetReference(const CCheckListFile* checkList, const CFilterFile* filter,
                                 const CPackageFile* package) {
    m_pCheckList = checkList;
    m_pFilter = filter;
    if (checkList) {
        const CMultiTable& list = *checkList->GetList();
        for (int i = 0; i < list.GetCount(); ++i) {
            // New DB_IDs are numbered after the highest checklist DB_ID seen.
            m_maxId = std::max(m_maxId, CUtility::ToInt((*list.GetRow(i))[CCheckListFile::kDbId]));
        }
    }
    // Package ids live beside product ids in collections and results: a new product must not take one.
    if (package) {
        if (const CDataTable* packages = const_cast<CPackageFile*>(package)->FindTable("#PACKAGE")) {
            for (int i = 0; i < packages->GetCount(); ++i)
                m_usedIds.insert(CUtility::ToInt(packages->GetCell(i, "DB_ID")));
        }
    }
}

void CRefdataDraft::AddPlainRows(const std::vector<std::string>& checkListLines,
                                 const std::vector<std::string>& filterLines) {
    for (const CStringArray& row : SectionRows(checkListLines, "#CHECKLIST")) {
        // Only rows with the nine cells CheckListRows writes are read: id, four key cells, exe
        // file, company, shown name and price. Their ids raise m_maxId, so a second draft numbers
        // after the first.
        if (row.size() != 9) continue;
        m_maxId = std::max(m_maxId, CUtility::ToInt(row[0]));
        // Keys are lower-cased, as IsKnown lowers the key it looks for among them.
        m_plainKeys.insert(AsciiLower(JoinKey(row[1], row[2], row[3], row[4])));
    }
    for (const CStringArray& row : SectionRows(filterLines, "#SWLIST")) {
        // A filter row is the four-cell key itself.
        if (row.size() == 4) m_plainKeys.insert(AsciiLower(JoinKey(row[0], row[1], row[2], row[3])));
    }
}

void CRefdataDraft::Add(const std::string& company, const std::string& product, const std::string& version,
                        const std::string& originalFile, const std::string& pc, const std::string& exeFile) {
    // Groups ignore ASCII case; the spelling of the first row seen is the one kept.
    const std::string groupKey = AsciiLower(company + "\t" + product + "\t" + version);
    // emplace gives the existing index for a known group; a new group gets the next index, which
    // the push_back below fills.
    auto [it, added] = m_groupIndex.emplace(groupKey, m_groups.size());
    if (added) m_groups.push_back({company, product, version, {}, {}, {}, {}, {}, {}});
    SGroup& group = m_groups[it->second];
    // Original files are also kept once regardless of case, in first-found order and spelling.
    if (group.originalKeys.insert(AsciiLower(originalFile)).second)
        group.originalFiles.push_back(originalFile);
    // pcs is a set, so one PC text counts once however many rows carry it.
    group.pcs.insert(pc);
    // Empty and "-" exe names give no vote for the program's exe file.
    if (exeFile.empty() || exeFile == "-") return;
    const std::string exe = AsciiLower(exeFile);
    // On a name's first count its spelling and place in order are noted; Programs uses that order
    // to break ties.
    if (group.exeCounts[exe]++ == 0) {
        group.exeSpelling[exe] = exeFile;
        group.exeOrder.push_back(exe);
    }
}

void CRefdataDraft::AddTls(CTlsFile& tls, const std::vector<int>* keyRows) {
    const CMultiTable& keys = *tls.GetKeyTable();
    const CMultiTable& users = *tls.GetUserTable();
    const CMultiTable& history = *tls.GetHistoryTable();
    std::vector<int> all;
    // With no rows given every key row is taken, through a local list that keyRows then points at.
    if (!keyRows) {
        for (int i = 0; i < keys.GetCount(); ++i) all.push_back(i);
        keyRows = &all;
    }
    for (const int row : *keyRows) {
        // Row numbers outside the key table are skipped.
        if (row < 0 || row >= keys.GetCount()) continue;
        const std::string company = keys.GetCell(row, "COMPANY"), product = keys.GetCell(row, "PRODUCT");
        const std::string version = keys.GetCell(row, "VERSION"),
                          original = keys.GetCell(row, "ORIGINAL_FILE");
        // The collection's history rows with status "2" whose list id is this key row's number as
        // text.
        const std::vector<int>& found = tls.HistoryRows("2", CUtility::IntToText(row));
        for (const int h : found) {
            const int user = CUtility::ToInt(history.GetCell(h, "USERINFO_ID"));
            // A history row without a valid user gets a fresh "#n" text, so it counts as a PC of
            // its own.
            const std::string pc =
                user >= 0 && user < users.GetCount()
                    ? users.GetCell(user, "GROUP_NAME") + "\t" + users.GetCell(user, "PC_NAME")
                    : "#" + std::to_string(++m_anonymous);
            Add(company, product, version, original, pc, history.GetCell(h, "EXE_FILE"));
        }
        // A collection whose history was cut still says on how many PCs the program was counted.
        const int counted = CUtility::ToInt(keys.GetCell(row, "COUNT"));
        // Pads up to COUNT with fresh PCs: 3 history rows and a COUNT of 5 add two "#n" PCs; a
        // COUNT at or below the history rows adds none.
        for (int i = static_cast<int>(found.size()); i < counted; ++i) {
            Add(company, product, version, original, "#" + std::to_string(++m_anonymous), "-");
        }
    }
}

void CRefdataDraft::AddIpt(const CIptFile& ipt) {
    // The collection leaves out the registry programs of the other platform's files, and so do drafts.
    if (ipt.GetHeaderTable()->GetCell(0, "VeskarVer") == "6") return;
    const CSingleTable& user = *ipt.GetUserTable();
    // Every row of one IPT file shares one PC text, so a program found there adds one PC at most.
    const std::string pc = user.GetCell(0, "GROUP_NAME") + "\t" + user.GetCell(0, "PC_NAME");
    const CMultiTable& keys = *ipt.GetKeyTable();
    for (int i = 0; i < keys.GetCount(); ++i) {
        Add(keys.GetCell(i, "COMPANY"), keys.GetCell(i, "PRODUCT"), keys.GetCell(i, "VERSION"),
            keys.GetCell(i, "ORIGINAL_FILE"), pc, keys.GetCell(i, "EXE_FILE"));
    }
}

bool CRefdataDraft::IsKnown(const std::string& key) const {
    // Known means found by the checklist, the filter or the plain rows; only the plain rows are
    // compared lower-cased here.
    return (m_pCheckList && m_pCheckList->FindProduct(key) >= 0) ||
           (m_pFilter && m_pFilter->FindFilter(key) >= 0) || m_plainKeys.count(AsciiLower(key)) > 0;
}

std::vector<CRefdataDraft::SProgram> CRefdataDraft::Programs() const {
    std::vector<SProgram> programs;
    for (const SGroup& group : m_groups) {
        SProgram program{
            group.company, group.product, group.version, {}, "-", static_cast<int>(group.pcs.size()), 0};
        for (const std::string& original : group.originalFiles) {
            if (!IsKnown(JoinKey(group.company, group.product, group.version, original))) {
                program.originalFiles.push_back(original);
            }
        }
        // A group whose original files are all known drafts nothing.
        if (program.originalFiles.empty()) continue;
        int best = 0;
        for (const std::string& exe : group.exeOrder) {
            const int count = group.exeCounts.at(exe);
            // Strictly greater keeps the first-found name on a tie: counts a:2, b:2 pick a; no
            // votes leave "-".
            if (count > best) {
                best = count;
                program.exeFile = group.exeSpelling.at(exe);
            }
        }
        programs.push_back(std::move(program));
    }
    std::stable_sort(programs.begin(), programs.end(), [](const SProgram& a, const SProgram& b) {
        // Most PCs first; equal counts fall back to company, product and version ignoring case,
        // and stable_sort keeps group order where those are equal too.
        if (a.pcs != b.pcs) return a.pcs > b.pcs;
        return AsciiLower(JoinKey(a.company, a.product, a.version, "")) <
               AsciiLower(JoinKey(b.company, b.product, b.version, ""));
    });
    int next = m_maxId;
    for (SProgram& program : programs) {
        // Ids go up from m_maxId skipping package ids: with m_maxId 100 and package id 101 the
        // programs get 102, 103 and on.
        do {
            ++next;
        } while (m_usedIds.count(next) > 0);
        program.dbId = next;
    }
    return programs;
}

std::vector<std::string> CRefdataDraft::CheckListRows(const std::vector<SProgram>& programs) {
    std::vector<std::string> rows;
    for (const SProgram& p : programs) {
        // Shown names carry the version, as the checklist's own rows do.
        std::string shown = p.product;
        // Product "Tool" with version "5" is shown as "Tool 5"; "Tool 5" stays as it is, and
        // version "-" adds nothing.
        if (p.version != "-" && !EndsWith(shown, p.version)) shown += " " + p.version;
        for (const std::string& original : p.originalFiles) {
            // One row per unknown original file, all with the program's DB_ID, exe file and shown
            // name; the last cell is the price 0.
            rows.push_back(std::to_string(p.dbId) + "\t" +
                           JoinKey(p.company, p.product, p.version, original) + "\t" + p.exeFile + "\t" +
                           p.company + "\t" + shown + "\t0");
        }
    }
    return rows;
}

std::vector<std::string> CRefdataDraft::FilterRows(const std::vector<SProgram>& programs) {
    std::vector<std::string> rows;
    for (const SProgram& p : programs) {
        for (const std::string& original : p.originalFiles) {
            rows.push_back(JoinKey(p.company, p.product, p.version, original));
        }
    }
    return rows;
}

bool CRefdataDraft::InsertRows(std::vector<std::string>& lines, const std::string& section,
                               const std::vector<std::string>& rows) {
    const auto end = std::find(lines.begin(), lines.end(), section + "_END");
    // The first end marker must have a start marker before it, or nothing is inserted.
    if (end == lines.end() || std::find(lines.begin(), end, section + "_START") == end) return false;
    // Rows go in before the end marker, after any rows already there.
    lines.insert(end, rows.begin(), rows.end());
    return true;
}

bool CRefdataDraft::ReadPlainLines(const std::string& path, std::vector<std::string>& lines) {
    std::string eol;
    // The line end is read but not handed back.
    return ReadLines(path, lines, eol);
}

bool CRefdataDraft::WriteFiles(const std::string& folder, const std::vector<SProgram>& programs,
                               const CCheckListFile& checkList, const CFilterFile* filter,
                               const CPackageFile* package, std::string& error) {
    // A missing folder is made; an existing one is used as it is.
    if (!CUtility::IsFolder(folder) && !CUtility::MakeFolder(folder)) {
        error = "cannot make the folder " + folder;
        return false;
    }
    struct SFile {
        const char* name;
        const char* section;
        std::string inUse;
        std::vector<std::string> rows;
    };
    const SFile files[] = {
        {"checklist.txt", "#CHECKLIST", checkList.GetPath(), CheckListRows(programs)},
        {"filter.txt", "#SWLIST", filter ? filter->GetPath() : std::string(), FilterRows(programs)}};
    for (const SFile& file : files) {
        const std::string path = folder + "/" + file.name;
        std::vector<std::string> lines;
        std::string eol;
        // Each file starts from the folder's own copy when there is one, so repeated drafts add to
        // it.
        StartingLines(path, file.inUse, file.section, lines, eol);
        if (!InsertRows(lines, file.section, file.rows)) {
            error = path + ": no " + file.section + " section to add to";
            return false;
        }
        // The lines go back with the line end they were read with.
        if (!WriteLines(path, lines, eol, error)) return false;
    }
    const std::string packagePath = folder + "/package.txt";
    std::vector<std::string> lines;
    // package.txt is only written when absent and readable from the package in use; in any other
    // case the call succeeds without it.
    if (package && !CUtility::IsFile(packagePath) &&
        CDataFile::ReadScrambledLines(package->GetPath(), lines)) {
        return WriteLines(packagePath, lines, "\n", error);
    }
    return true;
}
