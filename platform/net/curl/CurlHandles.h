#pragma once

#include <curl/curl.h>

#include <memory>

namespace net::detail {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct HeaderListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;
// Extra request headers; libcurl reads them until the transfer ends.
using HeaderList = std::unique_ptr<curl_slist, HeaderListCleanup>;

// What one transfer drives: its easy handle inside a multi handle of its own.
struct TransferHandles {
    MultiHandle multi;
    EasyHandle easy;
};

}  // namespace net::detail
