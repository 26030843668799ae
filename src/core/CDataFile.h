// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CDataTable.h"

class CExportSheet;
class CFileLineReader;
class CMultiTable;
class CSafeFile;
class CScrambledLines;
class CSingleTable;

// The log texts of one file kind (each is followed by detail where the log line has one).
struct SFileTexts {
    std::string cannotOpen;   // "IPT FILE OPEN FAIL : "
    std::string cannotCreate; // "IPT CREATE FAIL : " (empty for reference files)
    std::string notUnscrambled; // "CHECKLIST DECRYPT FAIL" (reference files only)
    std::string damaged;      // "IPT DAMAGED"
};

// The base of every file object. A file is a list of sections; each section is one table created by the
// concrete class in its constructor, in section order.
class CDataFile {
public:
    virtual ~CDataFile();
    virtual bool Load(const std::string& path) = 0;
    virtual bool Save(const std::string& path) = 0;
    virtual bool Commit() { return true; }
    // The cells of the spreadsheet export, for the file kinds that have one (FALSE for the others). The
    // tab-separated text and the workbook are both written from these cells.
    virtual bool MakeExportSheet(CExportSheet& /*sheet*/) { return false; }
    // First table, in section order, whose name equals the given name exactly.
    virtual CDataTable* FindTable(const std::string& name);
    // Empties every table (see CDataTable::RemoveAllRows), as before reading another file into them.
    void RemoveAllRows();

    bool IsLoaded() const { return m_bLoaded; }
    bool IsSaved() const { return m_bSaved; }
    // Saves then create their file and never replace one of that name (see CSafeFile::SetNoReplace).
    void SetCreateOnly(bool on) { m_bCreateOnly = on; }
    // The last save failed because its file exists (with SetCreateOnly).
    bool TargetExisted() const { return m_bTargetExisted; }
    void SetSaved(bool saved) { m_bSaved = saved; }
    const std::string& GetPath() const { return m_path; }
    const std::vector<std::unique_ptr<CDataTable>>& GetTables() const { return m_tables; }

    static std::string StartMarker(const std::string& name) { return name + "_START"; }
    static std::string EndMarker(const std::string& name) { return name + "_END"; }

    // Reads a whole scrambled reference file, unscrambles it and cuts it into lines (UTF-8).
    // FALSE only when the file cannot be opened or read (logs "CHECKLIST FILE OPEN FAIL : " + reason).
    static bool ReadScrambledLines(const std::string& path, std::vector<std::string>& lines);
    // Scrambling both ways with the configured key: "ScrambleKey" in section "Setting" of VskSetting.ini
    // in the program folder, read at each use; kDefaultScrambleKey when absent or empty.
    static constexpr const char* kDefaultScrambleKey = "Marquette7_Zolb!";
    static std::string ScrambleKey();
    static std::string Scramble(const std::string& plainBytes);
    static std::string Unscramble(const std::string& storedBytes);
    static void UnscrambleInPlace(std::string& bytes);

protected:
    // Section tables, created by the concrete class in section order. rejectText is the reader's
    // "... INSERT FALE : " text for a list section (empty for one-row sections).
    CSingleTable* AddSingleSection(const std::string& name, const std::string& columns);
    CMultiTable* AddMultiSection(const std::string& name, const std::string& columns,
                                 const std::string& rejectText);

    // The two-pass section-file reader (IPT, TLS, RST): byte offsets, damage rule, rejected rows logged.
    bool ReadSectionFile(const std::string& path, const SFileTexts& texts);
    // Writes every section to a temporary file beside the target, flushes it and renames it over the
    // target, so an interrupted save never destroys the previous file. Lines end CR CR LF; text is CP949.
    bool WriteSectionFile(const std::string& path, const SFileTexts& texts);
    // Asked by ReadSectionFile before it reads the rows of section index, which lie from start up to the
    // line that ends at end, in the open file fd: TRUE when the file object took the section's lines
    // itself and they are not to be read as rows. The sections before it have been read.
    virtual bool TakeSectionLines(size_t /*index*/, int /*fd*/, uint64_t /*start*/, uint64_t /*end*/) { return false; }
    // Asked by ReadSectionFile's marker pass as it meets the start marker of section index, which ends at
    // start, in the open file fd of size bytes: the file object may look at the section's rows there and
    // then, answering the bytes of rows it looked at (lines that no marker can be), which the pass then
    // goes past; 0 for none. The pass goes on as always: TakeSectionLines is still asked, and tells
    // whether what was looked at is the section.
    virtual uint64_t LookAtSectionLines(size_t /*index*/, int /*fd*/, uint64_t /*start*/, uint64_t /*size*/) { return 0; }
    // The reference-file reader: unscramble, marker pass by line index, damage rule, rows.
    bool ReadReferenceFile(const std::string& path, const SFileTexts& texts);
    // Handed the open file a reference file was just read from, when the read succeeded: a table that
    // reads its rows later reads them from this same file. Dropped (closed) by default.
    virtual void KeepReferenceReader(std::unique_ptr<CScrambledLines> /*reader*/);

    // How a row line too long to read is logged: its first bytes (CP949), then "...".
    static std::string TooLongText(std::string_view head);
    // Writes one row line: cells joined by tabs, CP949, CR CR LF.
    static void WriteRow(CSafeFile& file, const CStringArray& row);
    // Writes a row the table keeps as text (its cells joined by tabs) as WriteRow writes its cells.
    static void WriteRowText(CSafeFile& file, std::string_view text);
    // Opens the temporary file of a save of path as SetCreateOnly asks; FALSE with file's error.
    bool OpenSave(CSafeFile& file, const std::string& path);
    // Commits a save, noting whether it was refused for an existing file.
    bool CommitSave(CSafeFile& file);

    std::vector<std::unique_ptr<CDataTable>> m_tables;
    std::vector<std::string> m_rejectTexts; // parallel to m_tables
    bool m_bLoaded = false;
    bool m_bSaved = false;
    bool m_bCreateOnly = false;
    bool m_bTargetExisted = false;
    std::string m_path;

private:
    bool ReadSectionRows(CFileLineReader& reader, size_t index, uint64_t start, uint64_t end);
    void MatchReferenceMarker(std::string_view line, uint32_t index, const std::vector<std::string>& starts,
                              const std::vector<std::string>& ends);
};
