// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

class CPackageFile;
class CTlsFile;

// An IPT file as the tests write it: the five sections, rows given as tab-joined UTF-8 text, written in
// code page 949 with CR CR LF line ends as the scan writes them.
struct SIptFixture {
    std::string version = "1";
    std::string user = "본사\tPC-01\t홍길동\tIntel\tWindows XP\t0\t-";
    std::vector<std::string> sw;
    std::vector<std::string> key;
    std::vector<std::string> add;

    // The file's bytes; lineEnd "\r\r\n" as written by the scan.
    std::string Bytes(const std::string& lineEnd = "\r\r\n") const;
};

// A "#SWLIST" row of an IPT file (ten cells).
std::string SwRow(const std::string& dbId, const std::string& dispCompany, const std::string& dispProduct,
                  const std::string& price, const std::string& exe = "app.exe",
                  const std::string& path = "C:\\Program Files\\App", const std::string& company = "",
                  const std::string& product = "", const std::string& version = "1",
                  const std::string& originalFile = "app.exe");
// A "#KEYLIST" or "#ADDLIST" row of an IPT file (six cells).
std::string NamedRow(const std::string& company, const std::string& product, const std::string& version,
                     const std::string& originalFile, const std::string& exe = "tool.exe",
                     const std::string& path = "C:\\Tools");

// Every row of every table of a TLS object, as "#SECTION|row" lines, for comparing whole files.
std::vector<std::string> DumpTables(CTlsFile& tls);
// The rows of one table, tab-joined.
std::vector<std::string> Rows(CTlsFile& tls, const char* section);

// Adds a package and its editions to a package file object: suit "12;57;103;", editions as
// "NAME\tPRICE\tSUIT".
void AddPackage(CPackageFile& package, const std::string& dbId, const std::string& company,
                const std::string& product, const std::string& suit,
                const std::vector<std::string>& editions);
