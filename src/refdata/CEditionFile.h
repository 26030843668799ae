// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "refdata/CKeyIndex.h"
#include "refdata/CReferenceFile.h"

class CMultiTable;
class IFileProbe;

// "edition.dat": the editions of checklist products (standard, professional, ...), each recognised by
// files that lie beside the executable. The editions of one product stand on consecutive rows; their
// order sets which edition is tried first.
class CEditionFile : public CReferenceFile {
public:
    enum EColumn { kDbId, kName, kPrice, kFileName };

    CEditionFile();

    // The first "#EDITION" row of the DB_ID, among the consecutive rows that start at its first row,
    // all of whose FILE_NAME entries (";"-separated, "*" and "?" allowed) exist in the folder; -1 when
    // none. The folder is asked through the probe; the first form asks the host's file system.
    int FindEdition(const std::string& dbId, const std::string& folder) const;
    int FindEdition(const std::string& dbId, const std::string& folder, const IFileProbe& probe) const;

    CMultiTable* GetList() const { return m_pList; }

protected:
    void BuildIndexes() const override;

private:
    bool AllPresent(const std::string& fileNames, const std::string& folder, const IFileProbe& probe) const;

    CMultiTable* m_pList = nullptr;
    mutable CKeyIndex m_index; // built by NeedIndexes
};
