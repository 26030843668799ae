// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// The user's scan switches in VskSetting.ini (section "Setting"). Nothing is cached: every reader
// asks at the moment it needs the value, so a change takes effect at the next scan. A value reads as
// its leading digits; absent or unreadable means 0 (off); any non-zero number means on.
class CSetting {
public:
    static int DetailSearch();
    static int EndClose();
    // Both keys, each written as "0" or "1". FALSE when the file cannot be written.
    static bool Save(int detailSearch, int endClose);
    // Whether a scan also reads the registry's installed-programs lists ("InstalledSearch", same section,
    // read and written as the two above). The Windows clients do not read it.
    static int InstalledSearch();
    static bool SaveInstalledSearch(int installedSearch);

    // The update server's base URL ("UpdateUrl"), the built-in address when absent or blank. Returned as
    // written; the update checks it and adds the closing "/".
    static std::string UpdateUrl();
    // Seconds one download of the update may take in all ("UpdateTimeout"); 120 when absent or not positive.
    static int UpdateTimeout();
    // A trusted key of the update's publisher besides the installed ones ("UpdatePublicKey"): the path of
    // a minisign public key file, or the key in its one-line form. Empty when absent.
    static std::string UpdatePublicKey();
    // FALSE only when "UpdateRequireSignature" is 0: an update may then come from a server that signs
    // nothing.
    static bool UpdateRequireSignature();
    // The group name and PC kind of the last completed scan, proposed for the next one. They live in a
    // section of their own ("LastScan") that the Windows clients do not read. LastPcKind is -1 when none.
    static std::string LastGroupName();
    static int LastPcKind();
    static bool SaveLastScan(const std::string& groupName, int pcKind);
};
