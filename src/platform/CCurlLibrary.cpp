// SPDX-License-Identifier: Apache-2.0
#include "platform/CCurlLibrary.h"

#include "platform/CSharedLibrary.h"

const CCurlLibrary* CCurlLibrary::Get(std::string& error) {
    // Each function is looked up by name; Complete then reports, through why, whether any of them
    // could not be found. This lambda is what LoadLibraryOnce runs to fill the shared
    // CCurlLibrary.
    auto find = [](CSharedLibrary& library, CCurlLibrary& f, std::string& why) {
        library.Find("curl_global_init", f.curl_global_init);
        library.Find("curl_url", f.curl_url);
        library.Find("curl_url_set", f.curl_url_set);
        library.Find("curl_url_cleanup", f.curl_url_cleanup);
        library.Find("curl_url_strerror", f.curl_url_strerror);
        library.Find("curl_easy_init", f.curl_easy_init);
        library.Find("curl_easy_setopt", f.curl_easy_setopt);
        library.Find("curl_easy_perform", f.curl_easy_perform);
        library.Find("curl_easy_cleanup", f.curl_easy_cleanup);
        library.Find("curl_easy_strerror", f.curl_easy_strerror);
        library.Find("curl_slist_append", f.curl_slist_append);
        library.Find("curl_slist_free_all", f.curl_slist_free_all);
        // The check comes before curl_global_init, so no call is made through a pointer left null
        // by a failed lookup.
        if (!library.Complete(why)) return false;
        // Once per process, before any other call and from one thread only (this runs once).
        f.curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    };
    return LoadLibraryOnce<CCurlLibrary>(VESKAR_CURL_LIBRARY, find, error);
}
