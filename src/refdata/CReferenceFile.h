// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>
#include <mutex>
#include <string>

#include "core/CDataFile.h"

class CSingleTable;

// What the reference files (checklist, editions, filters, packages, OS prices) share: a one-row "#HEADER"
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
    // For the list without which the file is of no use (the checklist's products, the packages): a
    // file whose list has no rows loads, but nothing could be found with it, and every scan would find
    // nothing without a word. Answers whether the load stands; logs why not.
    bool RefuseWithoutRows(const std::string& section, bool hasRows);
    // Builds the indexes from the tables. Called by NeedIndexes at the first question after a load, not
    // at the load itself: a scan that meets no executable asks nothing, and for a large checklist the
    // indexes cost about as much as reading the file.
    virtual void BuildIndexes() const {}
    // Every lookup calls this first. Safe from several threads at once (the scan asks from its worker).
    void NeedIndexes() const {
        if (!m_bIndexed.load(std::memory_order_acquire)) BuildIndexesOnce();
    }

private:
    void BuildIndexesOnce() const;

    SFileTexts m_texts;
    mutable std::mutex m_indexLock;
    mutable std::atomic<bool> m_bIndexed = false;
    CSingleTable* m_pHeader = nullptr;
};
