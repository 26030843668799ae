// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/CDownloader.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

namespace {

// Parameters of one download case: a nonzero status makes the loopback server answer that path
// with the status instead of the file, a zero maxBytes leaves the downloader's own cap in place,
// and errorPart is only checked when ok is false.
struct SDownloadCase {
    const char* name;
    const char* path;      // requested below the server's base URL
    int status;            // 0: serve the file
    uint64_t maxBytes;     // 0: the default cap
    bool ok;
    const char* errorPart; // a piece of the reason on failure
};

// Holds no state of its own; each SDownloadCase in the list below becomes one run of
// SavesTheBodyOrNothing.
class DownloaderTest : public ::testing::TestWithParam<SDownloadCase> {};

TEST_P(DownloaderTest, SavesTheBodyOrNothing) {
    const SDownloadCase& c = GetParam();
    TempDir served, local;
    // The body is 34 bytes (three 10-character fields, two '|', CR LF), so the "over_the_cap" case
    // with a cap of 10 must fail on size alone.
    served.Write("ver.dat", "2024.07.01|2024.07.01|2024.07.01\r\n");
    LoopbackHttpServer server(served.Path());
    ASSERT_TRUE(server.Started());
    // Statuses are keyed by the request path with its leading slash, so "ver.dat" is set as
    // "/ver.dat".
    if (c.status != 0) server.SetStatus(std::string("/") + c.path, c.status);
    // A file of the same name from an earlier attempt must not survive a failure either.
    const std::string target = local.Write("ver.tmp", "left over");

    CDownloader downloader;
    // Only a case with a cap sets one, so the default cap is what the other cases run under.
    if (c.maxBytes != 0) downloader.SetMaxBytes(c.maxBytes);
    std::string error;
    // The reason is streamed only when the expectation fails, to show why a case went the wrong
    // way.
    EXPECT_EQ(downloader.Download(server.BaseUrl() + c.path, target, error), c.ok) << error;
    if (c.ok) {
        EXPECT_EQ(ReadFileBytes(target), "2024.07.01|2024.07.01|2024.07.01\r\n");
    } else {
        // The target already held "left over", so this checks that a failure removes the file
        // rather than just leaving it untouched.
        EXPECT_FALSE(FileExists(target)) << "an error page or a partial body was kept";
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

// The lambda names each instantiation after its name field, so a failure reads as
// Cases/DownloaderTest.server_error rather than an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloaderTest,
    ::testing::Values(SDownloadCase{"served", "ver.dat", 0, 0, true, ""},
                      SDownloadCase{"missing", "nothing.dat", 0, 0, false, "404"},
                      SDownloadCase{"server_error", "ver.dat", 500, 0, false, "500"},
                      SDownloadCase{"over_the_cap", "ver.dat", 0, 10, false, "larger than 10 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloaderFailures, DeadPortStallAndFileUrls) {
    TempDir local;
    CDownloader downloader;
    std::string error;
    // DeadUrl gives an address where the connection itself fails, before any byte could be written
    // to "a".
    EXPECT_FALSE(downloader.Download(LoopbackHttpServer::DeadUrl() + "ver.dat", local / "a", error));
    EXPECT_FALSE(FileExists(local / "a"));

    // A server that takes the request and never answers: the total timeout ends the wait.
    LoopbackHttpServer stalling(local.Path());
    // The server accepts the request for this path and never sends a reply.
    stalling.SetStall("/ver.dat");
    // Lowered from the default so the stalled request fails within the test's time.
    downloader.SetTotalTimeout(1);
    EXPECT_FALSE(downloader.Download(stalling.BaseUrl() + "ver.dat", local / "b", error));
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
    EXPECT_FALSE(FileExists(local / "b"));

    // file:// serves an update from a disk; a missing file there fails like a 404.
    const std::string source = local.Write("usb/ver.dat", "1|2|3\r\n");
    EXPECT_TRUE(downloader.Download("file://" + source, local / "c", error)) << error;
    EXPECT_EQ(ReadFileBytes(local / "c"), "1|2|3\r\n");
    EXPECT_FALSE(downloader.Download("file://" + local.Path() + "/usb/none.dat", local / "d", error));
    EXPECT_FALSE(FileExists(local / "d"));
}

// The update downloads to fixed names in the home folder: a link someone put there is refused, and the
// file it points to keeps its bytes.
TEST(DownloaderFailures, ALinkAtTheTargetNameIsNotFollowed) {
    TempDir local;
    const std::string source = local.Write("usb/ver.dat", "1|2|3\r\n");
    const std::string victim = local.Write("victim", "keep");
    // The link sits at the very name the download writes to and points at a file holding "keep".
    ASSERT_EQ(symlink(victim.c_str(), (local / "ver.dat").c_str()), 0);
    CDownloader downloader;
    std::string error;
    // Refused with a message about symbolic links rather than writing through the link.
    EXPECT_FALSE(downloader.Download("file://" + source, local / "ver.dat", error));
    EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(victim), "keep");
}

TEST(DownloaderFailures, StopFlagEndsATransferUnderWay) {
    TempDir local;
    LoopbackHttpServer stalling(local.Path());
    stalling.SetStall("/big.dat");
    std::atomic<bool> stop{false};
    CDownloader downloader; // default timeout of 120 s: only the flag can end this soon
    downloader.SetStopFlag(&stop);
    // Raises the flag 300 ms later while Download is still blocked on the stalled server.
    std::thread raise([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    std::string error;
    EXPECT_FALSE(downloader.Download(stalling.BaseUrl() + "big.dat", local / "big.tmp", error));
    // Joined only after Download returns, so the thread never outlives stop, which it captures by
    // reference.
    raise.join();
    // The error is exactly "stopped", not a timeout or connection message.
    EXPECT_EQ(error, "stopped");
    EXPECT_FALSE(FileExists(local / "big.tmp"));
}

// A TLS server on 127.0.0.1 with a certificate no authority signed: the download must refuse it, which
// proves that certificate checks are on.
TEST(DownloaderTls, HttpsRefusesAnUntrustedCertificate) {
    TempDir dir;
    const std::string make = "cd '" + dir.Path() +
                             "' && openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1"
                             " -addext subjectAltName=IP:127.0.0.1 -days 1 -keyout key.pem -out cert.pem"
                             " > /dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a certificate here";
    dir.Write("ver.dat", "1|2|3\r\n");
    // The server binds port 0 and writes its port to port.tmp before renaming it to port, so the
    // test never reads a half-written number.
    dir.Write("serve.py",
              "import http.server, ssl, sys, os\n"
              "os.chdir(sys.argv[1])\n"
              "server = http.server.HTTPServer(('127.0.0.1', 0), http.server.SimpleHTTPRequestHandler)\n"
              "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
              "context.load_cert_chain('cert.pem', 'key.pem')\n"
              "server.socket = context.wrap_socket(server.socket, server_side=True)\n"
              "open('port.tmp', 'w').write(str(server.server_address[1]))\n"
              "os.rename('port.tmp', 'port')\n"
              "server.serve_forever()\n");
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit(127) runs only if exec fails, and leaves the child without running the parent's
        // test teardown.
        execlp("python3", "python3", (dir / "serve.py").c_str(), dir.Path().c_str(), nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Waits at most 200 × 50 ms = 10 s for the port file.
    for (int i = 0; i < 200 && !FileExists(dir / "port"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string port = ReadFileBytes(dir / "port");
    std::string error;
    bool ok = true;
    if (!port.empty()) {
        CDownloader downloader;
        ok = downloader.Download("https://127.0.0.1:" + port + "/ver.dat", dir / "got", error);
    }
    // The server is stopped and reaped before any skip or expectation, so no path leaves the child
    // process running.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (port.empty()) GTEST_SKIP() << "python3 could not start a TLS server";
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
    EXPECT_FALSE(FileExists(dir / "got"));
}

TEST(DownloaderUrls, RefusesWhatIsNoUsableUrlBeforeAnyDownload) {
    struct SUrl {
        const char* url;
        bool ok;
    };
    // Scheme case is ignored ("HTTPS"); spaces, tabs, an unclosed '[', a missing scheme and
    // schemes other than http, https and file are refused.
    const SUrl urls[] = {
        {"http://127.0.0.1/refdata/", true},  {"HTTPS://update.example/x/", true},
        {"file:///media/usb/refdata/", true}, {"", false},
        {"ftp://update.example/", false},     {"http://update.example/ref data/", false},
        {"update.example/refdata/", false},   {"javascript:alert(1)", false},
        {"http://exa\tmple/", false},         {"http://[::1/", false},
    };
    for (const SUrl& u : urls) {
        std::string error;
        EXPECT_EQ(CDownloader::CheckUrl(u.url, error), u.ok) << u.url << " " << error;
        if (!u.ok) {
            EXPECT_FALSE(error.empty()) << u.url;
        }
    }
}

} // namespace
