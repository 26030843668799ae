// SPDX-License-Identifier: Apache-2.0
#pragma once
// Small helpers the result tests share: on-disk text of a section file and row dumps.
#include <string>
#include <vector>

#include "core/CDataTable.h"
#include "core/CTextCodec.h"

// UTF-8 lines as a section file stands on disk: CP949, each line ending CR CR LF.
inline std::string OnDisk(const std::vector<std::string>& lines, const char* eol = "\r\r\n") {
    std::string bytes;
    for (const auto& line : lines) bytes += Utf8ToCp949(line) + eol;
    return bytes;
}

inline std::vector<std::vector<std::string>> Rows(const CDataTable* table) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < table->GetCount(); ++i)
        rows.emplace_back(table->GetRow(i)->begin(), table->GetRow(i)->end());
    return rows;
}

// A result with four programs on three PCs, as a saved file holds it (line by line, UTF-8).
inline std::vector<std::string> SampleRstLines() {
    return {
        "#HEADER_START",
        "1",
        "#HEADER_END",
        "#BASEINFO_START",
        "-\t-\t-\t-\t-\t-\t-\t-\t-\t감사팀\t-\t홍길동\t-\t김철수\t전산실\t-\t3\t-\t-\t첫 줄<BR>둘째<TAB>줄\t0",
        "#BASEINFO_END",
        "#SWLIST_START",
        "0\t1\t1\tMicrosoft\tWindows XP Professional\t-\t-\t3\t2\t150000",
        "17\t1\t1\t한글과컴퓨터\t한글 2005\t6\tHwp.exe\t2\t0\t200000",
        "5\t0\t1\tMicrosoft\tOffice 2003 (Standard)\t-\t-\t2\t1\t450000",
        "0\t2\t1\tAcme\tTool\t1.0\ttool.exe\t1\t0\t0",
        "#SWLIST_END",
        "#USERINFO_START",
        "영업부\tPC-01\tkim\tIntel\tWindows XP Professional\t0\t-",
        "영업부\tPC-02\tlee\tIntel\tWindows XP Professional\t1\t-",
        "개발부\tPC-03\tpark\tAMD\tWindows XP Professional\t0\tM-3",
        "#USERINFO_END",
        "#PCHISTORY_START",
        "0\t0\t-\tC:\\WINDOWS",
        "0\t1\t-\tC:\\WINDOWS",
        "0\t2\t-\tC:\\WINDOWS",
        "1\t0\thwp.exe\tC:\\HNC\\Hwp60",
        "1\t2\thwp.exe\tC:\\HNC\\Hwp60",
        "2\t0\twinword.exe\tC:\\Program Files\\Microsoft Office\\OFFICE11",
        "2\t0\texcel.exe\tC:\\Program Files\\Microsoft Office\\OFFICE11",
        "2\t1\twinword.exe\tC:\\Program Files\\Microsoft Office\\OFFICE11",
        "3\t1\ttool.exe\tC:\\Acme",
        "#PCHISTORY_END",
    };
}
