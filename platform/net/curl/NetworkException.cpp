/*
 * Sorts libcurl's result codes into the few causes callers can act on, while the exception keeps
 * the original code and text beside the cause. The constructor without a cause derives it from the
 * code and delegates to the other one, which stores what it is given.
 */
#include "platform/net/NetworkException.h"

#include <curl/curl.h>

#include <utility>

namespace net {

namespace {

NetworkException::Cause CauseOf(int code) {
    using Cause = NetworkException::Cause;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return Cause::cannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Cause::nameNotFound;
    case CURLE_OPERATION_TIMEDOUT:
        return Cause::timedOut;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return Cause::connectionReset;
    case CURLE_PEER_FAILED_VERIFICATION:  // the certificate's chain or its host name
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return Cause::certificate;
    case CURLE_PARTIAL_FILE:
        return Cause::partialBody;
    case CURLE_ABORTED_BY_CALLBACK:
        return Cause::aborted;
    // Codes without a case of their own, such as CURLE_OUT_OF_MEMORY, end up here.
    default:
        return Cause::other;
    }
}

}  // namespace

NetworkException::NetworkException(int code, std::string description)
    : NetworkException(CauseOf(code), code, std::move(description)) {}

// The cause is taken as passed and not checked against the code.
NetworkException::NetworkException(Cause cause, int code, std::string description)
    : m_cause(cause), m_code(code), m_description(std::move(description)) {}

}  // namespace net
