// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CCheckListFile;
class CFilterFile;
class CIptFile;
class CPackageFile;
class CTlsFile;

// Turns the registry programs that audits found ("#KEYLIST" rows of collections and IPT files) into
// drafts of reference data: the programs the checklist and the filter do not know yet, one per company,
// product and major version, with the number of PCs each was found on, as checklist rows (a new DB_ID
// each, price 0) and filter rows. The author keeps what is a product to count in the checklist and what
// is to be left out in the filter, then packs and publishes the files.
class CRefdataDraft {
public:
    struct SProgram {
        std::string company, product, version;
        // The ORIGINAL_FILE values not yet known, as first found: one product key each ("-" for an entry
        // of an installed-programs list).
        std::vector<std::string> originalFiles;
        std::string exeFile;  // the name found most often, "-" when none was found
        int pcs = 0;
        int dbId = 0;
    };

    // The reference data to compare with and to number after; any may be absent.
    void SetReference(const CCheckListFile* checkList, const CFilterFile* filter,
                      const CPackageFile* package);
    // Rows of the author's plain files (checklist.txt, filter.txt lines, UTF-8) known besides them, so
    // that drafting twice into the same files adds nothing twice.
    void AddPlainRows(const std::vector<std::string>& checkListLines,
                      const std::vector<std::string>& filterLines);

    // The registry programs of a collection: every "#KEYLIST" row, or only the rows given (0-based).
    void AddTls(CTlsFile& tls, const std::vector<int>* keyRows = nullptr);
    // The registry programs of one PC's IPT file (one made on the other platform has none that count).
    void AddIpt(const CIptFile& ipt);

    // The programs not known yet, most PCs first (then by company, product and version), numbered from
    // the next free DB_ID.
    std::vector<SProgram> Programs() const;

    // The draft rows in the plain files' layout (cells joined by tabs).
    static std::vector<std::string> CheckListRows(const std::vector<SProgram>& programs);
    static std::vector<std::string> FilterRows(const std::vector<SProgram>& programs);
    // Adds rows at the end of a section of plain lines ("#CHECKLIST", "#SWLIST"), before its end marker;
    // FALSE when the section is not there.
    static bool InsertRows(std::vector<std::string>& lines, const std::string& section,
                           const std::vector<std::string>& rows);

    // Writes the drafts into folder/checklist.txt and folder/filter.txt: added to the files there, or to
    // the plain text of the reference files in use when there are none yet; package.txt is written too
    // when missing, so that the folder can be published as it is. FALSE with the reason in error.
    static bool WriteFiles(const std::string& folder, const std::vector<SProgram>& programs,
                           const CCheckListFile& checkList, const CFilterFile* filter,
                           const CPackageFile* package, std::string& error);
    // The lines of folder/name when it exists (without line ends); FALSE when it does not.
    static bool ReadPlainLines(const std::string& path, std::vector<std::string>& lines);

private:
    struct SGroup {
        std::string company, product, version;
        std::vector<std::string> originalFiles;
        std::set<std::string> originalKeys;  // lower-cased
        std::set<std::string> pcs;
        std::map<std::string, int> exeCounts;  // by lower-cased name
        std::map<std::string, std::string> exeSpelling;
        std::vector<std::string> exeOrder;
    };
    void Add(const std::string& company, const std::string& product, const std::string& version,
             const std::string& originalFile, const std::string& pc, const std::string& exeFile);
    bool IsKnown(const std::string& key) const;

    const CCheckListFile* m_pCheckList = nullptr;
    const CFilterFile* m_pFilter = nullptr;
    std::set<int> m_usedIds;
    int m_maxId = 0;
    std::unordered_set<std::string> m_plainKeys;  // lower-cased product keys of the plain rows
    std::vector<SGroup> m_groups;
    std::unordered_map<std::string, size_t> m_groupIndex;  // lower-cased company, product, version
    int m_anonymous = 0;                                   // PCs known only by a count
};
