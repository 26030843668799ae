// SPDX-License-Identifier: Apache-2.0
#include "scan/CScanSession.h"

#include <climits>
#include <cstdlib>

#include "core/CLogSink.h"
#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "platform/CVersionInfo.h"
#include "platform/IScanTarget.h"
#include "scan/CIptFile.h"
#include "scan/CUserInfo.h"

namespace {

// The four version columns that identify a program, in the same order as every four-value array
// passed to SameProgram and FindListed.
const char* const kKeyColumns[] = {"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE"};

// True only when each of the four cells equals its value after AsciiLower on both sides, so "Acme"
// and "ACME" count as the same company.
bool SameProgram(const CDataTable& table, int row, const std::string (&values)[4]) {
    for (int i = 0; i < 4; ++i) {
        if (AsciiLower(table.GetCell(row, kKeyColumns[i])) != AsciiLower(values[i])) return false;
    }
    return true;
}

// The list number (minus 1) of the first row, over "#SWLIST", "#KEYLIST" and "#ADDLIST", that holds
// the program; -1 when none does.
int FindListed(const CIptFile& ipt, const std::string (&values)[4]) {
    int base = 0;
    // The tables are searched in list order, and base carries the row counts of the earlier
    // tables. With 5 "#SWLIST" rows and 3 "#KEYLIST" rows, a match at "#ADDLIST" row 1 answers 5 +
    // 3 + 1 = 9.
    for (const CMultiTable* table : {ipt.GetSwTable(), ipt.GetKeyTable(), ipt.GetAddTable()}) {
        for (int row = 0; row < table->GetCount(); ++row) {
            if (SameProgram(*table, row, values)) return base + row;
        }
        base += table->GetCount();
    }
    return -1;
}

// Both slash styles count, because a stored path may be in the target's backslash notation.
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

} // namespace

void CScanSession::AddHeaderRow(CIptFile& ipt) {
    ipt.GetHeaderTable()->AddRowText(
        CUtility::LoadText(CUtility::kIdsHeaderVersion) + "\t" + CUtility::GetTimeStamp(true) + "\t-", "\t");
}

bool CScanSession::Complete(CIptFile& ipt, const CUserInfo& info) {
    ipt.GetUserTable()->AddRowText(info.UserRow(), "\t");
    // The order is set before saving, so the written file holds the vendor order.
    ipt.OrderByVendor();
    return ipt.Save(info.IptName());
}

CScanSession::SAddResult CScanSession::AddProgram(CIptFile& ipt, const std::string& exePath,
                                                  const IScanTarget* target) {
    if (!ipt.IsLoaded()) return {kNoOpenFile};
    CVersionInfo version;
    if (!version.Load(exePath)) return {kNoVersionInfo};
    const std::string values[4] = {version.GetCompanyName(), version.GetProductName(),
                                   CUtility::MajorVersion(version.GetProductVersion()),
                                   version.GetOriginalFilename()};
    // Nothing after this reads the version resource, so it is released as soon as the four values
    // are taken.
    version.Free();
    if (int listed = FindListed(ipt, values); listed >= 0) return {kAlreadyListed, listed};

    std::string stored = exePath;
    if (target) {
        char resolved[PATH_MAX];
        // realpath resolves links and relative parts before the target maps the host path. When
        // realpath fails, the unresolved path is mapped instead.
        stored = target->StoredPath(realpath(exePath.c_str(), resolved) ? resolved : exePath);
    }
    const size_t slash = LastSeparator(stored);
    // A path with no separator is all name with an empty folder. "C:\Apps\x.exe" splits into
    // "x.exe" and "C:\Apps".
    const std::string name = slash == std::string::npos ? stored : stored.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : stored.substr(0, slash);
    CMultiTable* add = ipt.GetAddTable();
    // Six tab-separated cells: the four version values, then the file name, then the folder.
    const int row = add->AddRowText(values[0] + "\t" + values[1] + "\t" + values[2] + "\t" + values[3] + "\t" +
                                        name + "\t" + folder,
                                    "\t");
    // A negative row means the table refused the text.
    if (row < 0) {
        LogWrite("OnListAdd - ADDTABLE INSERT FAIL");
        return {kRowRefused};
    }
    // This is the numbering FindListed uses: the new row comes after every "#SWLIST" and
    // "#KEYLIST" row.
    const int listIndex = ipt.GetSwTable()->GetCount() + ipt.GetKeyTable()->GetCount() + row;
    // The row stays in memory when the file cannot be written, as the list shows it.
    if (!ipt.Commit()) return {kCommitFailed, listIndex};
    return {kAdded, listIndex};
}

std::string CScanSession::Message(EAddResult result) {
    switch (result) {
    case kNoOpenFile: return "Open된 IPT 파일이 없습니다.";
    case kNoVersionInfo: return "파일 정보가 없습니다.";
    case kAlreadyListed: return "이미 등록되어 있습니다.";
    case kCommitFailed: return "목록추가(저장) 실패";
    // These two results fall through to the empty string.
    case kAdded:
    case kRowRefused: break;
    }
    return {};
}
