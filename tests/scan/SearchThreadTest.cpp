// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "core/CMultiTable.h"
#include "core/CSingleTable.h"
#include "platform/CPeWriter.h"
#include "refdata/CCheckListFile.h"
#include "refdata/CEditionFile.h"
#include "refdata/CFilterFile.h"
#include "refdata/RefdataTestKit.h"
#include "scan/CFolderLister.h"
#include "scan/CIptFile.h"
#include "scan/CSearchThread.h"
#include "scan/IFilterSource.h"
#include "scan/CUninstallList.h"
#include "scan/ISearchObserver.h"
#include "scan/FakeScanTarget.h"
#include "support/CaptureLog.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using scan_test::CFakeScanTarget;

namespace {

// The App Paths key under which AppPath stores one subkey per program and the registry phase reads
// them.
const char* const kAppPaths = CSearchThread::kAppPathsKey;

// Remembers what the scan reported; can stop the scan when it enters a given folder.
class CRecordingObserver : public ISearchObserver {
public:
    // The walk can call OnFolder and OnFile from the worker thread started in the stop test, so
    // both record under the mutex. Stop is requested from inside OnFolder, which means it lands
    // while the walk has just entered the folder named in StopOn.
    void OnFolder(const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        folders.push_back(text);
        if (m_pStopOn && text == m_stopFolder) m_pStopOn->Stop();
    }
    void OnFile(const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        files.push_back(text);
    }
    void OnStep() override { ++steps; }
    void OnFolderProgress(int done, int seen) override {
        folderProgress.push_back(std::to_string(done) + "/" + std::to_string(seen));
    }
    void OnEnd(int result) override { ends.push_back(result); }
    // Only a pointer is kept, so the thread must stay alive for as long as the observer can
    // receive OnFolder.
    void StopOn(CSearchThread& thread, const std::string& folder) {
        m_pStopOn = &thread;
        m_stopFolder = folder;
    }

    std::vector<std::string> folders, files, folderProgress;
    std::vector<int> ends;
    int steps = 0;

private:
    std::mutex m_mutex;
    CSearchThread* m_pStopOn = nullptr;
    std::string m_stopFolder;
};

// Entries whose names start with "cmp_" or "tmp_" carry the compressed or temporary attribute, which
// the test folders cannot hold.
class CAttributeLister : public CFolderLister {
protected:
    // Stands in for real attribute reading. The name is the text after the last '/'; with no
    // slash, find_last_of gives npos, npos + 1 wraps to 0, and the whole path is used.
    // rfind(prefix, 0) == 0 is a starts-with test, so "cmp_dir" is compressed and "tmp_x" is
    // temporary.
    void ReadAttributes(const std::string& path, SEntry& entry) const override {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        entry.compressed = name.rfind("cmp_", 0) == 0;
        entry.temporary = name.rfind("tmp_", 0) == 0;
    }
};

class CFilterSource : public IFilterSource {
public:
    explicit CFilterSource(const CFilterFile* filter) : m_pFilter(filter) {}
    // Counting calls lets tests check that the scan fetches the filter once per registry phase and
    // releases it as often as it fetches it.
    const CFilterFile* GetFilter() override {
        ++gets;
        return m_pFilter;
    }
    void ReleaseFilter() override { ++releases; }
    int gets = 0, releases = 0;

private:
    const CFilterFile* m_pFilter;
};

// Checklist columns are id, company, product, version key, original file, file name, display
// company, display product and price; a product row copies all nine and appends PATH. The version
// key is "5" (any 5.x build) or a full "2.1.7". "-" leaves a value out of the key, as in rows 109
// and 110. Row 111 has no file and is found through an installed-list entry.
const char* const kCheckList =
    "#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n"
    "101\tAcme\tAcme Writer\t5\tWRITER.EXE\twriter.exe\tAcme\tWriter 5\t1000\n"
    "102\tAcme\tAcme Calc\t2.1.7\tCALC.EXE\tcalc.exe\tAcme\tCalc 2.1.7\t2000\n"
    "103\tMicrosoft Corporation\tOffice Ledger\t11\tLEDGER.EXE\tledger.exe\tMicrosoft\tLedger 2003\t3000\n"
    "104\tSmall Co\tTool\t1\tTOOL.EXE\ttool.exe\tSmall Co\tTool 1\t500\n"
    "105\tAcme\tAcme Sys\t1\tSYS.EXE\tsys.exe\tAcme\tSys 1\t10\n"
    "106\tAcme\tAcme Upper\t3\tUPPER.EXE\tupper.exe\tAcme\tUpper 3\t30\n"
    "107\tAcme\tAcme Root\t1\tROOT.EXE\troot.exe\tAcme\tRoot 1\t40\n"
    "108\tAcme\tAcme Ghost\t1\tGHOST.EXE\tghost.exe\tAcme\tGhost 1\t50\n"
    "109\t-\t-\t-\tBARE.EXE\tbare.exe\tBare\tBare\t60\n"
    "110\tTwo Co\t-\t-\tTWO.EXE\ttwo.exe\tTwo\tTwo\t70\n"
    "111\tUninst Co\tUninst Pro\t7\t-\t-\tUninst\tUninst Pro 7\t700\n"
    "#CHECKLIST_END\n";

// Both rows belong to checklist id 103. A row names an edition, its price and a file that picks
// that edition when it lies beside the executable; a found edition is appended to the display
// product and replaces the price.
const char* const kEditions =
    "#HEADER_START\n1\n#HEADER_END\n#EDITION_START\n"
    "103\tPro\t4000\tpro.dll\n"
    "103\tStd\t3500\tstd.dll\n"
    "#EDITION_END\n";

// Entries matching these rows are left out: filt.exe in App Paths, and the "Filtered"
// installed-list entry.
const char* const kFilters =
    "#HEADER_START\n1\n#HEADER_END\n#SWLIST_START\n"
    "Filtered Inc\tFiltered\t4\tFILT.EXE\n"
    "Filtered Inc\tFiltered\t4\t-\n"
    "#SWLIST_END\n";

class SearchThreadTest : public refdata_test::CRefdataTest {
protected:
    // Loads the three reference files from the home and maps the folders C and D to drive letters.
    // It also defines ProgramFiles for %ProgramFiles% expansion and creates an empty App Paths
    // key, so the registry phase finds the key even in tests that add no entries.
    void SetUp() override {
        WriteReferenceFile(Home("checklist.dat"), kCheckList);
        WriteReferenceFile(Home("edition.dat"), kEditions);
        WriteReferenceFile(Home("filter.dat"), kFilters);
        ASSERT_TRUE(m_checkList.Load(Home("checklist.dat")));
        ASSERT_TRUE(m_edition.Load(Home("edition.dat")));
        ASSERT_TRUE(m_filter.Load(Home("filter.dat")));
        m_drives.Write("C/.keep", "");
        m_drives.Write("D/.keep", "");
        m_target.AddDrive('C', m_drives / "C");
        m_target.AddDrive('D', m_drives / "D");
        m_target.m_env["ProgramFiles"] = "C:\\Program Files";
        m_target.m_registry.CreateKey(kAppPaths);
    }

    // An executable on a drive ("C/Program Files/Writer/writer.exe") with the four version values.
    void Exe(const std::string& path, const std::string& company, const std::string& product,
             const std::string& version, const std::string& originalFile) {
        // The empty file is written first so the parent folders exist; CPeWriter then replaces it
        // with an image carrying the four version values.
        m_drives.Write(path, "");
        ASSERT_TRUE(CPeWriter().SetVersion(SVersionSpec::Simple(company, product, version, originalFile))
                        .Write(m_drives / path));
    }
    void PlainExe(const std::string& path) {
        m_drives.Write(path, "");
        ASSERT_TRUE(CPeWriter().Write(m_drives / path));
    }
    // A non-empty plain file, used for edition marker files and for root entries that are not
    // programs.
    void File(const std::string& path) { m_drives.Write(path, "x"); }
    // The empty value name is the key's default value, which holds the program's path.
    void AppPath(const std::string& name, const std::string& value) {
        m_target.m_registry.SetString(std::string(kAppPaths) + "\\" + name, "", value);
    }

    // Each call builds a new CSearchThread on the same m_ipt, so rows pile up unless the test
    // clears the tables. Run returns the end code on the calling thread.
    int Scan(bool detailed, CRecordingObserver* observer = nullptr, IFilterSource* filters = nullptr,
             bool installed = false) {
        CSearchThread thread(m_target, m_ipt, m_checkList, &m_edition, filters, detailed);
        thread.SetInstalledSearch(installed);
        thread.SetFolderLister(m_lister);
        thread.SetObserver(observer);
        return thread.Run();
    }

    // "#SWLIST" rows after the operating-system row as "DB_ID DISP_PRODUCT PRICE PATH".
    std::vector<std::string> Products() const {
        std::vector<std::string> rows;
        const CMultiTable& sw = *m_ipt.GetSwTable();
        // Starting at 1 skips the operating-system row that every completed scan puts first.
        for (int i = 1; i < sw.GetCount(); ++i) {
            rows.push_back(sw.GetCell(i, "DB_ID") + " " + sw.GetCell(i, "DISP_PRODUCT") + " " +
                           sw.GetCell(i, "PRICE") + " " + sw.GetCell(i, "PATH"));
        }
        return rows;
    }
    std::vector<std::string> KeyRows() const {
        std::vector<std::string> rows;
        // KeyList rows are joined with tabs, so the expected strings show column shifts directly.
        for (int i = 0; i < m_ipt.GetKeyTable()->GetCount(); ++i) rows.push_back(m_ipt.GetKeyTable()->JoinRow(i));
        return rows;
    }

    TempDir m_drives;
    CFakeScanTarget m_target;
    CAttributeLister m_lister;
    CCheckListFile m_checkList;
    CEditionFile m_edition;
    CFilterFile m_filter;
    CIptFile m_ipt;
};

// The walk: what is skipped, what counts as an executable, how a product is matched and recorded.
TEST_F(SearchThreadTest, WalkFindsEachProductOnceWithItsEditionAndFirstFolder) {
    // Major version key: any 5.x build matches the row holding "5"; the second copy adds nothing.
    Exe("C/Program Files/Writer/writer.exe", "Acme", "Acme Writer", "5.0.1", "WRITER.EXE");
    // Key "5" matches version 5.2, and the company and product differ only in letter case, so this
    // copy is a duplicate and adds no row.
    Exe("C/Program Files/Writer2/writer.exe", "acme", "ACME WRITER", "5.2", "writer.exe");
    // Full version key: only the exact build.
    Exe("C/Program Files/Calc/calc.exe", "Acme", "Acme Calc", "2.1.7", "CALC.EXE");
    // Row 102's key is the full 2.1.7, so build 2.1.8 matches nothing.
    Exe("C/Program Files/Calc2/calc.exe", "Acme", "Acme Calc", "2.1.8", "CALC.EXE");
    // Editions told apart by files beside the executable; a second Pro copy is a duplicate.
    Exe("C/Ledger/A/ledger.exe", "Microsoft Corporation", "Office Ledger", "11.0", "LEDGER.EXE");
    // pro.dll gives the Pro edition: "Ledger 2003 Pro" at price 4000.
    File("C/Ledger/A/pro.dll");
    Exe("C/Ledger/B/ledger.exe", "Microsoft Corporation", "Office Ledger", "11.0", "LEDGER.EXE");
    File("C/Ledger/B/std.dll");
    Exe("C/Ledger/C/ledger.exe", "Microsoft Corporation", "Office Ledger", "11.0", "LEDGER.EXE");
    // C has no edition file and gets the base row at price 3000. D's PRO.DLL matches pro.dll
    // ignoring case, so D repeats the Pro edition and adds nothing.
    Exe("C/Ledger/D/ledger.exe", "Microsoft Corporation", "Office Ledger", "11.0", "LEDGER.EXE");
    File("C/Ledger/D/PRO.DLL");
    // The Windows and profile folders of the target are not walked; the same name on D: is.
    Exe("C/windows/sys.exe", "Acme", "Acme Sys", "1", "SYS.EXE");
    Exe("C/Documents and Settings/kim/sys.exe", "Acme", "Acme Sys", "1", "SYS.EXE");
    // Only the target's own Windows folder on C is skipped; D:\WINDOWS is walked.
    Exe("D/WINDOWS/sys.exe", "Acme", "Acme Sys", "1", "SYS.EXE");
    // Upper-case extension; a file in a drive root.
    Exe("D/Upper/UPPER.EXE", "Acme", "Acme Upper", "3.1", "UPPER.EXE");
    // A file in a drive root gets the PATH "D:" with no trailing backslash.
    Exe("D/root.exe", "Acme", "Acme Root", "1", "ROOT.EXE");
    // Compressed and temporary entries are passed by, files and folders alike.
    Exe("C/cmp_dir/ghost.exe", "Acme", "Acme Ghost", "1", "GHOST.EXE");
    Exe("C/Other/tmp_x/ghost.exe", "Acme", "Acme Ghost", "1", "GHOST.EXE");
    Exe("C/Other/cmp_ghost.exe", "Acme", "Acme Ghost", "1", "GHOST.EXE");
    // Not executables for the scan, although they hold a known version resource.
    Exe("C/Other/ghost.exe.txt", "Acme", "Acme Ghost", "1", "GHOST.EXE");
    // Neither ".exe.txt" nor a bare ".exe" counts as an executable name.
    Exe("C/Other/.exe", "Acme", "Acme Ghost", "1", "GHOST.EXE");
    // A listed name without a version resource is no candidate.
    PlainExe("C/Other/tool.exe");

    // Both modes must give the same list here. Rows are cleared between passes because Scan reuses
    // m_ipt, and each scan rebuilds the operating-system row.
    for (bool detailed : {false, true}) {
        SCOPED_TRACE(detailed ? "detailed" : "normal");
        while (m_ipt.GetSwTable()->GetCount() > 0) m_ipt.GetSwTable()->DeleteRow(0);
        // Names are compared upper-cased. "LEDGER" sorts before "PROGRAM FILES", "CALC" before
        // "WRITER", and on D "ROOT.EXE" before "UPPER" before "WINDOWS", which gives the order
        // expected below.
        EXPECT_EQ(Scan(detailed), CSearchThread::kCompleted);
        // Walk order is NTFS order: names compared upper-cased.
        EXPECT_THAT(Products(), ElementsAre("103 Ledger 2003 Pro 4000 C:\\Ledger\\A",
                                            "103 Ledger 2003 Std 3500 C:\\Ledger\\B",
                                            "103 Ledger 2003 3000 C:\\Ledger\\C",
                                            "102 Calc 2.1.7 2000 C:\\Program Files\\Calc",
                                            "101 Writer 5 1000 C:\\Program Files\\Writer",
                                            "107 Root 1 40 D:",
                                            "106 Upper 3 30 D:\\Upper",
                                            "105 Sys 1 10 D:\\WINDOWS"));
    }
    // The other columns come from the checklist row, not from the executable.
    EXPECT_THAT(*m_ipt.GetSwTable()->GetRow(5), ElementsAre("101", "Acme", "Acme Writer", "5", "WRITER.EXE",
                                                            "writer.exe", "Acme", "Writer 5", "1000",
                                                            "C:\\Program Files\\Writer"));
}

// Each case writes one file to a fresh drive, then scans it in both modes with no editions and no
// filter. GetCount() - 1 leaves out the operating-system row, so a recognised program counts 1.
TEST_F(SearchThreadTest, DetailedSearchRecognisesRenamedExecutablesByTheirVersionValues) {
    struct SCase {
        const char* name;
        SVersionSpec spec;
        bool normal, detailed;
    };
    const SCase cases[] = {
        // Renamed, all four values present: only detailed search looks inside.
        {"renamed.exe", SVersionSpec::Simple("Small Co", "Tool", "1.5", "TOOL.EXE"), false, true},
        // Two values missing still counts as recognisable.
        {"renamed.exe", SVersionSpec::Simple("Two Co", "", "", "TWO.EXE"), false, true},
        // Three missing: only a listed file name makes it a candidate (and the key "- - - BARE.EXE").
        {"other.exe", SVersionSpec::Simple("", "", "", "BARE.EXE"), false, false},
        {"bare.exe", SVersionSpec::Simple("", "", "", "BARE.EXE"), true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir drive;
        CFakeScanTarget target;
        target.AddDrive('C', drive.Path());
        ASSERT_TRUE(CPeWriter().SetVersion(c.spec).Write(drive / c.name));
        for (bool detailed : {false, true}) {
            CIptFile ipt;
            CSearchThread thread(target, ipt, m_checkList, nullptr, nullptr, detailed);
            thread.Run();
            EXPECT_EQ(ipt.GetSwTable()->GetCount() - 1, (detailed ? c.detailed : c.normal) ? 1 : 0) << detailed;
        }
    }
}

// With no drives and no registry, a scan writes only the operating-system row: "0", five "-",
// "Microsoft", the OS name, a price and the Windows folder. An empty OS name gives "-" for the
// name and the folder and 0 for the price.
TEST_F(SearchThreadTest, OperatingSystemRowComesFirstWithItsPrice) {
    struct SCase {
        const char* osName;
        const char* windows;
        std::vector<std::string> row;
    };
    const SCase cases[] = {
        {"WindowsXP(Pro)", "C:\\WINDOWS",
         {"0", "-", "-", "-", "-", "-", "Microsoft", "WindowsXP(Pro)", "405000", "C:\\WINDOWS"}},
        {"Windows-Vista", "C:\\Windows", {"0", "-", "-", "-", "-", "-", "Microsoft", "Windows-Vista", "0", "C:\\Windows"}},
        {"Windows98(SE)", "C:\\WINDOWS", {"0", "-", "-", "-", "-", "-", "Microsoft", "Windows98(SE)", "275000", "C:\\WINDOWS"}},
        {"", "", {"0", "-", "-", "-", "-", "-", "Microsoft", "-", "0", "-"}},
    };
    for (const SCase& c : cases) {
        CFakeScanTarget target; // no drives: the operating-system row alone
        target.m_osName = c.osName;
        target.m_windows = c.windows;
        target.m_bHasRegistry = false;
        CIptFile ipt;
        CSearchThread thread(target, ipt, m_checkList, nullptr, nullptr, false);
        EXPECT_EQ(thread.Run(), CSearchThread::kCompleted);
        ASSERT_EQ(ipt.GetSwTable()->GetCount(), 1);
        EXPECT_THAT(*ipt.GetSwTable()->GetRow(0), ElementsAreArray(c.row)) << c.osName;
        EXPECT_EQ(ipt.GetKeyTable()->GetCount(), 0);
    }
    // Without a registry (or without App Paths) the registry phase only logs.
    EXPECT_EQ(m_log.Count("RegSearch"), 4u);
}

// Only six App Paths entries survive, as the expected KeyRows show. Writer is skipped because the
// walk already made it a product row. Calc is a product too, yet gets a KeyList row with version
// 2; its checklist key is the full 2.1.7, while Writer's is the major version 5.
TEST_F(SearchThreadTest, AppPathsListOtherProgramsOnce) {
    Exe("C/Program Files/Writer/writer.exe", "Acme", "Acme Writer", "5.0.1", "WRITER.EXE");
    Exe("C/Program Files/Calc/calc.exe", "Acme", "Acme Calc", "2.1.7", "CALC.EXE");
    Exe("C/Program Files/Env/envapp.exe", "Env Co", "Env App", "7.2", "ENVAPP.EXE");
    Exe("C/Apps/Quoted App.exe", "Quote Co", "Quoted", "1.0", "QUOTED.EXE");
    Exe("C/Apps/filt.exe", "Filtered Inc", "Filtered", "4.1", "FILT.EXE");
    Exe("C/Apps/copy1/dup.exe", "Dup Co", "Dup", "3", "DUP.EXE");
    Exe("C/Apps/copy2/dup.exe", "dup co", "DUP", "3.5", "dup.exe");
    Exe("C/Apps/wildB.exe", "Wild Co", "Wild B", "1", "WILDB.EXE");
    Exe("C/Apps/wildA.exe", "Wild Co", "Wild A", "1", "WILDA.EXE");
    Exe("C/Apps/Folder.exe/inner.exe", "In Co", "Inner", "1", "INNER.EXE");
    Exe("C/WINDOWS/winapp.exe", "Win Co", "WinApp", "1", "WINAPP.EXE");
    Exe("C/root.exe", "Root Co", "Rooted", "2", "ROOTED.EXE");
    PlainExe("C/Apps/noversion.exe");
    Exe("C/Apps/tmp_app.exe", "Tmp Co", "Temporary", "1", "TMP.EXE");

    // The lister marks tmp_app.exe as temporary, so this entry adds nothing.
    AppPath("temporary.exe", "C:\\Apps\\tmp_app.exe");
    AppPath("writer.exe", "C:\\Program Files\\Writer\\writer.exe");  // already a product row
    AppPath("calc.exe", "C:\\Program Files\\Calc\\calc.exe");        // product with a full version
    // %ProgramFiles% expands from the environment set in SetUp.
    AppPath("envapp.exe", "%ProgramFiles%\\Env\\envapp.exe");
    // The quotes are stripped and the path is matched ignoring case. The row takes the file's own
    // name, "Quoted App.exe", but keeps the folder as written, "C:\apps".
    AppPath("quoted.exe", "\"C:\\apps\\QUOTED APP.EXE\"");
    AppPath("filt.exe", "C:\\Apps\\filt.exe");
    // The two dup entries differ only in letter case, and 3.5 has the leading number 3, so only
    // copy1 is listed.
    AppPath("dup1.exe", "C:\\Apps\\copy1\\dup.exe");
    AppPath("dup2.exe", "C:\\Apps\\copy2\\dup.exe");
    // The Wild Co programs yield a single Wild A row; Wild B never appears.
    AppPath("wild.exe", "C:\\Apps\\wild*.exe");
    // The path names a folder called Folder.exe, which is not a program, so the inner.exe below it
    // is not listed.
    AppPath("folder.exe", "C:\\Apps\\Folder.exe");
    // Programs in the Windows folder are left out, whether the path is written directly or through
    // %SystemRoot%.
    AppPath("winapp.exe", "C:\\WINDOWS\\winapp.exe");
    AppPath("winenv.exe", "%SystemRoot%\\winapp.exe");
    AppPath("undefined.exe", "%NOPE%\\Apps\\wildA.exe");
    AppPath("noversion.exe", "C:\\Apps\\noversion.exe");
    AppPath("missing.exe", "C:\\Apps\\missing.exe");
    AppPath("relative.exe", "wildA.exe");
    AppPath("rooted.exe", "C:\\root.exe");
    // A subkey without a default value, like the undefined variable, the missing file and the file
    // without version values above, adds no row.
    m_target.m_registry.CreateKey(std::string(kAppPaths) + "\\nodefault.exe");
    m_target.m_env["SystemRoot"] = "C:\\WINDOWS";

    CFilterSource filters(&m_filter);
    CRecordingObserver observer;
    // A single registry phase fetches the filter once and releases it once. The last folder
    // reported is the registry phase text.
    EXPECT_EQ(Scan(false, &observer, &filters), CSearchThread::kCompleted);
    // Subkeys come in the registry's order (names ignoring case).
    EXPECT_THAT(KeyRows(), ElementsAre("Acme\tAcme Calc\t2\tCALC.EXE\tcalc.exe\tC:\\Program Files\\Calc",
                                       "Dup Co\tDup\t3\tDUP.EXE\tdup.exe\tC:\\Apps\\copy1",
                                       "Env Co\tEnv App\t7\tENVAPP.EXE\tenvapp.exe\tC:\\Program Files\\Env",
                                       "Quote Co\tQuoted\t1\tQUOTED.EXE\tQuoted App.exe\tC:\\apps",
                                       "Root Co\tRooted\t2\tROOTED.EXE\troot.exe\tC:",
                                       "Wild Co\tWild A\t1\tWILDA.EXE\twildA.exe\tC:\\Apps"));
    EXPECT_EQ(filters.gets, 1);
    EXPECT_EQ(filters.releases, 1);
    EXPECT_FALSE(m_log.Has("RegSearch"));
    EXPECT_EQ(observer.folders.back(), CSearchThread::kRegistryPhaseText);
    EXPECT_THAT(observer.ends, ElementsAre(CSearchThread::kCompleted));
}

TEST_F(SearchThreadTest, ProgressStepsEveryRootEntryAndAppPathsEntry) {
    Exe("C/Program Files/Writer/writer.exe", "Acme", "Acme Writer", "5.0.1", "WRITER.EXE");
    File("C/boot.ini");
    File("C/tmp_swap");
    Exe("C/WINDOWS/sys.exe", "Acme", "Acme Sys", "1", "SYS.EXE");
    Exe("D/x/y/z/upper.exe", "Acme", "Acme Upper", "3", "UPPER.EXE");
    AppPath("a.exe", "C:\\nothing.exe");
    AppPath("b.exe", "C:\\nothing.exe");

    CRecordingObserver observer;
    // The counter uses the same lister, so tmp_swap is left out of the count just as the scan
    // leaves it out.
    CSearchThread counter(m_target, m_ipt, m_checkList, nullptr, nullptr, false);
    counter.SetFolderLister(m_lister);
    // C: .keep, boot.ini, Program Files, WINDOWS; D: .keep, x; two App Paths entries.
    EXPECT_EQ(counter.CountSteps(), 8);
    EXPECT_EQ(Scan(false, &observer), CSearchThread::kCompleted);
    EXPECT_EQ(observer.steps, 8);
    // The skipped WINDOWS folder is never reported as a folder. Reported files are the executables
    // the walk reads and the App Paths subkey names; .keep and boot.ini are not reported.
    EXPECT_THAT(observer.folders, ElementsAre("C:\\Program Files", "C:\\Program Files\\Writer", "D:\\x", "D:\\x\\y",
                                              "D:\\x\\y\\z", CSearchThread::kRegistryPhaseText));
    EXPECT_THAT(observer.files, ElementsAre("writer.exe", "upper.exe", "a.exe", "b.exe"));
    // Within each root folder, folders done of folders seen so far: the bar moves inside a step and
    // reaches the step's end when the folder is done (WINDOWS is skipped, so done at once).
    EXPECT_THAT(observer.folderProgress,
                ElementsAre("0/1", "1/2", "2/2", "0/1", "1/1", "0/1", "1/3", "2/3", "3/3"));
}

// The walk order is C:\A, C:\Apps ("APPS" sorts before "B"), then C:\B. Stopping on entering C:\B
// keeps Writer, drops Calc and D, and skips the registry phase entirely, so the filter is never
// fetched.
TEST_F(SearchThreadTest, StopInTheWalkEndsWithTwoAndSkipsTheRegistry) {
    Exe("C/A/writer.exe", "Acme", "Acme Writer", "5", "WRITER.EXE");
    Exe("C/B/calc.exe", "Acme", "Acme Calc", "2.1.7", "CALC.EXE");
    Exe("D/upper.exe", "Acme", "Acme Upper", "3", "UPPER.EXE");
    Exe("C/Apps/app.exe", "App Co", "App", "1", "APP.EXE");
    AppPath("app.exe", "C:\\Apps\\app.exe");

    // On the worker thread, as the desktop program runs it; stopped from the observer on entering C:\B.
    CFilterSource filters(&m_filter);
    CRecordingObserver observer;
    CSearchThread thread(m_target, m_ipt, m_checkList, &m_edition, &filters, false);
    observer.StopOn(thread, "C:\\B");
    thread.SetObserver(&observer);
    // Start runs the scan on a worker thread, and a second Start on the same object returns false.
    // Wait returns the end code, which matches the one OnEnd received.
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start());
    EXPECT_EQ(thread.Wait(), CSearchThread::kStopped);
    EXPECT_THAT(observer.ends, ElementsAre(CSearchThread::kStopped));
    // Rows found before the stop stay; nothing after it is walked and App Paths are not read.
    EXPECT_THAT(Products(), ElementsAre("101 Writer 5 1000 C:\\A"));
    EXPECT_THAT(observer.folders, ElementsAre("C:\\A", "C:\\Apps", "C:\\B"));
    EXPECT_EQ(m_ipt.GetKeyTable()->GetCount(), 0);
    EXPECT_EQ(filters.gets, 0);
    EXPECT_FALSE(m_log.Has("RegSearch"));
}

// A stop requested before Run makes Run return kStopped without writing even the operating-system
// row, though OnEnd is still called once.
TEST_F(SearchThreadTest, StopBeforeTheStartAddsNothing) {
    CRecordingObserver observer;
    CSearchThread thread(m_target, m_ipt, m_checkList, nullptr, nullptr, false);
    thread.SetObserver(&observer);
    thread.Stop();
    EXPECT_EQ(thread.Run(), CSearchThread::kStopped);
    EXPECT_EQ(m_ipt.GetSwTable()->GetCount(), 0);
    EXPECT_THAT(observer.ends, ElementsAre(CSearchThread::kStopped));
}

// A Linux folder or file name may hold a tab or a line break; stored as they stand they would shift the
// columns of the row in the IPT file.
TEST_F(SearchThreadTest, TabsAndLineBreaksInNamesBecomeSpaces) {
    // The tab in the folder name becomes a space in PATH: "C:\Tab Folder".
    Exe("C/Tab\tFolder/writer.exe", "Acme", "Acme Writer", "5", "WRITER.EXE");
    Exe("C/Apps/Line\nBreak/new\tline.exe", "New Co", "New", "1", "NEW.EXE");
    // The registry value holds a line break and a tab, which become spaces in the file-name and
    // folder columns.
    AppPath("new.exe", "C:\\Apps\\Line\nBreak\\new\tline.exe");
    ASSERT_EQ(Scan(false), CSearchThread::kCompleted);
    EXPECT_THAT(Products(), ElementsAre("101 Writer 5 1000 C:\\Tab Folder"));
    EXPECT_THAT(KeyRows(), ElementsAre("New Co\tNew\t1\tNEW.EXE\tnew line.exe\tC:\\Apps\\Line Break"));
}

// The header and user rows are added by hand so that every table except the AddList has content.
// Each table must read back row for row with the same count, Hangul text included.
TEST_F(SearchThreadTest, ScanSavedAndLoadedGivesTheSameTables) {
    Exe("C/Program Files/Writer/writer.exe", "Acme", "Acme Writer", "5.0.1", "WRITER.EXE");
    Exe("C/Program Files/한글/calc.exe", "Acme", "Acme Calc", "2.1.7", "CALC.EXE");
    Exe("C/Apps/app.exe", "앱 회사", "앱", "1", "APP.EXE");
    AppPath("app.exe", "C:\\Apps\\app.exe");
    ASSERT_EQ(Scan(false), CSearchThread::kCompleted);
    m_ipt.GetHeaderTable()->AddRowText("1\t20260101_000000\t-", "\t");
    m_ipt.GetUserTable()->AddRowText("G\tPC\tU\tCPU\tOS\t0\t-", "\t");
    ASSERT_TRUE(m_ipt.Save("G_PC.ipt"));
    CIptFile loaded;
    ASSERT_TRUE(loaded.Load(m_ipt.GetPath()));
    for (const char* name : {CIptFile::kHeader, CIptFile::kUserInfo, CIptFile::kSwList, CIptFile::kKeyList,
                             CIptFile::kAddList}) {
        const CDataTable* saved = m_ipt.FindTable(name);
        const CDataTable* read = loaded.FindTable(name);
        ASSERT_EQ(read->GetCount(), saved->GetCount()) << name;
        for (int i = 0; i < saved->GetCount(); ++i) EXPECT_EQ(read->JoinRow(i), saved->JoinRow(i)) << name;
    }
    // Row 2 is Calc under the Hangul folder, which sorts after Writer.
    EXPECT_EQ(loaded.GetSwTable()->GetCell(2, "PATH"), "C:\\Program Files\\한글");
}

} // namespace

namespace {

using SValues = std::vector<std::pair<std::string, std::string>>;

// An installed-programs entry; a value "dword:N" is a number.
void Entry(CMemoryRegistry& r, const std::string& list, const std::string& key, const SValues& values) {
    // A "dword:" value is stored as a number parsed from the text after the six-character prefix,
    // so "dword:1" becomes 1. Every other value is stored as a string under list\key.
    for (const auto& [name, value] : values) {
        if (value.rfind("dword:", 0) == 0) {
            r.SetDword(list + "\\" + key, name, static_cast<uint32_t>(std::stoul(value.substr(6))));
        } else {
            r.SetString(list + "\\" + key, name, value);
        }
    }
}

} // namespace

// The installed-programs lists: what Apps & Features shows, machine-wide, for 32-bit programs and per
// user, becomes a registry program unless the checklist, the filter or an earlier row knows it.
TEST_F(SearchThreadTest, InstalledListsAddTheProgramsAppsAndFeaturesShowsOnce) {
    Exe("C/Program Files/Writer/writer.exe", "Acme", "Acme Writer", "5.0.1", "WRITER.EXE");
    CMemoryRegistry& machine = m_target.m_registry;
    const std::string list = CUninstallList::kMachineKey;
    // Only DisplayName is given, so the row has "-" in every other column.
    Entry(machine, list, "Bare", {{"DisplayName", "Bare Tool"}});
    // Version 4.2.1 becomes 4. The file name comes from DisplayIcon without its ",0" suffix, and
    // the folder is InstallLocation without the trailing backslash.
    Entry(machine, list, "Fern", {{"DisplayName", "Fern Notes"}, {"Publisher", "Fernleaf"}, {"DisplayVersion", "4.2.1"},
                                  {"DisplayIcon", "C:\\Program Files\\Fern\\fnotes.exe,0"},
                                  {"InstallLocation", "C:\\Program Files\\Fern\\"}});
    Entry(machine, list, "Filtered", {{"DisplayName", "Filtered"}, {"Publisher", "Filtered Inc"}, {"DisplayVersion", "4.1"}});
    // Entries with ReleaseType Update or Hotfix, with no DisplayName, marked SystemComponent 1, or
    // carrying ParentKeyName are left out.
    Entry(machine, list, "KB1", {{"DisplayName", "Update for Fern"}, {"ReleaseType", "Update"}});
    Entry(machine, list, "KB2", {{"DisplayName", "Hotfix for Windows"}, {"ReleaseType", "Hotfix"}});
    Entry(machine, list, "NoName", {{"UninstallString", "C:\\x\\uninst.exe"}});
    Entry(machine, list, "Runtime", {{"DisplayName", "Fern Runtime"}, {"SystemComponent", "dword:1"}});
    Entry(machine, list, "Spell", {{"DisplayName", "Fern Spell Pack"}, {"ParentKeyName", "Fern"}});
    // The checklist names this entry by its own key: a product found, with the folder the entry gives.
    Entry(machine, list, "UninstPro", {{"DisplayName", "Uninst Pro"}, {"Publisher", "Uninst Co"},
                                       {"DisplayVersion", "7.0.3"}, {"InstallLocation", "C:\\Program Files\\Uninst"}});
    Entry(machine, CUninstallList::kMachine32Key, "Old32",
          {{"DisplayName", "Tide Viewer"}, {"Publisher", "Tidewater"}, {"DisplayVersion", "2.0"}});
    // Two users, the same program in both; one user's registry cannot be read.
    CMemoryRegistry kim, lee;
    const std::string userList = CUninstallList::kUserKey;
    Entry(kim, userList, "Cloud", {{"DisplayName", "Cloudline Sync"}, {"Publisher", "Cloudline"}, {"DisplayVersion", "3.1.0"},
                                   {"InstallLocation", "C:\\Documents and Settings\\kim\\Cloudline"}});
    // Matches Fern ignoring case, and 4.5 has the leading number 4, so it adds nothing; the second
    // Cloud entry, version 3.2 from lee, is a duplicate too.
    Entry(kim, userList, "FernAgain", {{"DisplayName", "FERN NOTES"}, {"Publisher", "fernleaf"}, {"DisplayVersion", "4.5"}});
    Entry(lee, userList, "Cloud", {{"DisplayName", "Cloudline Sync"}, {"Publisher", "Cloudline"}, {"DisplayVersion", "3.2"}});
    Entry(lee, userList, "Sketch", {{"DisplayName", "Sketchpad Lite"}, {"Publisher", "Inkdrop"}, {"DisplayVersion", "1.5"}});
    m_target.AddUserHive("C:\\Documents and Settings\\kim\\NTUSER.DAT", kim);
    // A hive registered with an empty registry cannot be read; it is logged and the scan goes on.
    m_target.m_userHives.emplace_back("C:\\Documents and Settings\\gone\\NTUSER.DAT", "");
    m_target.AddUserHive("C:\\Documents and Settings\\lee\\NTUSER.DAT", lee);

    // Off, the lists are not read at all.
    CFilterSource filters(&m_filter);
    // Installed search is off, and the App Paths key from SetUp is empty, so only the walk's
    // Writer row appears.
    EXPECT_EQ(Scan(false, nullptr, &filters), CSearchThread::kCompleted);
    EXPECT_THAT(Products(), ElementsAre("101 Writer 5 1000 C:\\Program Files\\Writer"));
    EXPECT_THAT(KeyRows(), ElementsAre());

    // The second scan reuses m_ipt, so the program rows from the first scan are cleared first; the
    // KeyList is still empty.
    m_ipt.GetSwTable()->RemoveAllRows();
    CaptureLog log;
    CRecordingObserver observer;
    EXPECT_EQ(Scan(false, &observer, &filters, true), CSearchThread::kCompleted);
    EXPECT_THAT(Products(), ElementsAre("101 Writer 5 1000 C:\\Program Files\\Writer",
                                        "111 Uninst Pro 7 700 C:\\Program Files\\Uninst"));
    EXPECT_THAT(KeyRows(), ElementsAre("-\tBare Tool\t-\t-\t-\t-",
                                       "Fernleaf\tFern Notes\t4\t-\tfnotes.exe\tC:\\Program Files\\Fern",
                                       "Tidewater\tTide Viewer\t2\t-\t-\t-",
                                       "Cloudline\tCloudline Sync\t3\t-\t-\tC:\\Documents and Settings\\kim\\Cloudline",
                                       "Inkdrop\tSketchpad Lite\t1\t-\t-\t-"));
    EXPECT_TRUE(log.Has("INSTALLED LIST HIVE FAIL : C:\\Documents and Settings\\gone\\NTUSER.DAT: cannot be read"));
    EXPECT_THAT(observer.folders, ::testing::Contains(CSearchThread::kInstalledPhaseText));
    // The registry and installed phases together must release the filter exactly as often as they
    // fetched it.
    EXPECT_EQ(filters.gets, filters.releases);
    EXPECT_THAT(observer.ends, ElementsAre(CSearchThread::kCompleted));
}

// Without a registry, the installed lists add nothing, and the scan still ends with the
// operating-system row alone.
TEST_F(SearchThreadTest, InstalledListsOnAHostWithoutRegistryAddNothing) {
    m_target.m_bHasRegistry = false;
    EXPECT_EQ(Scan(false, nullptr, nullptr, true), CSearchThread::kCompleted);
    EXPECT_EQ(m_ipt.GetSwTable()->GetCount(), 1);
    EXPECT_EQ(m_ipt.GetKeyTable()->GetCount(), 0);
}
