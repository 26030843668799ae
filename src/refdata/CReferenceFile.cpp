// SPDX-License-Identifier: Apache-2.0
#include "refdata/CReferenceFile.h"

#include <utility>

#include "core/CLogSink.h"
#include "core/CSingleTable.h"

// Registers the "#HEADER" section with its "Version" column before any load, so GetVersion can
// read it as soon as a load has filled it.
CReferenceFile::CReferenceFile(SFileTexts texts) : m_texts(std::move(texts)) {
    m_pHeader = AddSingleSection("#HEADER", "Version");
}

bool CReferenceFile::Load(const std::string& path) {
    // The rows of the previous load, if any, are gone or joined by others: the indexes are made anew.
    m_bIndexed = false;
    // A failed read still leaves m_bIndexed false, so the next lookup builds the indexes again.
    if (!ReadReferenceFile(path, m_texts)) return false;
    m_path = path;
    m_bLoaded = true;
    return true;
}

bool CReferenceFile::RefuseWithoutRows(const std::string& section, bool hasRows) {
    // Answers m_bLoaded unchanged when the list has rows or no load stood; only a loaded file with
    // an empty list is logged and marked unloaded.
    if (hasRows || !m_bLoaded) return m_bLoaded;
    LogWrite(section + " HAS NO ROWS : " + m_path);
    m_bLoaded = false;
    return false;
}

// NeedIndexes checks the flag outside the lock; this check under the lock stops a second thread
// from building again. The release store pairs with NeedIndexes' acquire load, so a thread that
// sees true also sees the built indexes.
void CReferenceFile::BuildIndexesOnce() const {
    const std::lock_guard<std::mutex> lock(m_indexLock);
    if (m_bIndexed.load(std::memory_order_relaxed)) return;
    BuildIndexes();
    m_bIndexed.store(true, std::memory_order_release);
}

// Writes nothing: it only records the path and reports success.
bool CReferenceFile::Save(const std::string& path) {
    m_path = path;
    return true;
}

std::string CReferenceFile::GetVersion() const {
    // The version is the first cell of the header's row 0; no row or an empty row gives an empty
    // string.
    const CStringArray* row = m_pHeader->GetRow(0);
    return row && !row->empty() ? row->front().str() : std::string();
}
