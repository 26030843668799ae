// SPDX-License-Identifier: Apache-2.0
#pragma once
// The generated organisation the collection and end-to-end benchmarks share: 10,000 PCs whose IPT files
// hold about 80 "#SWLIST" and 20 "#KEYLIST" rows each, drawn from 3,000 products and 30 packages.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "core/CTextCodec.h"
#include "refdata/CPackageFile.h"

namespace bench {

inline constexpr int kPcs = 10000;
inline constexpr int kProducts = 3000;
inline constexpr int kPackages = 30;
inline constexpr int kRegistryPrograms = 4000;
inline constexpr int kSwRows = 80;
inline constexpr int kKeyRows = 20;

inline const char* const kMakers[] = {"Microsoft", "Adobe",        "Symantec",     "Borland",     "Quark",
                               "한글과컴퓨터", "세중나모인터렉티브", "안철수연구소", "이스트소프트", "인텔리코리아"};

inline std::string Maker(int product) {
    const int m = product % 250;
    if (m < 10) return kMakers[m];
    if (m % 7 == 0) return "(주)한빛소프트 " + std::to_string(m);
    return "Vendor " + std::to_string(m) + " Software";
}

// A product's "#SWLIST" row of an IPT file.
inline std::string ProductRow(int p) {
    const std::string maker = Maker(p);
    const std::string name = "Product " + std::to_string(p) + " Professional";
    return std::to_string(1000 + p) + "\t" + maker + "\t" + name + "\t" + std::to_string(1 + p % 9) + ".0\tPROD" +
           std::to_string(p) + ".EXE\tprod" + std::to_string(p) + ".exe\t" + maker + "\t" + name + "\t" +
           std::to_string(10000 + (p % 50) * 1000) + "\tC:\\Program Files\\" + maker + "\\Product " +
           std::to_string(p);
}

// Package k's members are the products 2000 + 5k .. 2000 + 5k + 2; the full set and the first two are
// editions.
inline int PackageMember(int k, int i) { return 2000 + 5 * k + i; }

// Package k's "#PACKAGE" row and its two "#SUB" rows.
struct SPackageRows {
    std::string package, subs[2];
};

inline SPackageRows PackageRows(int k) {
    std::string ids[3];
    for (int i = 0; i < 3; ++i) ids[i] = std::to_string(1000 + PackageMember(k, i));
    const std::string id = std::to_string(9000 + k);
    return {id + "\t" + Maker(k) + "\tSuite " + std::to_string(k) + "\t" + ids[0] + ";" + ids[1] + ";" + ids[2] + ";",
            {id + "\tProfessional\t900000\t" + ids[0] + ";" + ids[1] + ";" + ids[2] + ";",
             id + "\tStandard\t500000\t" + ids[0] + ";" + ids[1] + ";"}};
}

inline void FillPackages(CPackageFile& package) {
    package.GetHeader()->AddRowText("2024.06.01", "\t");
    for (int k = 0; k < kPackages; ++k) {
        const SPackageRows rows = PackageRows(k);
        package.GetPackages()->AddRowText(rows.package, "\t");
        for (const std::string& sub : rows.subs) package.GetSubs()->AddRowText(sub, "\t");
    }
}

// The same packages as the plain section text "veskar refdata pack" stores as package.dat.
inline std::string PackagePlainText() {
    std::string packages, subs;
    for (int k = 0; k < kPackages; ++k) {
        const SPackageRows rows = PackageRows(k);
        packages += rows.package + "\n";
        for (const std::string& sub : rows.subs) subs += sub + "\n";
    }
    return "#HEADER_START\n2024.06.01\n#HEADER_END\n#PACKAGE_START\n" + packages + "#PACKAGE_END\n#SUB_START\n" +
           subs + "#SUB_END\n";
}

// One PC's IPT file: the operating system, sometimes a package, popular and rare products, registry
// programs; CP949 with CR CR LF as the scan writes it. Another variant is the same PC (its name, group
// and user) audited again with other programs found on it.
inline std::string IptBytes(int pc, unsigned variant = 0) {
    std::mt19937 random(static_cast<unsigned>(pc) * 2654435761u + 1 + variant * 7919u);
    std::vector<std::string> sw;
    const int os = static_cast<int>(random() % 3);
    sw.push_back("0\tMicrosoft\tWindows XP\t5.1\t-\t-\tMicrosoft\tWindows XP " + std::string(os ? "Professional" : "Home") +
                 "\t" + std::to_string(100000 + os * 50000) + "\tC:\\WINDOWS");
    if (random() % 10 < 3) {
        const int k = static_cast<int>(random() % kPackages);
        const int members = 2 + static_cast<int>(random() % 2);
        for (int i = 0; i < members; ++i) sw.push_back(ProductRow(PackageMember(k, i)));
    }
    while (static_cast<int>(sw.size()) < kSwRows) {
        const int p = random() % 2 ? static_cast<int>(random() % 300) : static_cast<int>(random() % kProducts);
        sw.push_back(ProductRow(p));
    }
    std::shuffle(sw.begin() + 1, sw.end(), random);

    std::string t = "#HEADER_START\r\r\n1\t20240601_093000\t2024.06.01\r\r\n#HEADER_END\r\r\n#USERINFO_START\r\r\n";
    t += "본사 " + std::to_string(pc / 500) + "팀\tPC-" + std::to_string(pc) + "\t사용자" + std::to_string(pc) +
         "\tIntel\tWindows XP Professional\t" + std::to_string(random() % 2) + "\tM-" + std::to_string(pc) + "\r\r\n";
    t += "#USERINFO_END\r\r\n#SWLIST_START\r\r\n";
    for (const std::string& row : sw) t += row + "\r\r\n";
    t += "#SWLIST_END\r\r\n#KEYLIST_START\r\r\n";
    for (int i = 0; i < kKeyRows; ++i) {
        const int q = random() % 2 ? static_cast<int>(random() % 200) : static_cast<int>(random() % kRegistryPrograms);
        t += "Registry Maker " + std::to_string(q % 400) + "\tTool " + std::to_string(q) + "\t" +
             std::to_string(1 + q % 5) + ".0\treg" + std::to_string(q) + ".exe\treg" + std::to_string(q) +
             ".exe\tC:\\Program Files\\Tool " + std::to_string(q) + "\r\r\n";
    }
    t += "#KEYLIST_END\r\r\n#ADDLIST_START\r\r\n";
    if (random() % 20 == 0) t += "Hand Co\tHand Tool\t1.0\thand.exe\thand.exe\tC:\\Hand\r\r\n";
    t += "#ADDLIST_END\r\r\n";
    return Utf8ToCp949(t);
}

inline std::string IptPath(const std::string& folder, int pc) {
    char name[32];
    std::snprintf(name, sizeof(name), "/pc%05d.ipt", pc);
    return folder + name;
}

}  // namespace bench
