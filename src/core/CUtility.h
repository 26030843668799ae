// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CDataTable.h"

// Rows of texts that SortListByColumn can sort in place: the desktop program's list controls and the
// tests implement it.
class ISortableRows {
public:
    virtual ~ISortableRows() = default;
    virtual int ColumnCount() const = 0;
    virtual int RowCount() const = 0;
    virtual std::string Text(int row, int column) const = 0;
    // Exchanges two rows completely (texts of all columns, image, state, item data).
    virtual void SwapRows(int a, int b) = 0;
    // A numeric column sorts by value (1000 after 250); others compare as text.
    virtual bool IsNumericColumn(int column) const {
        (void)column;
        return false;
    }
    // Told before the rows are sorted by a column, so that a list can mark the column and direction.
    virtual void SortedBy(int column, bool ascending) {
        (void)column;
        (void)ascending;
    }
};

// The small services every part shares. One global instance; its only state is the program folder.
class CUtility {
public:
    // String resources (LoadText).
    static constexpr int kIdsAppTitle = 57344;      // "Veskar4"
    static constexpr int kIdsHeaderVersion = 61447; // "1", the file-format version of the headers
    static constexpr int kIdsUpdateBaseUrl = 61448; // the update server's base URL, ends in "/"
    static constexpr int kIdsFileNotLoaded = 61449; // message for a file that does not load
    static constexpr int kIdsManualUrl = 61450;     // the online manual

    // The program folder, ending in "/": the folder of the running executable unless SetProgramFolder
    // (from --home or VESKAR_HOME) replaced it.
    std::string GetProgramFolder() const;
    void SetProgramFolder(const std::string& folder);
    // The settings file, VskSetting.ini in the program folder, and its one section.
    std::string GetSettingPath() const { return GetProgramFolder() + "VskSetting.ini"; }
    static constexpr const char* kSettingSection = "Setting";

    static std::string LoadText(int id);
    static std::string GetTimeStamp(bool withTime);
    static bool MakeFolder(const std::string& path);
    // The path names a folder / a regular file, links followed.
    static bool IsFolder(const std::string& path);
    static bool IsFile(const std::string& path);
    // The text without the given characters at either end (by default every ASCII white space).
    static std::string Trim(std::string_view text, std::string_view space = " \t\r\n\v\f");
    // The whole file into bytes, or FALSE with the system's reason in error. With regularOnly a folder,
    // pipe or device is refused at once instead of being waited for or read for ever.
    static bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error, bool regularOnly);
    // Opens a regular file for reading: its descriptor and size, or -1 with the reason in error. A folder,
    // a pipe or a device is refused without waiting for a writer or reading what could stream for ever.
    static int OpenDataFile(const std::string& path, uint64_t& size, std::string& error);
    // Pieces between separators; an empty piece becomes "-", an empty last piece is dropped.
    static CStringArray Split(std::string_view text, std::string_view separator);
    static void Split(std::string_view text, std::string_view separator, CStringArray& out);
    static void Split(std::string_view text, std::string_view separator, std::vector<std::string>& out);
    // How many pieces Split makes, without making them.
    static size_t CountPieces(std::string_view text, std::string_view separator);
    // How many pieces Split makes of text when it makes them as they stand, so that they give text back
    // joined by separator; 0 when a piece would be empty (Split makes it "-") or text ends with the
    // separator (Split drops that piece), and for an empty text.
    static size_t CountWholePieces(std::string_view text, char separator);
    static void DashIfEmpty(std::string& value);
    static void DashIfEmpty(CCell& value);
    static std::string GetExtension(const std::string& path);
    // path when no file has that name, else the first of "NAME_2.EXT", "NAME_3.EXT", ... that is free:
    // a default name that a run in the same second has taken already. Only a guess: the save that
    // follows must still refuse to replace (see CSafeFile::SetNoReplace) and ask again when refused.
    static std::string UnusedPath(const std::string& path);
    static std::string FlattenText(const std::string& text);
    static std::string MajorVersion(const std::string& text);
    // The list price of an operating-system edition as GetOsName names it (the machine description of a
    // scanned PC); "0" for a name without a price.
    static std::string GetOsPrice(const std::string& osName);
    static int ToInt(std::string_view text);
    // The largest count a file may hold: the Windows clients read counts into an int.
    static constexpr long long kMaxCount = 2147483647;
    // TRUE when text is all digits and at most kMaxCount: what a count may be set to.
    static bool CountFits(std::string_view text);
    // A count as a 64-bit number: -1 when the text is not all digits, kMaxCount for a larger one, so that
    // sums and products of counts cannot overflow.
    static long long ToCount(std::string_view text);
    static double ToDouble(std::string_view text);
    static std::string IntToText(int n);
    static std::string DoubleToText(double x);
    static std::string GroupThousands(double x);
    static void SortNumericTexts(CStringArray& texts, bool ascending);
    static bool SortListByColumn(int column, bool ascending, int first, int last, ISortableRows& list);
    static std::string GetCategoryLabel(const std::string& gubun, const std::string& dbId,
                                        const std::string& originalFile);

private:
    std::string m_programFolder;
};

CUtility& TheUtility();
