// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "result/CRstFile.h"

// Fills a result in memory the way the result view holds it: the in-memory columns MAX_CNT and DELETE
// are there, and nothing is saved.
class ResultBuilder {
public:
    struct SProgram {
        std::string status = "1"; // "0" package, "1" checklist product, "2" registry, "3" added
        std::string company = "Maker";
        std::string product = "Program";
        std::string installed = "1";
        std::string genuine = "0";
        std::string price = "0";
        std::string dbId = "301";
        std::string gubun = "1";
        std::string originalFile = "prog.exe";
    };

    CRstFile& Rst() { return m_rst; }

    int AddPc(const std::string& group, const std::string& pc, const std::string& user);
    int AddProgram(const SProgram& program);
    void AddHistory(int sw, int pc, const std::string& exe = "prog.exe", const std::string& path = "C:\\Prog");
    void SetBaseInfo(const std::string& corpName, const std::string& ceoName, const std::string& identifierName,
                     const std::string& identifierPosition);

private:
    CRstFile m_rst;
};

// The fixed result of the golden pages: two PCs, a package installed twice on one PC, a program listed
// twice on one PC, a program deleted but not saved, a price "-", a seven-digit price, and names holding
// "<", ">" and "&".
void BuildGoldenResult(ResultBuilder& builder);
