// SPDX-License-Identifier: Apache-2.0
#include "scan/CIptFile.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <tuple>

#include "app/CWorkFolders.h"

#include "core/CExportSheet.h"
#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSafeFile.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"

namespace {

// The vendors whose rows lead "#SWLIST", in this order.
const std::array<const char*, 10> kVendors = {
    "Microsoft", "Adobe", "Symantec", "Borland", "Quark",
    "한글과컴퓨터", "세중나모인터렉티브", "안철수연구소", "이스트소프트", "인텔리코리아",
};

bool IsMajorVendor(const std::string& company) {
    // Both sides go through AsciiLower, so "ADOBE" matches "Adobe". The Korean names must match
    // byte for byte.
    const std::string lower = AsciiLower(company);
    for (const char* vendor : kVendors) {
        if (lower == AsciiLower(vendor)) return true;
    }
    return false;
}

// The first count bytes of a file, or FALSE with the reason.
bool ReadPrefix(const std::string& path, uint32_t count, std::string& bytes, std::string& error) {
    // Binary mode keeps the bytes exactly as stored, since Commit copies them unchanged. errno is
    // read right after the failed open.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::error_code(errno, std::system_category()).message();
        return false;
    }
    bytes.resize(count);
    in.read(bytes.data(), count);
    // A short read means the file shrank since its section positions were recorded.
    if (static_cast<uint32_t>(in.gcount()) != count) {
        error = "file is shorter than when it was read";
        return false;
    }
    return true;
}

} // namespace

CIptFile::CIptFile() {
    // The order of these calls is the section order of the file. "#KEYLIST" and "#ADDLIST" share
    // one column set; only the multi-row sections get a reject prefix.
    m_pHeader = AddSingleSection(kHeader, kHeaderColumns);
    m_pUser = AddSingleSection(kUserInfo, kUserColumns);
    m_pSwList = AddMultiSection(kSwList, kSwColumns, "IPT SWLIST INSERT FALE : ");
    m_pKeyList = AddMultiSection(kKeyList, kKeyColumns, "IPT KEYLIST INSERT FALE : ");
    m_pAddList = AddMultiSection(kAddList, kKeyColumns, "IPT ADDLIST INSERT FALE : ");
}

CIptFile::~CIptFile() = default;

const SFileTexts& CIptFile::Texts() {
    static const SFileTexts texts{"IPT FILE OPEN FAIL : ", "IPT CREATE FAIL : ", "", "IPT DAMAGED"};
    return texts;
}

std::string CIptFile::GetIptFolder() { return CWorkFolders::Ipt(); }

std::string CIptFile::PcKindLabel(const std::string& pcKinds) {
    return pcKinds == "0" ? "브랜드 PC" : "조립 PC";
}

bool CIptFile::Load(const std::string& path) {
    // Cleared first so that a failed read leaves the object not open.
    m_bLoaded = false;
    if (!ReadSectionFile(path, Texts())) {
        m_bLoaded = false;
        return false;
    }
    m_bLoaded = true;
    return true;
}

bool CIptFile::Save(const std::string& name) {
    const std::string folder = GetIptFolder();
    // A missing folder that cannot be made fails before the open state is touched, so an already
    // open file stays open.
    if (!CWorkFolders::Make(folder)) {
        LogWrite("DIRECTORY CREATE FAIL : " + name);
        return false;
    }
    m_bLoaded = false;
    if (!WriteSectionFile(folder + "/" + name, Texts())) {
        m_bLoaded = false;
        return false;
    }
    m_bLoaded = true;
    return true;
}

bool CIptFile::Commit() {
    if (!m_bLoaded) return false;
    // The earlier sections are copied byte for byte; only "#ADDLIST" is written again, into a temporary
    // that replaces the file, so an interrupted commit leaves the previous file whole.
    const uint32_t start = m_pAddList->GetStart();
    std::string prefix;
    std::string error = "no #ADDLIST section";
    CSafeFile file;
    if (start == CDataTable::kNoPos || !ReadPrefix(m_path, start, prefix, error) || !file.Open(m_path)) {
        // Reports the temporary file's error when there is one, otherwise the read error or the
        // "no #ADDLIST section" default.
        LogWrite(Texts().cannotCreate + (file.Error().empty() ? error : file.Error()));
        return false;
    }
    file.Write(prefix);
    for (int i = 0; i < m_pAddList->GetCount(); ++i) WriteRow(file, *m_pAddList->GetRow(i));
    file.Write(Utf8ToCp949(EndMarker(kAddList)) + "\r\r\n");
    // The offset is taken before Commit, but the section's end is recorded only after Commit
    // succeeds, so a failed commit keeps the old bounds.
    const uint64_t end = file.Offset();
    if (!file.Commit()) {
        LogWrite(Texts().cannotCreate + file.Error());
        return false;
    }
    m_pAddList->SetEnd(static_cast<uint32_t>(end));
    return true;
}

void CIptFile::OrderByVendor() {
    // next is the first row not yet known to be a major vendor's. For example, [X, MS, Y, Adobe]
    // becomes [MS, X, Y, Adobe] at i=1, then [MS, Adobe, Y, X] at i=3. Major rows keep their
    // order; the others may be shuffled.
    int next = 0;
    for (int i = 0; i < m_pSwList->GetCount(); ++i) {
        if (!IsMajorVendor(m_pSwList->GetCell(i, "DISP_COMPANY"))) continue;
        if (i != next) m_pSwList->SwapRows(next, i);
        ++next;
    }
}

bool CIptFile::MakeExportSheet(CExportSheet& sheet) {
    // Replacing the sheet sets the error prefix its writer reports with and drops any earlier
    // cells.
    sheet = CExportSheet("IPT EXCEL CREATE FAIL : ");
    sheet.AddHeader({"그룹명", "PC명", "사용자명", "PC기종", "OS명", "PC종류"});
    CExportSheet::Row user;
    for (const char* column : {"GROUP_NAME", "PC_NAME", "USER_NAME", "CPU_KINDS", "OS_KINDS"}) {
        // The user row comes from row 0 of "#USERINFO".
        user.push_back(m_pUser->GetCell(0, column));
    }
    user.push_back(PcKindLabel(m_pUser->GetCell(0, "PC_KINDS")));
    sheet.AddRow(std::move(user));
    // An empty row separates the user block from the program list.
    sheet.AddRow({});
    sheet.AddHeader({"구분", "저작권사", "프로그램명", "버전", "원본파일명", "실행파일명", "파일경로"});
    // Every program line ends in a tab on the Windows clients, which reads as an empty last cell.
    const std::tuple<CMultiTable*, const char*, std::array<const char*, 6>> lists[] = {
        {m_pSwList, "1", {"DISP_COMPANY", "DISP_PRODUCT", "VERSION", "ORIGINAL_FILE", "EXE_FILE", "PATH"}},
        {m_pKeyList, "2", {"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE", "EXE_FILE", "PATH"}},
        {m_pAddList, "3", {"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE", "EXE_FILE", "PATH"}}};
    // Each table gets its category text, "1" to "3". "#SWLIST" shows its display columns; the
    // other two show their raw company and product.
    for (const auto& [table, category, columns] : lists) {
        for (int i = 0; i < table->GetCount(); ++i) {
            CExportSheet::Row row{category};
            for (const char* column : columns) row.push_back(table->GetCell(i, column));
            row.emplace_back();
            sheet.AddRow(std::move(row));
        }
    }
    return true;
}

bool CIptFile::ExportText(const std::string& path) {
    CExportSheet sheet;
    // MakeExportSheet always answers TRUE here, so only the write can fail, and its reason goes to
    // m_errorText.
    MakeExportSheet(sheet);
    return sheet.WriteText(path, m_errorText);
}
