// SPDX-License-Identifier: Apache-2.0
#pragma once

class CCheckListFile;
class CFilterFile;
class COsPriceFile;
class CPackageFile;

// Whoever holds the loaded reference files (the document): a getter loads its file from the program
// folder on first request and answers nullptr when it cannot; a releaser drops the loaded object so the
// next request reads the disk again.
class IReferenceFiles {
public:
    virtual ~IReferenceFiles() = default;
    virtual CCheckListFile* GetCheckList() = 0;
    virtual CPackageFile* GetPackage() = 0;
    virtual CFilterFile* GetFilter() = 0;
    virtual COsPriceFile* GetOsPrice() = 0;
    virtual void ReleaseCheckList() = 0;
    virtual void ReleasePackage() = 0;
    virtual void ReleaseFilter() = 0;
    virtual void ReleaseOsPrice() = 0;
};
