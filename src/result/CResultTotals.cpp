// SPDX-License-Identifier: Apache-2.0
#include "result/CResultTotals.h"

#include "core/CDataTable.h"
#include "core/CUtility.h"

// A negative price is refused and amount is left as it was; otherwise, for example, 3 copies at
// 1500.0 give 4500.0.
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
    // Each column looked up once: the sheets and the result view sum thousands of programs.
    const int deleteCol = liveOnly ? swList.FindColumn("DELETE") : -1;
    const int installedCol = swList.FindColumn("INSTALL_CNT");
    const int genuineCol = swList.FindColumn("RIGHT_CNT");
    const int priceCol = swList.FindColumn("PRICE");
    for (int i = 0; i < swList.GetCount(); ++i) {
        if (deleteCol >= 0 && swList.GetCellText(i, deleteCol) == "Y") {
            continue;
        }
        const long long installed = CUtility::ToCount(swList.GetCellText(i, installedCol));
        const long long genuine = CUtility::ToCount(swList.GetCellText(i, genuineCol));
        ++totals.programs;
        totals.installed += installed;
        totals.genuine += genuine;
        double amount = 0;
        // A row whose genuine count exceeds its installed count gives negative copies, so its
        // amount lowers the total.
        if (RowAmount(installed - genuine, CUtility::ToDouble(swList.GetCellText(i, priceCol)), amount)) {
            totals.unlicensedAmount += amount;
        }
    }
    totals.copies = totals.installed - totals.genuine;
    // Guarding on installed avoids dividing by zero; e.g. genuine 7 of installed 9 gives 700 / 9 =
    // 77, and copyRate 23.
    if (totals.installed > 0) {
        totals.genuineRate = totals.genuine * 100 / totals.installed;
        totals.copyRate = 100 - totals.genuineRate;
    }
    return totals;
}
