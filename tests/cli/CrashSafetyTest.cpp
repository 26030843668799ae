// SPDX-License-Identifier: Apache-2.0
// The veskar program killed with SIGKILL at random moments while it saves over an existing TLS, RST and
// IPT file: after every kill the file is byte for byte the old or the new one and loads, and what the
// killed saves left behind is gone after the next save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliFixtures.h"
#include "collect/CTlsFile.h"
#include "result/CRstFile.h"
#include "scan/CIptFile.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kVeskar = std::string(VESKAR_BINARY_DIR) + "/src/cli/veskar";
constexpr int kKills = 100;

// Starts veskar with args, output thrown away; answers its process id.
pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(kVeskar.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(kVeskar.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Runs veskar to its end; answers how long it took.
Clock::duration RunToEnd(const std::vector<std::string>& args) {
    const auto start = Clock::now();
    const int status = Wait(Start(args));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[2];
    return Clock::now() - start;
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"checklist.dat", "edition.dat", "filter.dat", "package.dat"}) {
            fs::copy_file(std::string(VESKAR_BINARY_DIR) + "/refdata/" + name, m_home / name);
        }
    }

    std::vector<std::string> Veskar(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", m_home.Path()});
        return args;
    }

    // Puts old in place at target, runs the save once to its end to learn the new bytes, then kills it
    // kKills times at moments spread over its run. loads tells whether a file loads.
    void KillWhileSaving(const std::string& target, const std::string& old, const std::vector<std::string>& args,
                         const std::function<bool(const std::string&)>& loads) {
        SCOPED_TRACE(args[2]);
        const std::string folder = fs::path(target).parent_path();
        ASSERT_TRUE(loads(target)) << "the old file loads";
        const Clock::duration full = RunToEnd(args);
        const std::string fresh = ReadFileBytes(target);
        ASSERT_NE(fresh, old);
        ASSERT_TRUE(loads(target)) << "the new file loads";
        std::mt19937 random(7);
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(full).count();
        int keptOld = 0, tookNew = 0;
        for (int round = 0; round < kKills; ++round) {
            m_home.Write(fs::path(target).lexically_relative(m_home.Path()).string(), old);
            const pid_t pid = Start(args);
            // Half the kills anywhere in the run, half in its last third, where the file is written.
            const long long from = round % 2 == 0 ? 0 : span * 2 / 3;
            std::this_thread::sleep_for(std::chrono::microseconds(from + random() % (span - from + 1)));
            kill(pid, SIGKILL);
            Wait(pid);
            const std::string now = ReadFileBytes(target);
            ASSERT_TRUE(now == old || now == fresh) << "round " << round << ": " << now.size() << " bytes";
            ASSERT_TRUE(loads(target)) << "round " << round;
            (now == old ? keptOld : tookNew)++;
        }
        // Left for the record: how the kills fell.
        RecordProperty(args[2] + "_kept_old", keptOld);
        RecordProperty(args[2] + "_took_new", tookNew);
        m_home.Write(fs::path(target).lexically_relative(m_home.Path()).string(), old);
        RunToEnd(args);
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        }
    }

    TempDir m_home;
};

} // namespace

TEST_F(CrashSafety, KilledSavesLeaveTheOldOrTheNewFile) {
    const std::string a = m_home.Write("CheckOut/IPT/a.ipt", PcIpt("PC-A", 1500));
    const std::string b = m_home.Write("CheckOut/IPT/b.ipt", PcIpt("PC-B", 1000));

    // TLS: a collection of one PC replaced by one of two.
    const std::string tls = m_home / "c.tls";
    RunToEnd(Veskar({"collect", a, "-o", tls}));
    KillWhileSaving(tls, ReadFileBytes(tls), Veskar({"collect", a, b, "-o", tls, "--force"}),
                    [](const std::string& path) { return CTlsFile().Load(path); });

    // RST: a result whose memo changes.
    const std::string rst = m_home / "r.rst";
    RunToEnd(Veskar({"result", "make", tls, "-o", rst, "--check-dept", "D", "--checker", "C", "--confirm-dept", "E",
                     "--confirmer", "F"}));
    KillWhileSaving(rst, ReadFileBytes(rst), Veskar({"result", "company", rst, "--memo", "checked again"}),
                    [](const std::string& path) { return CRstFile().Load(path); });

    // IPT: a program added by hand.
    KillWhileSaving(a, ReadFileBytes(a), Veskar({"add", a, std::string(VESKAR_TEST_DATA) + "/pe/en32.exe"}),
                    [](const std::string& path) { return CIptFile().Load(path); });
}
