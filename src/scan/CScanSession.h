// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

class CIptFile;
class IScanTarget;
class CUserInfo;

// What the scan view does around the scan itself, shared by the desktop program and the command line:
// the header row before the scan, the user row, vendor order and saving after it, and adding a program
// by hand to an open IPT file.
class CScanSession {
public:
    static constexpr const char* kNoCheckList =
        "체크리스트 파일이 없습니다.\n체크리스트 파일을 갱신해 주십시요(CTRL+U)";
    static constexpr const char* kScanDone = "점검을 완료했습니다.";
    static constexpr const char* kScanStopped = "점검을 완료하지 못했습니다.";
    static constexpr const char* kSaveFailed = "파일저장실패";

    // "#HEADER": the header version, the start time "%Y%m%d_%H%M%S" and "-".
    static void AddHeaderRow(CIptFile& ipt);
    // After a completed scan: the user row, the major vendors first, and the file saved under the
    // user information's name. FALSE when saving failed (the cause is in the activity log).
    static bool Complete(CIptFile& ipt, const CUserInfo& info);

    enum EAddResult { kAdded, kNoOpenFile, kNoVersionInfo, kAlreadyListed, kRowRefused, kCommitFailed };
    struct SAddResult {
        EAddResult result = kAdded;
        // The program's place in the list of "#SWLIST", "#KEYLIST" and "#ADDLIST" rows in this order
        // (the list number minus 1): the new row when added, the existing one when already listed.
        int listIndex = -1;
    };
    // Adds an executable (a host path) to "#ADDLIST" with its four version values (major version only)
    // and writes it into the open file. A program whose four values are already listed, ignoring case,
    // is not added again.
    // With a target, the folder is stored in the target's notation as the scanned rows are
    // ("C:\Program Files\App" for an offline system), not where it is mounted on this host.
    static SAddResult AddProgram(CIptFile& ipt, const std::string& exePath, const IScanTarget* target = nullptr);
    // The message the user sees for a result ("" for kAdded and kRowRefused, which only logs).
    static std::string Message(EAddResult result);
};
