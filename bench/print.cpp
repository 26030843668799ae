// SPDX-License-Identifier: Apache-2.0
// The usage-by-PC page printed to PDF: PCs of 100 installations each at three sizes, timed against
// writing the same page as HTML, with the milliseconds per 100,000 rows that show whether printing
// grows linearly. The full audit of 10,000 PCs / 1,000,000 installations runs with
// VESKAR_BENCH_PRINT_FULL=1 (it takes long: text output to PDF dominates). argv[1] is a scratch folder.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CDataTable.h"
#include "print/CPrintApplication.h"
#include "print/CReportPrinter.h"
#include "report/CReportWriter.h"
#include "result/CRstFile.h"

namespace {

using namespace bench;

// History rows per PC, so a size of n PCs yields n × 100 rows.
constexpr int kPerPc = 100;
constexpr int kPrograms = 2000;

// Adds 2,000 software rows, then one user row and 100 history rows for each PC; the tables are
// dereferenced without a check.
void Fill(CRstFile& rst, int pcs) {
    CDataTable& users = *rst.FindTable(CRstFile::kUserInfo);
    CDataTable& sw = *rst.FindTable(CRstFile::kSwList);
    CDataTable& history = *rst.FindTable(CRstFile::kHistory);
    for (int p = 0; p < kPrograms; ++p) {
        // DB_IDs run from 1000 to 2999, and every seventh company name is Korean.
        sw.AddRow(Row(sw, {{"DB_ID", std::to_string(1000 + p)},
                           {"STATUS", "1"},
                           {"GUBUN", "1"},
                           {"COMPANY", p % 7 == 0 ? "한빛소프트" : "Vendor " + std::to_string(p % 90)},
                           {"PRODUCT", "프로그램 " + std::to_string(p) + " Professional"},
                           {"INSTALL_CNT", "1"},
                           {"RIGHT_CNT", "0"},
                           {"PRICE", "10000"}}));
    }
    for (int u = 0; u < pcs; ++u) {
        // PCs are spread over 40 groups: PC 45 is in team 5.
        users.AddRow(Row(users, {{"GROUP_NAME", "팀 " + std::to_string(u % 40)},
                                 {"PC_NAME", "PC-" + std::to_string(u)},
                                 {"USER_NAME", "사용자" + std::to_string(u)}}));
        for (int k = 0; k < kPerPc; ++k) {
            // PC 1, item 2 gives (31 + 34) % 2000 = 65. Since 17 and 2000 share no factor, a PC's
            // 100 items are always 100 different programs.
            const int p = (u * 31 + k * 17) % kPrograms;
            history.AddRow(Row(history, {{"SW_ID", std::to_string(p)}, {"USERINFO_ID", std::to_string(u)}}));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    CPrintApplication application;
    std::vector<int> sizes = {50, 150, 500};
    // Any value of the variable adds the full size, even "0".
    if (std::getenv("VESKAR_BENCH_PRINT_FULL")) sizes.push_back(10000);
    std::printf("%8s %10s %10s %10s %10s %12s\n", "PCs", "rows", "HTML ms", "PDF ms", "PDF MB", "PDF ms/100k");
    double firstRate = 0, lastRate = 0;
    for (int pcs : sizes) {
        CRstFile rst;
        Fill(rst, pcs);
        CReportWriter writer(rst, std::string(argv[1]) + "/RST");
        // The HTML time includes building the page; the page string is reused for the PDF, so the
        // PDF time excludes building it.
        auto start = Clock::now();
        const std::string page = writer.Page(EReportKind::UsageByPc);
        const std::string htmlPath = writer.Write(EReportKind::UsageByPc);
        const double htmlMs = Seconds(start) * 1e3;
        // An empty path means the write failed.
        if (htmlPath.empty()) {
            std::fprintf(stderr, "page not written: %s\n", writer.GetLastError().c_str());
            return 1;
        }
        const std::string pdf = std::string(argv[1]) + "/by-pc-" + std::to_string(pcs) + ".pdf";
        std::string error;
        start = Clock::now();
        if (!CReportPrinter::WritePdf(page, pdf, error)) {
            std::fprintf(stderr, "PDF not written: %s\n", error.c_str());
            return 1;
        }
        const double pdfMs = Seconds(start) * 1e3;
        const long rows = long(pcs) * kPerPc;
        // Milliseconds per 100,000 rows: 500 PCs give 50,000 rows, and 4,000 ms there gives 8,000.
        const double rate = pdfMs * 100000.0 / double(rows);
        if (firstRate == 0) firstRate = rate;
        lastRate = rate;
        std::printf("%8d %10ld %10.0f %10.0f %10.1f %12.0f\n", pcs, rows, htmlMs, pdfMs, FileSize(pdf) / 1e6, rate);
        // Flushed so each size's line shows before the next, longer size runs.
        std::fflush(stdout);
    }
    // Near 1 means the time per row stayed flat from 5,000 rows to the largest size.
    std::printf("linearity: ms per 100,000 rows at the largest size / at the smallest = %.2f (target: about 1)\n",
                lastRate / firstRate);
    return 0;
}
