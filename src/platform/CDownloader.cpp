// SPDX-License-Identifier: Apache-2.0
#include "platform/CDownloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct STransfer {
    int fd = -1;
    uint64_t received = 0;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
    int writeError = 0;
    const CDownloader::ProgressFn* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
    bool stopped = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<STransfer*>(user);
    const size_t bytes = size * count;
    if (t->received + bytes > t->maxBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = write(t->fd, data + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            t->writeError = errno;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    t->received += bytes;
    return bytes;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<STransfer*>(user);
    if (t->stop && t->stop->load()) {
        t->stopped = true;
        return 1; // aborts the transfer
    }
    if (t->progress && *t->progress) {
        (*t->progress)(static_cast<uint64_t>(now), static_cast<uint64_t>(total > 0 ? total : 0));
    }
    return 0;
}

bool Fail(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}

} // namespace

CDownloader::CDownloader() { GlobalInit(); }

bool CDownloader::CheckUrl(const std::string& url, std::string& error) {
    if (url.empty()) return Fail(error, "the URL is empty");
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) return Fail(error, "the URL holds a space or a control character: " + url);
    }
    std::string lower;
    for (char c : url) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool known = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
                       lower.rfind("file://", 0) == 0;
    if (!known) return Fail(error, "only http://, https:// and file:// URLs are supported: " + url);
    GlobalInit();
    CURLU* parsed = curl_url();
    if (!parsed) return Fail(error, "out of memory");
    CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    curl_url_cleanup(parsed);
    if (rc != CURLUE_OK) return Fail(error, std::string("not a valid URL (") + curl_url_strerror(rc) + "): " + url);
    return true;
}

bool CDownloader::Download(const std::string& url, const std::string& path, std::string& error) const {
    if (!CheckUrl(url, error)) {
        unlink(path.c_str());
        return false;
    }
    STransfer t;
    t.maxBytes = m_maxBytes;
    t.progress = &m_progress;
    t.stop = m_pStop;
    t.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (t.fd < 0) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));

    CURL* curl = curl_easy_init();
    if (!curl) {
        close(t.fd);
        unlink(path.c_str());
        return Fail(error, "cannot start a download");
    }
    char curlError[CURL_ERROR_SIZE] = "";
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A redirect never leaves https for plain http, nor leads to a local file.
    const bool secure = url.size() > 5 && (url[4] == 's' || url[4] == 'S');
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_totalTimeout);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // A server that announces more than the cap is refused before anything is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes));
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    bool ok = rc == CURLE_OK;
    if (!ok) {
        if (t.stopped) {
            error = "stopped";
        } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            error = "larger than " + std::to_string(m_maxBytes) + " bytes";
        } else if (t.writeError != 0) {
            error = "cannot write " + path + ": " + std::strerror(t.writeError);
        } else {
            error = curlError[0] != '\0' ? curlError : curl_easy_strerror(rc);
        }
    }
    if (close(t.fd) != 0 && ok) {
        ok = false;
        error = "cannot write " + path + ": " + std::strerror(errno);
    }
    if (!ok) unlink(path.c_str());
    return ok;
}
