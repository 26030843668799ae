// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// The work folders under the program folder: CheckOut with IPT, TLS, RST and LOGS under it. Paths have
// no trailing "/". Make creates a folder with any missing parent, so a deleted CheckOut comes back the
// next time one of its subfolders is needed.
class CWorkFolders {
public:
    static std::string CheckOut();
    static std::string Ipt();
    static std::string Tls();
    static std::string Rst();
    static std::string Logs();
    static bool Make(const std::string& folder);
    // Where a save dialog starts: the folder, made when missing, or the program folder when it cannot be.
    static std::string MadeOrProgramFolder(const std::string& folder);
    // Start-up: CheckOut itself (failure is not reported; writers report their own).
    static bool MakeCheckOut() { return Make(CheckOut()); }
    // Start-up: removes what saves that were killed left behind in the program folder and the work
    // folders (see CSafeFile::RemoveStale). The IPT folder holds a whole organisation's scans, and
    // listing ten thousand files costs more than many a command itself: it is left out unless withIpt.
    static void RemoveStaleTemporaries(bool withIpt = true);
};
