// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "core/CDataFile.h"

class CSingleTable;
class CMultiTable;

// The result of scanning one PC: who and what the PC is and which programs were found on it.
// Five sections in this order: "#HEADER", "#USERINFO", "#SWLIST", "#KEYLIST", "#ADDLIST".
//
// After a successful Save or Load the object counts as "open" (IsLoaded) on the file in GetPath(), and
// Commit writes programs added by hand into that file. Every write goes to a temporary file beside the
// target that is renamed over it, so an interrupted save or commit never leaves a torn IPT file.
class CIptFile : public CDataFile {
public:
    static constexpr const char* kHeader = "#HEADER";
    static constexpr const char* kUserInfo = "#USERINFO";
    static constexpr const char* kSwList = "#SWLIST";
    static constexpr const char* kKeyList = "#KEYLIST";
    static constexpr const char* kAddList = "#ADDLIST";

    static constexpr const char* kHeaderColumns = "VeskarVer\tStartTime\tCheckListVer";
    static constexpr const char* kUserColumns =
        "GROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tMANAGE_NO";
    static constexpr const char* kSwColumns = "DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\t"
                                              "DISP_COMPANY\tDISP_PRODUCT\tPRICE\tPATH";
    static constexpr const char* kKeyColumns = "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tPATH";

    CIptFile();
    ~CIptFile() override;

    // Reads an IPT file into the (empty) tables. FALSE with "IPT FILE OPEN FAIL : " or "IPT DAMAGED".
    bool Load(const std::string& path) override;
    // Writes all five sections to the file of that name in the IPT work folder (CheckOut/IPT under the
    // program folder), replacing any file of that name.
    bool Save(const std::string& name) override;
    // Writes the "#ADDLIST" section into the open file after programs were added by hand; the bytes of
    // the earlier sections stay exactly as they are in the file.
    bool Commit() override;

    // Moves the "#SWLIST" rows of the major vendors to the front, in the order they were found.
    void OrderByVendor();
    // The tab-separated export for a spreadsheet (".xls" or ".txt"). On failure the system's
    // description of the error is in GetErrorText() for the caller to show.
    bool ExportText(const std::string& path);
    // The cells of that export: the user information, a blank row, then the programs of "#SWLIST",
    // "#KEYLIST" and "#ADDLIST" (category 1, 2, 3) under their header.
    bool MakeExportSheet(CExportSheet& sheet) override;
    const std::string& GetErrorText() const { return m_errorText; }

    CSingleTable* GetHeaderTable() const { return m_pHeader; }
    CSingleTable* GetUserTable() const { return m_pUser; }
    CMultiTable* GetSwTable() const { return m_pSwList; }
    CMultiTable* GetKeyTable() const { return m_pKeyList; }
    CMultiTable* GetAddTable() const { return m_pAddList; }

    // The folder IPT files are saved in, ending without a separator.
    static std::string GetIptFolder();
    // The display label of a PC_KINDS value: "브랜드 PC" for "0", else "조립 PC".
    static std::string PcKindLabel(const std::string& pcKinds);

private:
    static const SFileTexts& Texts();

    CSingleTable* m_pHeader = nullptr;
    CSingleTable* m_pUser = nullptr;
    CMultiTable* m_pSwList = nullptr;
    CMultiTable* m_pKeyList = nullptr;
    CMultiTable* m_pAddList = nullptr;
    std::string m_errorText;
};
