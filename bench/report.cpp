// SPDX-License-Identifier: Apache-2.0
// The report pages of a large result: 20,000 PCs, 2,000 programs and 1,000,000 history entries. The
// usage-by-PC page groups the history by PC in one pass, so it grows with the history, not with PCs times
// history. argv[1] is a scratch folder (the pages are written under it). CPU time is printed beside the
// wall-clock time: writing a page ends with flushing it to the disk, which the CPU time leaves out.
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "core/CDataTable.h"
#include "core/CUtility.h"
#include "report/CReportWriter.h"
#include "result/CRstFile.h"

namespace {

using namespace bench;

double MegaBytes(const std::string& path) { return std::max(0L, FileSize(path)) / 1e6; }

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const int pcs = 20000;
    const int programs = 2000;
    const int perPc = 50;

    CRstFile rst;
    CDataTable& users = *rst.FindTable(CRstFile::kUserInfo);
    CDataTable& sw = *rst.FindTable(CRstFile::kSwList);
    CDataTable& history = *rst.FindTable(CRstFile::kHistory);
    for (int p = 0; p < programs; ++p) {
        sw.AddRow(Row(sw, {{"DB_ID", std::to_string(1000 + p)},
                           {"STATUS", p % 50 == 0 ? "0" : "1"},
                           {"GUBUN", "1"},
                           {"COMPANY", p % 7 == 0 ? "한빛소프트 & Co" : "Vendor " + std::to_string(p % 90)},
                           {"PRODUCT", "Product <" + std::to_string(p) + ">"},
                           {"ORIGINAL_FILE", "p" + std::to_string(p) + ".exe"},
                           {"INSTALL_CNT", std::to_string(pcs * perPc / programs)},
                           {"RIGHT_CNT", std::to_string(p % 100)},
                           {"PRICE", p % 13 == 0 ? "-" : std::to_string(10000 + p * 100)}}));
    }
    for (int u = 0; u < pcs; ++u) {
        users.AddRow(Row(users, {{"GROUP_NAME", "팀 " + std::to_string(u % 40)},
                                 {"PC_NAME", "PC-" + std::to_string(u)},
                                 {"USER_NAME", "사용자" + std::to_string(u)}}));
    }
    // History in collection order: PC by PC, as a merge of IPT files leaves it.
    for (int u = 0; u < pcs; ++u) {
        for (int k = 0; k < perPc; ++k) {
            const int p = (u * 31 + k * 17) % programs;
            history.AddRow(Row(history, {{"SW_ID", std::to_string(p)}, {"USERINFO_ID", std::to_string(u)}}));
        }
    }

    CReportWriter writer(rst, std::string(argv[1]) + "/RST");
    for (EReportKind kind : CReportWriter::AllKinds()) {
        const auto start = Clock::now();
        const double cpuStart = CpuNow();
        const std::string path = writer.Write(kind);
        const double cpu = CpuNow() - cpuStart;
        const double seconds = Seconds(start);
        if (path.empty()) {
            std::fprintf(stderr, "page not written: %s\n", writer.GetLastError().c_str());
            return 1;
        }
        std::printf("%-40s %6.0f ms CPU %7.0f ms wall %7.1f MB\n", CReportWriter::FileName(kind).c_str(),
                    cpu * 1e3, seconds * 1e3, MegaBytes(path));
    }
    std::printf("(%d PCs, %d programs, %d history entries)\n", pcs, programs, history.GetCount());
    return 0;
}
