// SPDX-License-Identifier: Apache-2.0
#pragma once

class CDataTable;

// The totals a result is judged by: PCs, programs, installed and genuine counts, copies, the overall
// rates and the unlicensed amount at list price (copies times PRICE, programs without a numeric price
// left out). The result sheet prints them, `veskar show` ends with them and the result view shows them
// under its list, so all three add up the same way here.
struct SResultTotals {
    long long pcs = 0;
    long long programs = 0;
    long long installed = 0;
    long long genuine = 0;
    long long copies = 0;
    // genuine * 100 / installed, truncated; the copy rate is what is left of 100. Both 0 without
    // installations.
    long long genuineRate = 0;
    long long copyRate = 0;
    double unlicensedAmount = 0;
};

class CResultTotals {
public:
    // Over every program row of swList (a result's "#SWLIST"); with liveOnly, rows marked deleted
    // (DELETE "Y") are left out, as the result view shows them. users is the result's "#USERINFO".
    static SResultTotals Compute(const CDataTable& swList, const CDataTable& users, bool liveOnly = false);

    // The amount a row adds: copies * price, or nothing (FALSE) when the price is not a number.
    static bool RowAmount(long long copies, double price, double& amount);
};
