// SPDX-License-Identifier: Apache-2.0
// The hostile values (support/HostileValues.h) in an IPT and a result, through the text and workbook
// exports and the report pages: no row broken, no formula run, no control character written, no markup
// taken as markup, and no export refused for one odd cell.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/CliCommand.h"
#include "cli/CliRun.h"
#include "core/CDataTable.h"
#include "core/CExportSheet.h"
#include "core/CTextCodec.h"
#include "result/CRstFile.h"
#include "support/HostileValues.h"
#include "support/TempDir.h"

namespace {

// A control byte other than the tab between cells and the CR LF at a line's end.
bool HoldsStrayControl(const std::string& bytes) {
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F) return true;
    }
    return false;
}

std::vector<std::vector<std::string>> TextRows(const std::string& bytes) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(Cp949ToUtf8(bytes));
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "a line ends CR LF";
        if (!line.empty()) line.pop_back();
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        if (!line.empty() && line.back() == '\t') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// The text a hostile value becomes in a cell: its control characters made spaces.
std::string Cleaned(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += u < 0x20 || u == 0x7F ? ' ' : text[i];
    }
    return out;
}

std::string LogText(const TempDir& home) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(home / "CheckOut/LOGS")) {
        all += Cp949ToUtf8(ReadFileBytes(entry.path().string()));
    }
    return all;
}

// An IPT as a hand-made one comes: one program line per hostile value, in every name column.
std::string HostileIpt() {
    std::string ipt = "#HEADER_START\r\r\n6\t20240612_093000\t-\r\r\n#HEADER_END\r\r\n";
    ipt +=
        "#USERINFO_START\r\r\nG\tPC-1\tU\tCPU\tWindows XP\t1\t-\r\r\n#USERINFO_END\r\r\n#SWLIST_START\r\r\n";
    for (const SHostileValue& v : HostileValues()) {
        // A tab or a line break cannot be in a file's cell: the file's own reader would split there.
        const std::string text =
            v.text.find_first_of("\t\r\n") == std::string::npos ? v.text : Cleaned(v.text);
        ipt += "1102\t" + text + "\t" + text + "\t" + text + "\ta.exe\ta.exe\t" + text + "\t" + text +
               "\t0\tC:\\" + text + "\r\r\n";
    }
    return ipt +
           "#SWLIST_END\r\r\n#KEYLIST_START\r\r\n#KEYLIST_END\r\r\n#ADDLIST_START\r\r\n#ADDLIST_END\r\r\n";
}

}  // namespace

TEST(HostileContent, EveryExportAndPageWritesTheValuesHarmlessly) {
    unsetenv("VESKAR_HOME");
    TempDir home, work;
    CRstFile rst;
    rst.FindTable(CRstFile::kHeader)->AddRowText("1", "\t");
    int row = 0;
    for (const SHostileValue& v : HostileValues()) {
        const std::string pc = "PC-" + std::to_string(row);
        rst.FindTable(CRstFile::kUserInfo)->AddRow({v.text, pc, v.text, "-", "-", "-", "-"});
        rst.FindTable(CRstFile::kSwList)
            ->AddRow({"301", "1", "1", v.text, v.text, v.text, "ed.exe", "1", "0", "1000", "1", "N"});
        rst.FindTable(CRstFile::kHistory)
            ->AddRow({std::to_string(row), std::to_string(row), "ed.exe", "C:\\" + v.text, "N"});
        ++row;
    }
    const std::string rstPath = work / "hostile.rst";
    ASSERT_TRUE(rst.Save(rstPath));
    const std::string iptPath = work.Write("hostile.ipt", HostileIpt());

    // The text exports: every row whole, the = + - @ cells made text, no control character.
    struct SSource {
        std::string path;
        std::string category;  // the first cell of a program row
        size_t columns, product;
    };
    const SSource sources[] = {{rstPath, "", 10, 1}, {iptPath, "1", 8, 2}};
    for (const SSource& source : sources) {
        SCOPED_TRACE(source.path);
        const std::string xls = source.path + ".xls";
        const SRun text = RunVeskar(home, {"export", source.path, xls});
        ASSERT_EQ(text.code, 0) << text.err;
        const std::string bytes = ReadFileBytes(xls);
        EXPECT_FALSE(HoldsStrayControl(bytes));
        std::vector<std::string> products;
        for (const std::vector<std::string>& cells : TextRows(bytes)) {
            if (cells.empty() || (!source.category.empty() && cells[0] != source.category)) continue;
            EXPECT_EQ(cells.size(), source.columns) << cells[0];
            if (cells.size() > source.product) products.push_back(cells[source.product]);
        }
        for (const SHostileValue& value : HostileValues()) {
            const std::string clean = Cleaned(value.text);
            const bool formula = std::string("=+-@").find(value.text[0]) != std::string::npos;
            EXPECT_EQ(CExportSheet::ReadsAsFormula(clean), formula) << value.name;
            const std::string expected = (formula ? "'" : "") + clean;
            EXPECT_NE(std::find(products.begin(), products.end(), expected), products.end()) << value.name;
        }

        // The workbook: written whole, the overlong cell cut with a line in the log.
        const SRun book = RunVeskar(home, {"export", source.path, source.path + ".xlsx"});
        EXPECT_EQ(book.code, 0) << book.err;
        EXPECT_EQ(ReadFileBytes(source.path + ".xlsx").substr(0, 2), "PK");
    }
    EXPECT_NE(LogText(home).find("XLSX CELL CUT : row "), std::string::npos);

    // The report pages: markup escaped, no control character on any page.
    const std::string pages = work / "pages";
    const SRun report = RunVeskar(home, {"report", rstPath, "--out", pages});
    ASSERT_EQ(report.code, 0) << report.err;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pages)) {
        const std::string page = Cp949ToUtf8(ReadFileBytes(entry.path().string()));
        SCOPED_TRACE(entry.path().string());
        EXPECT_FALSE(HoldsStrayControl(page));
        EXPECT_EQ(page.find("<font size=7"), std::string::npos);
        EXPECT_NE(page.find("before after"), std::string::npos);
        ++count;
    }
    EXPECT_EQ(count, 5u);
}
