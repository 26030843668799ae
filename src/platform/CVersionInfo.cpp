// SPDX-License-Identifier: Apache-2.0
#include "platform/CVersionInfo.h"

#include <cstdio>

#include "core/CControlText.h"
#include "platform/CLittleEndian.h"
#include "platform/CPeReader.h"
#include "platform/CVersionBlock.h"

bool CVersionInfo::Load(const std::string& path) {
    Free();
    CPeReader reader;
    reader.SetFiles(m_pFiles);
    const bool read = reader.ReadVersionResource(path, m_buffer);
    m_bytesRead = reader.BytesRead();
    CVersionBlock translation;
    // A translation array without a single entry counts as unreadable: there is nothing to name a table by.
    if (!read || !CVersionBlock::Find(m_buffer, "\\VarFileInfo\\Translation", translation) ||
        translation.ValueSize() < 4) {
        Free();
        return false;
    }
    const uint32_t first = CLittleEndian::Get32(m_buffer.data() + translation.ValueOffset());
    m_translation = (first << 16) | (first >> 16);
    return true;
}

void CVersionInfo::Free() {
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_translation = 0;
}

bool CVersionInfo::QueryText(const std::string& subBlock, std::string& value) const {
    CVersionBlock block;
    if (!CVersionBlock::Find(m_buffer, subBlock, block)) {
        return false;
    }
    value = block.Text(m_buffer);
    return true;
}

std::string CVersionInfo::Query(const std::string& name) const {
    if (m_buffer.empty()) {
        return std::string();
    }
    char table[16];
    std::snprintf(table, sizeof table, "%08lx", static_cast<unsigned long>(m_translation));
    std::string value;
    if (!QueryText("\\StringFileInfo\\" + std::string(table) + "\\" + name, value)) {
        QueryText("\\StringFileInfo\\040904E4\\" + name, value);
    }
    if (value.empty()) {
        return "-";
    }
    // A scanned file's text: a control character would break the row or reach a page as it is.
    CControlText::Clean(value);
    return value;
}
