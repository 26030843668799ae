// SPDX-License-Identifier: Apache-2.0
#include "platform/CDownloader.h"

#include "platform/CCurlLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// State shared by the two libcurl callbacks of one Download call: its address is passed as both
// WRITEDATA and XFERINFODATA. Once the transfer ends, Download reads tooLarge, stopped and
// writeError to choose the reason it reports.
struct STransfer {
    int fd = -1;
    uint64_t received = 0;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
    int writeError = 0;
    // Both pointers are borrowed and stay null when unset; OnProgress checks each one before use.
    const CDownloader::ProgressFn* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
    bool stopped = false;
};

// libcurl's write callback. Any return other than size * count makes curl_easy_perform fail, and
// returning 0 is how both refusals below end the transfer.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<STransfer*>(user);
    const size_t bytes = size * count;
    // The cap is checked before anything is written, so the file never grows past maxBytes. With a
    // 64 MiB cap and 10 bytes short of it received, a 16-byte chunk is refused whole.
    if (t->received + bytes > t->maxBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    size_t done = 0;
    // write may store fewer bytes than asked, so the loop resumes at the first unwritten byte. A
    // call interrupted by a signal is retried rather than treated as a failure.
    while (done < bytes) {
        ssize_t n = write(t->fd, data + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved now, because later calls would overwrite it before Download builds
            // its message.
            t->writeError = errno;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    // received counts only chunks that were fully written.
    t->received += bytes;
    return bytes;
}

// libcurl's transfer-info callback, called repeatedly while the transfer runs. The two upload
// counters are ignored.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<STransfer*>(user);
    // The stop flag is polled here, which is how a stop raised by another thread takes effect
    // mid-transfer. The stopped mark lets Download report "stopped" instead of libcurl's abort
    // message.
    if (t->stop && t->stop->load()) {
        t->stopped = true;
        return 1; // aborts the transfer
    }
    // The callback is called only when a std::function is set and holds a target. A total that is
    // unknown (0 or negative) is passed as 0.
    if (t->progress && *t->progress) {
        (*t->progress)(static_cast<uint64_t>(now), static_cast<uint64_t>(total > 0 ? total : 0));
    }
    return 0;
}

// Stores the reason and returns false, so callers can fail with a single return statement.
bool Fail(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}

} // namespace

// libcurl is loaded, and set up for the process, in the thread that makes the first downloader, before
// any transfer runs on another; when it cannot be loaded, CheckUrl and Download say so.
CDownloader::CDownloader() {
    // The reason is dropped here; CheckUrl and Download call Get again with the caller's error
    // string.
    std::string ignored;
    CCurlLibrary::Get(ignored);
}

bool CDownloader::Available(std::string& error) { return CCurlLibrary::Get(error) != nullptr; }

bool CDownloader::CheckUrl(const std::string& url, std::string& error) {
    if (url.empty()) return Fail(error, "the URL is empty");
    for (unsigned char c : url) {
        // Every byte up to and including space (0x20), and DEL, is refused. Bytes above 0x7F pass
        // this test.
        if (c <= 0x20 || c == 0x7F) return Fail(error, "the URL holds a space or a control character: " + url);
    }
    std::string lower;
    for (char c : url) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool known = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
                       lower.rfind("file://", 0) == 0;
    if (!known) return Fail(error, "only http://, https:// and file:// URLs are supported: " + url);
    const CCurlLibrary* lib = CCurlLibrary::Get(error);
    if (!lib) return false;
    // libcurl's URL parser is a second check after the scheme test. The handle is freed before rc
    // is examined, so no path leaks it.
    CURLU* parsed = lib->curl_url();
    if (!parsed) return Fail(error, "out of memory");
    CURLUcode rc = lib->curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    lib->curl_url_cleanup(parsed);
    if (rc != CURLUE_OK) {
        return Fail(error, std::string("not a valid URL (") + lib->curl_url_strerror(rc) + "): " + url);
    }
    return true;
}

bool CDownloader::Download(const std::string& url, const std::string& path, std::string& error) const {
    // An invalid URL also removes path, so a file left from an earlier run never stands as the
    // result.
    if (!CheckUrl(url, error)) {
        unlink(path.c_str());
        return false;
    }
    // CheckUrl loaded the library.
    const CCurlLibrary* lib = CCurlLibrary::Get(error);
    // t lives in this frame. libcurl calls the callbacks only inside curl_easy_perform, which
    // returns before t goes out of scope.
    STransfer t;
    t.maxBytes = m_maxBytes;
    t.progress = &m_progress;
    t.stop = m_pStop;
    // The update downloads to fixed names in the home folder: a link put there is not followed.
    t.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    // If the open fails, nothing was created, and path is left as it was.
    if (t.fd < 0) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));

    CURL* curl = lib->curl_easy_init();
    if (!curl) {
        close(t.fd);
        unlink(path.c_str());
        return Fail(error, "cannot start a download");
    }
    // libcurl writes its detailed message here. An empty buffer means it wrote none, and then the
    // generic text for rc is used.
    char curlError[CURL_ERROR_SIZE] = "";
    curl_slist* headers = lib->curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = lib->curl_slist_append(headers, "Pragma: no-cache");
    lib->curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib->curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A redirect never leaves https for plain http, nor leads to a local file.
    const bool secure = url.size() > 5 && (url[4] == 's' || url[4] == 'S');
    lib->curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    lib->curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // With this set, an HTTP status of 400 or above ends the transfer as an error instead of
    // saving the body.
    lib->curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // This stops libcurl from using signals for its timeouts, which matters when Download runs on
    // a worker thread.
    lib->curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    lib->curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_totalTimeout);
    lib->curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    lib->curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    lib->curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    lib->curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    lib->curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Progress stays off unless this is 0; without it the callback never runs, and neither the
    // progress report nor the stop flag would work.
    lib->curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // A server that announces more than the cap is refused before anything is read.
    lib->curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes));
    // The header list and the handle are freed right after the transfer, so none of the branches
    // below need cleanup.
    const CURLcode rc = lib->curl_easy_perform(curl);
    lib->curl_slist_free_all(headers);
    lib->curl_easy_cleanup(curl);

    // Reasons are checked in order. A stop comes first, because an abort from OnProgress would
    // otherwise show as libcurl's own error. "Too large" covers both a refusal by OnData and a
    // size announced by the server.
    bool ok = rc == CURLE_OK;
    if (!ok) {
        if (t.stopped) {
            error = "stopped";
        } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            error = "larger than " + std::to_string(m_maxBytes) + " bytes";
        } else if (t.writeError != 0) {
            error = "cannot write " + path + ": " + std::strerror(t.writeError);
        } else {
            error = curlError[0] != '\0' ? curlError : lib->curl_easy_strerror(rc);
        }
    }
    // close is checked even after a successful transfer, because a write error can surface only at
    // close. A failed close never replaces an earlier reason.
    if (close(t.fd) != 0 && ok) {
        ok = false;
        error = "cannot write " + path + ": " + std::strerror(errno);
    }
    // Every failure after the file was opened removes the partial file.
    if (!ok) unlink(path.c_str());
    return ok;
}
