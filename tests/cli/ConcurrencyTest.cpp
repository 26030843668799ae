// SPDX-License-Identifier: Apache-2.0
// Two veskar programs on one file or one reference set at the same moment, round after round: no change
// is lost, a program that is refused says so and exits 1, no output replaces another, and the reference
// set is always one whole version. Killed updates and publishes leave the previous set. The rounds are
// few here; VESKAR_CONCURRENCY_ROUNDS runs more (bench/concurrency.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliFixtures.h"
#include "collect/CTlsFile.h"
#include "core/CIniFile.h"
#include "core/CFileSetSwap.h"
#include "core/CMultiTable.h"
#include "result/CCompanyInfo.h"
#include "result/CRstFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Path of the built program that each child process executes.
const std::string kVeskar = VESKAR_EXE;
// The three files that make up the home's reference set; WholeSet compares them and
// ResetReferenceSet restores them.
const std::vector<std::string> kRefNames = {"checklist.dat", "package.dat", "filter.dat"};

// Returns the variable's value when it is a positive number and 20 otherwise. For example, "5"
// gives 5, while "abc" or "-3" gives 20.
int Rounds() {
    const char* text = std::getenv("VESKAR_CONCURRENCY_ROUNDS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 20;
}

// code stays -1 when the child did not exit normally, for example when it was killed by a signal.
struct SRun {
    int code = -1;
    std::string out, err;
};

struct SStarted {
    pid_t pid;
    std::string out, err;  // where its output goes
};

// argv is built before fork so that the child only redirects and execs. The tag names the output
// files, so runs with different tags can overlap, but a later Start with the same tag truncates
// that tag's files; Finish must therefore read them first. _exit(127) after a failed execv keeps
// the child out of the test's code.
SStarted Start(const TempDir& scratch, const std::string& tag, const std::vector<std::string>& args) {
    SStarted started{-1, scratch / (tag + ".out"), scratch / (tag + ".err")};
    std::vector<char*> argv{const_cast<char*>(kVeskar.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    started.pid = fork();
    if (started.pid == 0) {
        dup2(open(started.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(started.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        execv(kVeskar.c_str(), argv.data());
        _exit(127);
    }
    return started;
}

// Blocks until the child ends and only then reads its output files, so the reads see everything it
// wrote.
SRun Finish(const SStarted& started) {
    int status = 0;
    waitpid(started.pid, &status, 0);
    SRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(started.out);
    run.err = ReadFileBytes(started.err);
    return run;
}

// Linear search on the product column; returns nullptr when no row has that product.
const CStringArray* Program(CRstFile& rst, const std::string& product) {
    for (int r = 0; r < rst.GetSwTable()->GetCount(); ++r) {
        const CStringArray* row = rst.GetSwTable()->GetRow(r);
        if ((*row)[CRstFile::kSwProduct] == product) return row;
    }
    return nullptr;
}

// A refusal is exit code 1 together with this exact message. Any other failure counts as an error.
bool Refused(const SRun& run) {
    return run.code == 1 && run.err.find("is being changed by another program") != std::string::npos;
}

// Public: the cases of the tables below reach into it.
class Concurrency : public ::testing::Test {
public:
    // Publishes two signed versions with different dates into site1 and site2, then writes the
    // public key into the home so that update can verify them. Publishing must come first, because
    // ResetReferenceSet copies from site1. The saved m_rstBytes lets each round start from the
    // same result file.
    void SetUp() override {
        unsetenv("VESKAR_HOME");
        WritePlainRefdata(m_work, "v1", "2024.06.01");
        WritePlainRefdata(m_work, "v2", "2024.09.30");
        ASSERT_EQ(Run({"refdata", "publish", m_work / "v1", m_work / "site1", "--sign", kTestKey}).code, 0);
        ASSERT_EQ(Run({"refdata", "publish", m_work / "v2", m_work / "site2", "--sign", kTestKey}).code, 0);
        CIniFile::WriteString(m_home / "VskSetting.ini", "Setting", "UpdatePublicKey",
                              kTestPub);
        fs::copy_file(std::string(VESKAR_BINARY_DIR) + "/refdata/edition.dat", m_home / "edition.dat");
        ResetReferenceSet();
        m_ipt = m_home.Write("CheckOut/IPT/a.ipt", PcIpt("PC-A", 6));
        fs::create_directories(m_work / "prefix/drive_c/Program Files");
        fs::copy_file(std::string(VESKAR_TEST_DATA) + "/wine/system.reg", m_work / "prefix/system.reg");
        const std::string tls = m_home / "a.tls";
        ASSERT_EQ(Run({"collect", m_ipt, "-o", tls}).code, 0);
        m_rst = m_home / "a.rst";
        ASSERT_EQ(Run({"result", "make", tls, "-o", m_rst, "--check-dept", "D", "--checker", "C",
                       "--confirm-dept", "E", "--confirmer", "F"})
                      .code,
                  0);
        m_rstBytes = ReadFileBytes(m_rst);
    }

    // Prepends --home so that every run uses this test's home.
    std::vector<std::string> Home(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--home", m_home.Path()});
        return args;
    }
    // Always uses the tag "one", so it suits only runs that finish before the next one starts.
    SRun Run(const std::vector<std::string>& args) { return Finish(Start(m_scratch, "one", Home(args))); }
    // Both children are started before either is waited for, so the two programs overlap. The tags
    // "a" and "b" keep their outputs apart.
    std::pair<SRun, SRun> Both(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        const SStarted first = Start(m_scratch, "a", Home(a));
        const SStarted second = Start(m_scratch, "b", Home(b));
        return {Finish(first), Finish(second)};
    }
    void ResetReferenceSet() {
        for (const std::string& name : kRefNames) {
            fs::copy_file(m_work / ("site1/" + name), m_home / name, fs::copy_options::overwrite_existing);
        }
    }
    // The home's reference set is one whole published version (named by its site folder).
    std::string WholeSet() {
        // Returns the first site whose three files all match the home byte for byte, or "mixed"
        // when neither matches.
        for (const char* site : {"site1", "site2"}) {
            bool all = true;
            for (const std::string& name : kRefNames) {
                all = all && ReadFileBytes(m_home / name) ==
                                 ReadFileBytes(m_work / (std::string(site) + "/" + name));
            }
            if (all) return site;
        }
        return "mixed";
    }
    // Names that an update (in the home) or a publish (on a site) must not leave behind.
    std::vector<std::string> Leftovers(const std::string& folder) {
        // ver.dat counts as a leftover only in the home, and .bak only on a site. Names containing
        // .tmp or journal count in either place.
        const bool home = folder == m_home.Path();
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename();
            if (name.find(".tmp") != std::string::npos || name.find("journal") != std::string::npos ||
                (home && name == "ver.dat") || (!home && name.ends_with(".bak"))) {
                left.push_back(name);
            }
        }
        return left;
    }
    // Scans the Wine prefix into group "g", so the output is CheckOut/IPT/g_<name>.ipt.
    std::vector<std::string> Scan(const std::string& name) {
        return {"scan",   "--root", m_work / "prefix/drive_c", "--group", "g", "--pc-kind", "brand",
                "--name", name};
    }
    std::string Update() { return "file://" + m_work / "site2"; }

    TempDir m_work, m_home, m_scratch;
    std::string m_ipt, m_rst, m_rstBytes;
};

// setUp may be null. a and b build each round's arguments, and the round number lets a case vary
// them.
struct SCase {
    const char* name;
    std::function<void(Concurrency&)> setUp;
    std::function<std::vector<std::string>(Concurrency&, int round)> a, b;
    // Checks one round's outcome; the string is what went wrong, empty when nothing did.
    std::function<std::string(Concurrency&, const SRun& a, const SRun& b, int round)> check;
};

// An edit that exited 0 is in the file; one refused says so. Answers what went wrong.
std::string Genuine(CRstFile& rst, const SRun& run, const std::string& product, const char* who) {
    const CStringArray* row = Program(rst, product);
    if (run.code == 0 && (!row || (*row)[CRstFile::kSwRightCnt] != "1"))
        return std::string(who) + ": change lost";
    if (run.code != 0 && !Refused(run)) return std::string(who) + ": failed without a refusal: " + run.err;
    return {};
}

}  // namespace

// Products are read once from the initial result. resetRst restores its bytes before each round,
// so every round edits the same file.
TEST_F(Concurrency, TwoProgramsAtOnceLoseNothing) {
    CRstFile first;
    ASSERT_TRUE(first.Load(m_rst));
    const std::string product0 = first.GetSwTable()->GetCell(0, "PRODUCT");
    const std::string product1 = first.GetSwTable()->GetCell(1, "PRODUCT");
    const std::string product2 = first.GetSwTable()->GetCell(2, "PRODUCT");
    auto resetRst = [](Concurrency& t) { t.m_home.Write("a.rst", t.m_rstBytes); };
    auto setGenuine = [](const std::string& product) {
        return [product](Concurrency& t, int) {
            return std::vector<std::string>{"result", "set", t.m_rst, "--program", product, "--genuine", "1"};
        };
    };
    auto loadRst = [](Concurrency& t, CRstFile& rst) { return rst.Load(t.m_rst); };
    const SCase cases[] = {
        {"two edits", resetRst, setGenuine(product1), setGenuine(product2),
         [&](Concurrency& t, const SRun& a, const SRun& b, int) {
             CRstFile rst;
             if (!loadRst(t, rst)) return std::string("the result does not load");
             return Genuine(rst, a, product1, "first") + Genuine(rst, b, product2, "second");
         }},
        {"edit and delete", resetRst, setGenuine(product2),
         [](Concurrency& t, int) {
             return std::vector<std::string>{"result", "delete", t.m_rst, "--seq", "1"};
         },
         [&](Concurrency& t, const SRun& a, const SRun& b, int) {
             CRstFile rst;
             if (!loadRst(t, rst)) return std::string("the result does not load");
             std::string wrong = Genuine(rst, a, product2, "edit");
             // After a successful delete of seq 1, product0's row must be gone.
             if (b.code == 0 && Program(rst, product0)) wrong += "delete: change lost";
             if (b.code != 0 && !Refused(b)) wrong += "delete failed without a refusal: " + b.err;
             return wrong;
         }},
        {"edit and company", resetRst, setGenuine(product1),
         [](Concurrency& t, int round) {
             // The memo carries the round number, so a memo left over from an earlier round does
             // not pass as this round's change.
             return std::vector<std::string>{"result", "company", t.m_rst, "--memo",
                                             "round " + std::to_string(round)};
         },
         [&](Concurrency& t, const SRun& a, const SRun& b, int round) {
             CRstFile rst;
             if (!loadRst(t, rst)) return std::string("the result does not load");
             std::string wrong = Genuine(rst, a, product1, "edit");
             CCompanyInfo company;
             company.LoadFrom(rst);
             if (b.code == 0 && company.m_strMemo != "round " + std::to_string(round))
                 wrong += "company: change lost";
             if (b.code != 0 && !Refused(b)) wrong += "company failed without a refusal: " + b.err;
             return wrong;
         }},
        {"two collects", nullptr,
         [](Concurrency& t, int) {
             return std::vector<std::string>{"collect", t.m_ipt};
         },
         [](Concurrency& t, int) {
             return std::vector<std::string>{"collect", t.m_ipt};
         },
         [](Concurrency&, const SRun& a, const SRun& b, int) {
             // Without -o, each collect picks a default name and prints it on its first line. The
             // two names must differ, and both files must load.
             if (a.code != 0 || b.code != 0) return "a collect failed: " + a.err + b.err;
             const std::string pathA = a.out.substr(0, a.out.find('\n'));
             const std::string pathB = b.out.substr(0, b.out.find('\n'));
             if (pathA == pathB) return "both wrote " + pathA;
             CTlsFile tlsA, tlsB;
             if (!tlsA.Load(pathA) || !tlsB.Load(pathB)) return std::string("a collection does not load");
             return std::string();
         }},
        {"two scans of one name", [](Concurrency& t) { fs::remove(t.m_home / "CheckOut/IPT/g_same.ipt"); },
         [](Concurrency& t, int) { return t.Scan("same"); },
         [](Concurrency& t, int) { return t.Scan("same"); },
         [](Concurrency&, const SRun& a, const SRun& b, int) {
             // Exactly one of the two scans may succeed. The other must exit 1 and point to
             // --force.
             if ((a.code == 0) == (b.code == 0))
                 return "exits " + std::to_string(a.code) + " and " + std::to_string(b.code);
             const SRun& refused = a.code == 0 ? b : a;
             if (refused.code != 1 || refused.err.find("--force") == std::string::npos) {
                 return "not refused with its message: " + refused.err;
             }
             return std::string();
         }},
        {"two updates", [](Concurrency& t) { t.ResetReferenceSet(); },
         [](Concurrency& t, int) {
             return std::vector<std::string>{"refdata", "update", "--url", t.Update()};
         },
         [](Concurrency& t, int) {
             return std::vector<std::string>{"refdata", "update", "--url", t.Update()};
         },
         [](Concurrency& t, const SRun& a, const SRun& b, int) {
             for (const SRun* run : {&a, &b}) {
                 if (run->code != 0 &&
                     (run->code != 1 || run->err.find("another run") == std::string::npos)) {
                     return "an update failed without a refusal: " + run->err;
                 }
             }
             if (t.WholeSet() != "site2") return "the set is " + t.WholeSet();
             if (!t.Leftovers(t.m_home.Path()).empty()) return "left " + t.Leftovers(t.m_home.Path())[0];
             return std::string();
         }},
        {"an update during a scan", [](Concurrency& t) { t.ResetReferenceSet(); },
         [](Concurrency& t, int round) { return t.Scan("during" + std::to_string(round)); },
         [](Concurrency& t, int) {
             return std::vector<std::string>{"refdata", "update", "--url", t.Update()};
         },
         [](Concurrency& t, const SRun& a, const SRun& b, int) {
             if (a.code != 0) return "the scan failed: " + a.err;
             if (b.code != 0) return "the update failed: " + b.err;
             if (t.WholeSet() != "site2") return "the set is " + t.WholeSet();
             return std::string();
         }},
    };
    // The first round that goes wrong stops the case. Refusals are counted and recorded as a test
    // property.
    const int rounds = Rounds();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        int refusals = 0;
        for (int round = 0; round < rounds; ++round) {
            if (c.setUp) c.setUp(*this);
            const auto [a, b] = Both(c.a(*this, round), c.b(*this, round));
            const std::string wrong = c.check(*this, a, b, round);
            ASSERT_EQ(wrong, "") << "round " << round;
            refusals += (a.code != 0) + (b.code != 0);
        }
        RecordProperty(std::string(c.name) + " refused", refusals);
    }
}

// update and publish killed at random moments: the reference set (once a reader has looked) and the
// published site are one whole version, and the next run leaves nothing of the killed one.
TEST_F(Concurrency, KilledUpdatesAndPublishesLeaveAWholeSet) {
    // A fixed seed makes the kill moments repeat from one run to the next.
    std::mt19937 random(11);
    const int rounds = Rounds();
    struct SKilled {
        const char* name;
        std::vector<std::string> args;
        std::string folder;  // whose set is replaced
        std::function<void()> reset;
        std::function<std::string()> whole;
    };
    // Unlike WholeSet, a published site is also compared on ver.dat.
    auto siteSet = [this](const std::string& folder) {
        for (const char* site : {"site1", "site2"}) {
            bool all = true;
            for (const char* name : {"checklist.dat", "package.dat", "filter.dat", "ver.dat"}) {
                all = all && ReadFileBytes(folder + "/" + name) ==
                                 ReadFileBytes(m_work / (std::string(site) + "/" + name));
            }
            if (all) return std::string(site);
        }
        return std::string("mixed");
    };
    // The publish target starts as a copy of site1.
    fs::copy(m_work / "site1", m_work / "site", fs::copy_options::recursive);
    const SKilled killed[] = {
        {"update",
         {"refdata", "update", "--url", Update()},
         m_home.Path(),
         [this] { ResetReferenceSet(); },
         [this] {
             // What any reader does first: a set left half replaced is put back.
             Run({"refdata", "check"});
             return WholeSet();
         }},
        {"publish",
         {"refdata", "publish", m_work / "v2", m_work / "site", "--sign", kTestKey},
         m_work / "site",
         [&] {
             for (const char* name : {"checklist.dat", "package.dat", "filter.dat", "ver.dat"}) {
                 fs::copy_file(m_work / (std::string("site1/") + name),
                               m_work / (std::string("site/") + name), fs::copy_options::overwrite_existing);
             }
         },
         [&] {
             // What the next publish does first: a site left half replaced is put back.
             CFileSetSwap::RecoverIfInterrupted(m_work / "site");
             return siteSet(m_work / "site");
         }},
    };
    for (const SKilled& k : killed) {
        SCOPED_TRACE(k.name);
        k.reset();
        const auto start = Clock::now();
        // One full run is timed, so that kills fall between 0 and span microseconds after the
        // start.
        ASSERT_EQ(Run(k.args).code, 0);
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        for (int round = 0; round < rounds; ++round) {
            k.reset();
            const SStarted run = Start(m_scratch, "k", Home(k.args));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (span + 1)));
            kill(run.pid, SIGKILL);
            Finish(run);
            const std::string whole = k.whole();
            // Each kill must leave one of the two versions whole.
            ASSERT_NE(whole, "mixed") << "round " << round;
        }
        // An uninterrupted run after the kills must succeed and leave no leftovers behind.
        ASSERT_EQ(Run(k.args).code, 0) << "the next run";
        EXPECT_EQ(Leftovers(k.folder), std::vector<std::string>{}) << k.name;
    }
}

// No output replaces a file unless --force asks: -o onto a file refuses, leaving it as it was; default
// names never meet (a suffix when the time stamp's name is taken).
TEST_F(Concurrency, OutputsReplaceAFileOnlyWithForce) {
    // Each target is first written as "kept". Without --force the run exits 1, names --force and
    // leaves the file as it was; with --force the file is replaced.
    const std::string tls = m_home / "a.tls";
    const std::vector<std::string> make = {"result", "make",           tls, "--check-dept", "D", "--checker",
                                           "C",      "--confirm-dept", "E", "--confirmer",  "F"};
    struct SOutput {
        const char* name;
        std::vector<std::string> args;  // writes target
        std::string target;
    };
    std::vector<std::string> makeOnto = make;
    makeOnto.insert(makeOnto.end(), {"-o", m_rst});
    const SOutput outputs[] = {
        {"collect -o", {"collect", m_ipt, "-o", tls}, tls},
        {"result make -o", makeOnto, m_rst},
        {"scan --name", Scan("taken"), m_home / "CheckOut/IPT/g_taken.ipt"},
    };
    for (const SOutput& o : outputs) {
        SCOPED_TRACE(o.name);
        // The target is made relative to the home for Write, which returns the full path again.
        const std::string kept = m_home.Write(fs::path(o.target).lexically_relative(m_home.Path()), "kept");
        const SRun refused = Run(o.args);
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
        EXPECT_EQ(ReadFileBytes(kept), "kept");
        std::vector<std::string> forced = o.args;
        forced.push_back("--force");
        EXPECT_EQ(Run(forced).code, 0);
        EXPECT_NE(ReadFileBytes(kept), "kept");
    }
    // Three runs in a row using default names; each name must differ from the one before it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"collect", m_ipt}, make}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            const SRun run = Run(args);
            ASSERT_EQ(run.code, 0) << run.err;
            paths.push_back(run.out.substr(0, run.out.find('\n')));  // names the file written
        }
        EXPECT_NE(paths[0], paths[1]);
        EXPECT_NE(paths[1], paths[2]);
    }
}
