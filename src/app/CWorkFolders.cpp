// SPDX-License-Identifier: Apache-2.0
#include "app/CWorkFolders.h"

#include "core/CSafeFile.h"
#include "core/CUtility.h"

std::string CWorkFolders::CheckOut() { return TheUtility().GetProgramFolder() + "CheckOut"; }
// Each subfolder is built from CheckOut(), so all of them follow the program folder of the moment.
std::string CWorkFolders::Ipt() { return CheckOut() + "/IPT"; }
std::string CWorkFolders::Tls() { return CheckOut() + "/TLS"; }
std::string CWorkFolders::Rst() { return CheckOut() + "/RST"; }
std::string CWorkFolders::Logs() { return CheckOut() + "/LOGS"; }
bool CWorkFolders::Make(const std::string& folder) { return CUtility::MakeFolder(folder); }

std::string CWorkFolders::MadeOrProgramFolder(const std::string& folder) {
    // A failed Make falls back to the program folder, so a dialog always gets somewhere to start.
    return Make(folder) ? folder : TheUtility().GetProgramFolder();
}

void CWorkFolders::RemoveStaleTemporaries(bool withIpt) {
    std::string home = TheUtility().GetProgramFolder();
    // This drops one trailing "/" so the program folder has the same form as the work folders.
    // "/opt/v/" becomes "/opt/v", while the root "/" is kept whole.
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    for (const std::string& folder : {home, CheckOut(), Tls(), Rst()}) CSafeFile::RemoveStale(folder);
    if (withIpt) CSafeFile::RemoveStale(Ipt());
}
