// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for the download tests. It serves the files of a
// folder by name and answers 404 for the rest; single paths can be given a status instead, or made to
// stall: the request is read and never answered, so the client's timeout has to end it.
class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::string folder);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool Started() const { return m_listenFd >= 0; }
    // "http://127.0.0.1:PORT/".
    std::string BaseUrl() const;
    // A URL of this host where nothing listens (the port was taken and freed again).
    static std::string DeadUrl();

    void SetStatus(const std::string& path, int status);
    void SetStall(const std::string& path);
    // The paths requested so far ("/ver.dat"), oldest first.
    std::vector<std::string> Requests() const;

private:
    void Serve();
    void Answer(int fd);

    std::string m_folder;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_status;
    std::map<std::string, bool> m_stall;
    std::vector<std::string> m_requests;
    std::vector<int> m_stalled;
    std::thread m_thread;
};
