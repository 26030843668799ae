// SPDX-License-Identifier: Apache-2.0
#include "result/CResultTotals.h"

#include "core/CDataTable.h"
#include "core/CUtility.h"

bool CResultTotals::RowAmount(long long copies, double price, double& amount) {
    if (price < 0) {
        return false;
    }
    amount = static_cast<double>(copies) * price;
    return true;
}

SResultTotals CResultTotals::Compute(const CDataTable& swList, const CDataTable& users, bool liveOnly) {
    SResultTotals totals;
    totals.pcs = users.GetCount();
    const bool hasDelete = liveOnly && swList.FindColumn("DELETE") >= 0;
    for (int i = 0; i < swList.GetCount(); ++i) {
        if (hasDelete && swList.GetCell(i, "DELETE") == "Y") {
            continue;
        }
        const long long installed = CUtility::ToCount(swList.GetCell(i, "INSTALL_CNT"));
        const long long genuine = CUtility::ToCount(swList.GetCell(i, "RIGHT_CNT"));
        ++totals.programs;
        totals.installed += installed;
        totals.genuine += genuine;
        double amount = 0;
        if (RowAmount(installed - genuine, CUtility::ToDouble(swList.GetCell(i, "PRICE")), amount)) {
            totals.unlicensedAmount += amount;
        }
    }
    totals.copies = totals.installed - totals.genuine;
    if (totals.installed > 0) {
        totals.genuineRate = totals.genuine * 100 / totals.installed;
        totals.copyRate = 100 - totals.genuineRate;
    }
    return totals;
}
