// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <curl/curl.h>

#include <string>

// The functions of libcurl that CDownloader calls, found when the first download or URL check needs
// them: only the reference data update downloads, and every other command starts without libcurl and
// the TLS and HTTP libraries under it.
struct CCurlLibrary {
    decltype(&::curl_global_init) curl_global_init = nullptr;
    decltype(&::curl_url) curl_url = nullptr;
    decltype(&::curl_url_set) curl_url_set = nullptr;
    decltype(&::curl_url_cleanup) curl_url_cleanup = nullptr;
    decltype(&::curl_url_strerror) curl_url_strerror = nullptr;
    decltype(&::curl_easy_init) curl_easy_init = nullptr;
    decltype(&::curl_easy_setopt) curl_easy_setopt = nullptr;
    decltype(&::curl_easy_perform) curl_easy_perform = nullptr;
    decltype(&::curl_easy_cleanup) curl_easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) curl_easy_strerror = nullptr;
    decltype(&::curl_slist_append) curl_slist_append = nullptr;
    decltype(&::curl_slist_free_all) curl_slist_free_all = nullptr;

    // The library, loaded and initialised on the first call (from any thread); nullptr with a reason that
    // names the library when it cannot be loaded, then and on every later call.
    static const CCurlLibrary* Get(std::string& error);
};
