// SPDX-License-Identifier: Apache-2.0
#include "core/CExportSheet.h"

#include "core/CLogSink.h"
#include "core/CSafeFile.h"
#include "core/CTextCodec.h"

void CExportSheet::AddHeader(Row row) {
    m_rows.push_back(std::move(row));
    m_header.push_back(true);
    m_frozenRows = m_rows.size();
}

void CExportSheet::AddRow(Row row) {
    m_rows.push_back(std::move(row));
    m_header.push_back(false);
}

bool CExportSheet::IsHeader(size_t row) const { return row < m_header.size() && m_header[row]; }

std::string CExportSheet::ToText() const {
    std::string bytes;
    std::string line;
    for (const Row& row : m_rows) {
        line.clear();
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) line += '\t';
            line += row[c];
        }
        bytes += IsAsciiText(line) ? line : Utf8ToCp949(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool CExportSheet::WriteText(const std::string& path, std::string& error) const {
    error.clear();
    CSafeFile file;
    if (file.Open(path) && file.Write(ToText()) && file.Commit()) return true;
    error = file.Error();
    LogWrite(m_failureText + error);
    return false;
}
