// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "core/CDataFile.h"

class CSingleTable;

// What the four reference files (checklist, editions, filters, packages) share: a one-row "#HEADER"
// section with the data version, read-only use, and loading through the scrambled reference reader
// followed by the building of the file's own indexes.
class CReferenceFile : public CDataFile {
public:
    bool Load(const std::string& path) override;
    // The program never writes reference files; they come from their authors or the update.
    bool Save(const std::string& path) override;

    // The "Version" of the header, or empty while the header holds no row.
    std::string GetVersion() const;
    CSingleTable* GetHeader() const { return m_pHeader; }

protected:
    explicit CReferenceFile(SFileTexts texts);
    // Called after the rows are read; rebuilds the indexes from the tables.
    virtual void BuildIndexes() {}

private:
    SFileTexts m_texts;
    CSingleTable* m_pHeader = nullptr;
};
