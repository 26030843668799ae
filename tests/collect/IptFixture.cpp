// SPDX-License-Identifier: Apache-2.0
#include "IptFixture.h"

#include "collect/CTlsFile.h"
#include "core/CMultiTable.h"
#include "core/CTextCodec.h"
#include "refdata/CPackageFile.h"

namespace {
// Writes one section: the name plus "_START", each row converted from UTF-8 to code page 949 and
// followed by lineEnd, then the name plus "_END". An empty row list still writes both marker
// lines.
void Section(std::string& out, const std::string& name, const std::vector<std::string>& rows,
             const std::string& lineEnd) {
    out += name + "_START" + lineEnd;
    for (const std::string& row : rows) out += Utf8ToCp949(row) + lineEnd;
    out += name + "_END" + lineEnd;
}
}  // namespace

// The five sections always go out in this order. The header row is the version followed by two
// fixed cells, so version "6" gives "6\t20240102_030405\t-".
std::string SIptFixture::Bytes(const std::string& lineEnd) const {
    std::string out;
    Section(out, "#HEADER", {version + "\t20240102_030405\t-"}, lineEnd);
    // An empty user string leaves the user section with its markers but no row. This is how the
    // tests build a file that has no user row.
    Section(out, "#USERINFO", user.empty() ? std::vector<std::string>{} : std::vector<std::string>{user},
            lineEnd);
    Section(out, "#SWLIST", sw, lineEnd);
    Section(out, "#KEYLIST", key, lineEnd);
    Section(out, "#ADDLIST", add, lineEnd);
    return out;
}

std::string SwRow(const std::string& dbId, const std::string& dispCompany, const std::string& dispProduct,
                  const std::string& price, const std::string& exe, const std::string& path,
                  const std::string& company, const std::string& product, const std::string& version,
                  const std::string& originalFile) {
    // An empty company or product falls back to the display maker or display product. So
    // SwRow("12", "X", "P", "100") gives "12\tX\tP\t1\tapp.exe\tapp.exe\tX\tP\t100\tC:\\Program
    // Files\\App".
    return dbId + "\t" + (company.empty() ? dispCompany : company) + "\t" +
           (product.empty() ? dispProduct : product) + "\t" + version + "\t" + originalFile + "\t" + exe +
           "\t" + dispCompany + "\t" + dispProduct + "\t" + price + "\t" + path;
}

std::string NamedRow(const std::string& company, const std::string& product, const std::string& version,
                     const std::string& originalFile, const std::string& exe, const std::string& path) {
    return company + "\t" + product + "\t" + version + "\t" + originalFile + "\t" + exe + "\t" + path;
}

std::vector<std::string> Rows(CTlsFile& tls, const char* section) {
    std::vector<std::string> rows;
    CDataTable* table = tls.FindTable(section);
    for (int r = 0; r < table->GetCount(); ++r) rows.push_back(table->JoinRow(r));
    return rows;
}

// Tables come in the object's own order, and each line carries its table name. Two objects
// therefore dump equal only when they hold the same tables, rows and row order.
std::vector<std::string> DumpTables(CTlsFile& tls) {
    std::vector<std::string> lines;
    for (const auto& table : tls.GetTables()) {
        for (int r = 0; r < table->GetCount(); ++r)
            lines.push_back(table->GetName() + "|" + table->JoinRow(r));
    }
    return lines;
}

void AddPackage(CPackageFile& package, const std::string& dbId, const std::string& company,
                const std::string& product, const std::string& suit,
                const std::vector<std::string>& editions) {
    package.GetPackages()->AddRowText(dbId + "\t" + company + "\t" + product + "\t" + suit, "\t");
    // Each edition becomes a sub row with the package id in front, so edition "-\t5\t12;" of
    // package "900" is added as "900\t-\t5\t12;".
    for (const std::string& edition : editions) package.GetSubs()->AddRowText(dbId + "\t" + edition, "\t");
}
