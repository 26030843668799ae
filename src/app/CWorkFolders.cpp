#include "app/CWorkFolders.h"

#include "core/CUtility.h"

std::string CWorkFolders::CheckOut() { return TheUtility().GetProgramFolder() + "CheckOut"; }
std::string CWorkFolders::Ipt() { return CheckOut() + "/IPT"; }
std::string CWorkFolders::Tls() { return CheckOut() + "/TLS"; }
std::string CWorkFolders::Rst() { return CheckOut() + "/RST"; }
std::string CWorkFolders::Logs() { return CheckOut() + "/LOGS"; }
bool CWorkFolders::Make(const std::string& folder) { return CUtility::MakeFolder(folder); }

std::string CWorkFolders::MadeOrProgramFolder(const std::string& folder) {
    return Make(folder) ? folder : TheUtility().GetProgramFolder();
}
