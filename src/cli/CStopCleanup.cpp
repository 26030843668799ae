// SPDX-License-Identifier: Apache-2.0
#include "cli/CStopCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// What the handler reads: a fixed buffer, as it may call nothing but async-signal-safe functions.
char g_path[PATH_MAX];
volatile sig_atomic_t g_bArmed = 0;
struct sigaction g_previousInt {};
struct sigaction g_previousTerm {};
bool g_bCatchInt = false;
bool g_bCatchTerm = false;

void OnStop(int sig) {
    if (g_bArmed) unlink(g_path);
    // The stop goes on as it would have without us: the previous handling, usually ending the program
    // with the signal's status. The signal is blocked while this runs, so it arrives on return.
    sigaction(sig, sig == SIGINT ? &g_previousInt : &g_previousTerm, nullptr);
    raise(sig);
}

// A signal that was ignored when the program started (nohup, a background job) stays ignored.
bool Catch(int sig, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
    return sigaction(sig, &action, nullptr) == 0;
}

}  // namespace

CStopCleanup::CStopCleanup() {
    g_bArmed = 0;
    g_bCatchInt = Catch(SIGINT, g_previousInt);
    g_bCatchTerm = Catch(SIGTERM, g_previousTerm);
}

CStopCleanup::~CStopCleanup() {
    g_bArmed = 0;
    if (g_bCatchInt) sigaction(SIGINT, &g_previousInt, nullptr);
    if (g_bCatchTerm) sigaction(SIGTERM, &g_previousTerm, nullptr);
}

void CStopCleanup::Set(const std::string& path) {
    g_bArmed = 0;
    if (path.empty() || path.size() >= sizeof(g_path)) return;
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the whole name before the handler may use it
    g_bArmed = 1;
}
