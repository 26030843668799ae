// SPDX-License-Identifier: Apache-2.0
#include "ResultBuilder.h"

#include "core/CDataTable.h"
#include "core/CUtility.h"

// Appends a user-info row with the group, PC and user, then fixed CPU, OS and kind cells and a
// "-". The tests pass the value AddRow returns to AddHistory as the PC's id.
int ResultBuilder::AddPc(const std::string& group, const std::string& pc, const std::string& user) {
    return m_rst.FindTable(CRstFile::kUserInfo)
        ->AddRow({group, pc, user, "Intel Core i5", "Windows 10 Pro", "브랜드PC", "-"});
}

// Cells go in this order: dbId, status, gubun, company, product, a fixed version "1.0", original
// file, installed, genuine, price, installed again, then "N".
int ResultBuilder::AddProgram(const SProgram& p) {
    return m_rst.FindTable(CRstFile::kSwList)
        ->AddRow({p.dbId, p.status, p.gubun, p.company, p.product, "1.0", p.originalFile, p.installed, p.genuine,
                  p.price, p.installed, "N"});
}

// Ids are written as text with no check, so tests can add rows that name no program or no PC.
void ResultBuilder::AddHistory(int sw, int pc, const std::string& exe, const std::string& path) {
    m_rst.FindTable(CRstFile::kHistory)
        ->AddRow({CUtility::IntToText(sw), CUtility::IntToText(pc), exe, path, "N"});
}

// Starts from a row with "-" in every base-info column, then fills the four named columns plus a
// fixed PC_COUNT of 2 and PEOPLE_COUNT of 0. Each call appends another row.
void ResultBuilder::SetBaseInfo(const std::string& corpName, const std::string& ceoName,
                                const std::string& identifierName, const std::string& identifierPosition) {
    CDataTable* base = m_rst.FindTable(CRstFile::kBaseInfo);
    CStringArray row(base->GetColumns().size(), "-");
    auto set = [&](const std::string& column, const std::string& value) { row[base->FindColumn(column)] = value; };
    set("CORP_NAME", corpName);
    set("CEO_NAME", ceoName);
    set("IDENTIFIER_NAME", identifierName);
    set("IDENTIFIER_POSITION", identifierPosition);
    set("PC_COUNT", "2");
    set("PEOPLE_COUNT", "0");
    base->AddRow(row);
}

// Builds the result behind the golden pages. Markup characters appear in a group name, a company,
// a product and the identifier position. The programs include a status-0 package, an OS row (dbId
// 0, file "-"), a status-2 program and one priced "-".
void BuildGoldenResult(ResultBuilder& b) {
    const int pc0 = b.AddPc("경영지원팀", "PC-001", "김철수");
    const int pc1 = b.AddPc("R&D <연구소>", "PC-002", "이영희");

    const int suite = b.AddProgram({.status = "0", .company = "한빛소프트", .product = "한빛 오피스 2010",
                                    .installed = "2", .genuine = "1", .price = "1250000", .dbId = "120",
                                    .originalFile = "-"});
    const int word = b.AddProgram({.company = "한빛소프트", .product = "한빛 워드 2010", .installed = "3",
                                   .genuine = "1", .price = "350000", .originalFile = "hword.exe"});
    const int os = b.AddProgram({.company = "Microsoft Corporation", .product = "Windows 10 Pro",
                                 .installed = "2", .genuine = "2", .price = "-", .dbId = "0",
                                 .originalFile = "-"});
    const int grapher = b.AddProgram({.company = "Tom & Jerry <Soft>", .product = "Grapher <Pro> & Tools",
                                      .installed = "1", .genuine = "0", .price = "99000", .dbId = "455",
                                      .originalFile = "grapher.exe"});
    const int zip = b.AddProgram({.status = "2", .company = "Free Co", .product = "FreeZip",
                                  .installed = "1", .genuine = "0", .price = "0", .dbId = "0",
                                  .originalFile = "fz.exe"});

    // The suite appears twice on PC-001, and Word appears there twice with different paths, so the
    // pages cover both a repeated package and a repeated plain program.
    b.AddHistory(suite, pc0, "hoffice.exe", "C:\\Program Files\\Hanbit\\Office");
    b.AddHistory(suite, pc0, "hcell.exe", "C:\\Program Files\\Hanbit\\Office");
    b.AddHistory(word, pc0, "hword.exe", "C:\\Program Files\\Hanbit\\Word");
    b.AddHistory(suite, pc1, "hoffice.exe", "C:\\Program Files\\Hanbit\\Office");
    b.AddHistory(os, pc0, "-", "-");
    b.AddHistory(grapher, pc1, "grapher.exe", "C:\\Tools");
    b.AddHistory(word, pc0, "hword.exe", "D:\\Portable\\Word");
    b.AddHistory(os, pc1, "-", "-");
    b.AddHistory(word, pc1, "hword.exe", "C:\\Program Files\\Hanbit\\Word");
    b.AddHistory(zip, pc1, "fz.exe", "C:\\Program Files\\FreeZip");
    // Grapher is deleted only after its history row exists, so the pages also cover a deleted
    // program.
    b.Rst().DeleteProgram(grapher);

    // The identifier name "-" should print as a blank, and "총무 & 재무" must come out escaped.
    b.SetBaseInfo("정보보안팀", "박감사", "-", "총무 & 재무");
}
