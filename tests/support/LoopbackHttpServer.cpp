// SPDX-License-Identifier: Apache-2.0
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// Port 0 is left in addr, so the kernel picks a free loopback port, and getsockname reads it back.
// The result is the listening socket or -1; port is set only on success.
int Listen(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

void SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Partial sends are resumed from done. MSG_NOSIGNAL turns a closed peer into an error
        // instead of SIGPIPE, and an error simply ends the send.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::string folder) : m_folder(std::move(folder)) {
    m_listenFd = Listen(m_port);
    // Without a listener no thread starts and Started() reports false.
    if (m_listenFd >= 0) m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Serve sees the flag within one 50 ms poll, but join also waits for an Answer in progress,
    // whose reads can each wait up to 2 s.
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listenFd >= 0) close(m_listenFd);
    // Stalled connections stay open until here, so their clients only ever see their own timeout.
    for (int fd : m_stalled) close(fd);
}

std::string LoopbackHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

std::string LoopbackHttpServer::DeadUrl() {
    int port = 0;
    // The port is freed again at once, so connections to it are refused unless something else
    // takes it meanwhile.
    int fd = Listen(port);
    if (fd >= 0) close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

void LoopbackHttpServer::SetStatus(const std::string& path, int status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status[path] = status;
}

void LoopbackHttpServer::SetStall(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stall[path] = true;
}

std::vector<std::string> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::Serve() {
    while (!m_bStop) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // Connections are answered one at a time on this thread; a stalled one returns at once
        // without blocking the next.
        if (fd >= 0) Answer(fd);
    }
}

void LoopbackHttpServer::Answer(int fd) {
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the headers, or 64 KiB, or 2 s of silence or a close.
    // Any request body is never read.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
    }
    // "GET /ver.dat HTTP/1.1" gives method "GET" and path "/ver.dat"; a missing request line
    // leaves both empty.
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, path;
    line >> method >> path;
    int status = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(path);
        if (m_stall.count(path)) {
            m_stalled.push_back(fd); // answered never; closed when the server goes
            return;
        }
        // A set status replaces the file lookup entirely. SetStatus(path, 200) therefore answers
        // 200 with an empty body.
        if (m_status.count(path)) status = m_status[path];
    }
    std::string body;
    if (status == 0) {
        std::ifstream in(m_folder + path, std::ios::binary);
        // A path containing ".." gets 404 even when the opened file exists.
        if (path.find("..") == std::string::npos && in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            body = bytes.str();
            status = 200;
        } else {
            status = 404;
        }
    }
    if (status != 200) body = "<html><body>error " + std::to_string(status) + "</body></html>";
    std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                       "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    // HEAD gets the same headers, with the body's Content-Length, but no body.
    SendAll(fd, head + (method == "HEAD" ? std::string() : body));
    close(fd);
}
