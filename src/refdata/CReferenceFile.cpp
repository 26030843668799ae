// SPDX-License-Identifier: Apache-2.0
#include "refdata/CReferenceFile.h"

#include <utility>

#include "core/CSingleTable.h"

CReferenceFile::CReferenceFile(SFileTexts texts) : m_texts(std::move(texts)) {
    m_pHeader = AddSingleSection("#HEADER", "Version");
}

bool CReferenceFile::Load(const std::string& path) {
    if (!ReadReferenceFile(path, m_texts)) return false;
    BuildIndexes();
    m_path = path;
    m_bLoaded = true;
    return true;
}

bool CReferenceFile::Save(const std::string& path) {
    m_path = path;
    return true;
}

std::string CReferenceFile::GetVersion() const {
    const CStringArray* row = m_pHeader->GetRow(0);
    return row && !row->empty() ? row->front().str() : std::string();
}
