// SPDX-License-Identifier: Apache-2.0
// The built veskar as a user starts it. Qt (printing), libcurl (the update), The Sleuth Kit (disk
// images) and libxlsxwriter (workbooks) each cost every start of the program milliseconds to tens of
// milliseconds to load, so the program is not linked with them: a command loads one only when it runs
// the feature that needs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "tools/CPcBuilder.h"
#include "tools/CPcManifest.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// What the program may load only for the feature that needs it (the disk image formats come with
// The Sleuth Kit's library, the zip and cryptography libraries with libxlsxwriter).
const char* const kOnDemand[] = {"libQt6",   "libcurl",       "libtsk",     "libvmdk",  "libvhdi",
                                 "libewf",   "libafflib",     "libxlsxwriter", "libminizip", "libcrypto"};

std::string Veskar(const std::string& home) {
    return std::string(VESKAR_EXE) + " --home " + ShellQuote(home) + " ";
}

TEST(ProgramLibraries, TheProgramNeedsNoneOfTheLibrariesLoadedOnDemand) {
    const SProgramRun ldd = RunProgram("ldd " + ShellQuote(VESKAR_EXE));
    ASSERT_EQ(ldd.code, 0) << ldd.err;
    for (const char* library : kOnDemand) EXPECT_THAT(ldd.out, Not(HasSubstr(library)));
}

// An audit end to end, each step with the libraries it loaded: none of those loaded on demand, except
// libxlsxwriter for the workbook and Qt for the PDF.
TEST(ProgramLibraries, EachCommandLoadsOnlyWhatItUses) {
    TempDir home;
    TempDir work;
    for (const char* name : {"checklist.dat", "edition.dat", "filter.dat", "package.dat"}) {
        fs::copy_file(std::string(VESKAR_BINARY_DIR) + "/refdata/" + name, home / name);
    }
    CPcManifest manifest;
    std::string root, error;
    ASSERT_TRUE(
        manifest.Parse("[pc PC-1]\ngroup = 영업부\nkind = brand\nComputerName = PC-1\nCurrentVersion = 5.1\n"
                       "exe = C:\\Program Files\\Ed\\ed.exe | Maker | Editor | 1.0 | ED.EXE\n",
                       "m", error))
        << error;
    ASSERT_TRUE(CPcBuilder::Build(manifest.Pcs()[0], work / "pcs", root, error)) << error;
    const std::string tls = work / "all.tls", rst = work / "all.rst", pdf = work / "sheet.pdf";

    const struct {
        std::string args;
        std::vector<std::string> loads; // the on-demand libraries the command loads
    } steps[] = {
        {"--help", {}},
        {"refdata check", {}},
        {"scan --root " + ShellQuote(root) + " --group 영업부 --pc-kind brand --name pc1", {}},
        {"collect --all -o " + ShellQuote(tls), {}},
        {"result make " + ShellQuote(tls) + " -o " + ShellQuote(rst) +
             " --check-dept D --checker C --confirm-dept D --confirmer C",
         {}},
        {"show " + ShellQuote(rst), {}},
        {"export " + ShellQuote(rst) + " " + ShellQuote(work / "all.txt"), {}},
        {"export " + ShellQuote(rst) + " " + ShellQuote(work / "all.xlsx"), {"libxlsxwriter", "libminizip", "libcrypto"}},
        {"report " + ShellQuote(rst) + " --out " + ShellQuote(work / "html"), {}},
        {"report " + ShellQuote(rst) + " --kind sheet --pdf " + ShellQuote(pdf), {"libQt6"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args);
        const SProgramRun run =
            RunProgram("env -u DISPLAY -u QT_QPA_PLATFORM " + Veskar(home.Path()) + step.args, true);
        ASSERT_EQ(run.code, 0) << run.err;
        ASSERT_THAT(run.libraries, HasSubstr("libc.so")); // the trace itself works
        for (const char* library : kOnDemand) {
            if (std::find(step.loads.begin(), step.loads.end(), library) != step.loads.end()) {
                EXPECT_THAT(run.libraries, HasSubstr(library));
            } else {
                EXPECT_THAT(run.libraries, Not(HasSubstr(library)));
            }
        }
    }
    EXPECT_EQ(ReadFileBytes(pdf).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(ReadFileBytes(work / "all.xlsx").rfind("PK", 0), 0u);
}

// A library that cannot be loaded fails only the command that needs it, with a message naming it. The
// library is hidden (an empty file mounted over it) in a mount namespace of the run's own, which needs
// root; elsewhere the test is skipped.
TEST(ProgramLibraries, AMissingLibraryFailsOnlyTheCommandThatNeedsIt) {
    if (RunProgram("unshare -m true").code != 0) GTEST_SKIP() << "no mount namespace can be made here";
    TempDir home;
    // A result with no programs does for the workbook export: the library is loaded before any row.
    const std::string rst = home.Write("empty.rst", "#HEADER_START\r\r\n1\r\r\n#HEADER_END\r\r\n#BASEINFO_START\r\r\n#BASEINFO_END\r\r\n"
                   "#SWLIST_START\r\r\n#SWLIST_END\r\r\n#USERINFO_START\r\r\n#USERINFO_END\r\r\n"
                   "#PCHISTORY_START\r\r\n#PCHISTORY_END\r\r\n");
    const struct {
        const char* library; // as the dynamic linker's cache lists it
        std::string args;
        std::string said;
    } cases[] = {
        {"libcurl.so.", "refdata update --url http://127.0.0.1:1/",
         "veskar refdata update: cannot load the library libcurl.so."},
        {"libtsk.so.", "scan --group G --pc-kind brand --name x --image " + ShellQuote(VESKAR_EXE),
         std::string("veskar scan: ") + VESKAR_EXE + ": cannot load the library libtsk.so."},
        {"libxlsxwriter.so.", "export " + ShellQuote(rst) + " " + ShellQuote(home / "all.xlsx"),
         "veskar export: " + (home / "all.xlsx") + ": cannot load the library libxlsxwriter.so."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        const std::string hide =
            "path=$(ldconfig -p | awk '$1 ~ /^" + std::string(c.library) +
            "/ { print $NF; exit }') && [ -n \"$path\" ] && mount --bind /dev/null \"$path\"";
        const std::string veskar = Veskar(home.Path());
        const SProgramRun run =
            RunProgram("unshare -m sh -c " + ShellQuote(hide + " && " + veskar + c.args + "; echo $?; " +
                                                        veskar + "--help > /dev/null; echo $?"));
        EXPECT_EQ(run.out, "1\n0\n") << run.err;
        EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

} // namespace
