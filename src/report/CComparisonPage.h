// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "result/CResultDiff.h"

// The page that sets two results of one organisation side by side ("결과 비교"), as HTML in UTF-8 in the
// report pages' style: the totals of both and their change, the programs added, removed and changed,
// the PCs added and removed, and per PC the programs installed or removed since. Every value from the
// results is escaped.
class CComparisonPage {
public:
    static constexpr const char* kTitle = "결과 비교";
    static constexpr const char* kFileName = "결과 비교.html";

    // oldName and newName say which results these are (their file names).
    static std::string Page(const CResultDiff& diff, const std::string& oldName, const std::string& newName);

    // The same comparison as a workbook for a spreadsheet: the totals ("요약"), every program of either
    // result with its counts before and after ("프로그램 변동", the changed ones first, the others marked
    // "동일"), the PCs added and removed ("PC 변동") and one row per program installed on or removed from
    // a PC ("PC별 설치 변동"). FALSE with the reason in error.
    static bool WriteWorkbook(const CResultDiff& diff, const std::string& path, std::string& error);

    // A change as the page and the terminal print it: "+3", "-2", "0".
    static std::string Signed(long long change);
    // An amount in won grouped by thousands, its sign in front.
    static std::string Money(double amount);
};
