// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Fetches one URL into a local file (what URLDownloadToFile did for the Windows clients). http and https
// (the server's certificate verified against the system's store, never switched off) and file:// for an
// update from a removable disk. An HTTP error status is a failed download, never a saved error page.
// Nothing is cached, and every request asks proxies for a fresh copy.
class CDownloader {
public:
    static constexpr long kConnectTimeoutSeconds = 10;
    static constexpr long kDefaultTotalTimeoutSeconds = 120;
    static constexpr uint64_t kDefaultMaxBytes = 64ull << 20;

    // Bytes received so far and the expected total (0 while unknown).
    using ProgressFn = std::function<void(uint64_t received, uint64_t total)>;

    CDownloader();

    void SetTotalTimeout(long seconds) { m_totalTimeout = seconds > 0 ? seconds : kDefaultTotalTimeoutSeconds; }
    void SetMaxBytes(uint64_t bytes) { m_maxBytes = bytes; }
    void SetProgress(ProgressFn progress) { m_progress = std::move(progress); }
    // Raised by another thread, it ends a transfer under way within a fraction of a second.
    void SetStopFlag(const std::atomic<bool>* stop) { m_pStop = stop; }

    // Writes the URL's content to path (created or truncated). On failure path is removed and error
    // holds the reason.
    bool Download(const std::string& url, const std::string& path, std::string& error) const;

    // FALSE with a reason naming libcurl when it cannot be loaded (it is loaded on first use).
    static bool Available(std::string& error);

    // Refuses what must never reach the network code: an empty URL, spaces or control characters, a
    // scheme other than http, https or file, or a text that does not parse as a URL.
    static bool CheckUrl(const std::string& url, std::string& error);

private:
    long m_totalTimeout = kDefaultTotalTimeoutSeconds;
    uint64_t m_maxBytes = kDefaultMaxBytes;
    ProgressFn m_progress;
    const std::atomic<bool>* m_pStop = nullptr;
};
