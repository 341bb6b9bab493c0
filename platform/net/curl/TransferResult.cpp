#include "platform/net/TransferResult.h"

#include <curl/curl.h>

namespace net {

namespace {

bool IsTransientStatus(long status) {
    switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
        return true;
    default:
        return false;
    }
}

bool IsTransientCode(int code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    // The connection closed with no answer at all, or the server reset the one stream: both a
    // dropped connection as far as the request is concerned.
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

}  // namespace

FailureKind TransferResult::Failure() const {
    const bool success = status >= 200 && status < 300;
    if (status != 0 && !success) return IsTransientStatus(status) ? FailureKind::transient : FailureKind::permanent;
    switch (outcome) {
    case Outcome::complete:
        return success ? FailureKind::none : FailureKind::permanent;
    case Outcome::failed:
        return error && IsTransientCode(error->GetCode()) ? FailureKind::transient : FailureKind::permanent;
    case Outcome::refused:
    case Outcome::stopped:
        return FailureKind::permanent;
    }
    return FailureKind::permanent;
}

}  // namespace net
