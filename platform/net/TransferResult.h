#pragma once
// How a transfer of a TransferGroup ended, and whether another try on the same site may help.
#include "platform/net/NetworkException.h"

#include <chrono>
#include <optional>

namespace net {

enum class FailureKind {
    none,       // the whole body of a success (2xx) came
    transient,  // the site may answer another try: a connection refused, reset or timed out, a cut
                // body, or status 408, 429, 500, 502, 503 or 504
    permanent,  // another try would end the same way (404, 403, a certificate, a refusal of the sink ...)
};

struct TransferResult {
    enum class Outcome {
        complete,  // the whole response came (which may be an error status)
        refused,   // the sink refused the head or a block
        failed,    // the network failed, a time-out struck, or the session was aborted: see error
        stopped,   // TransferGroup::Stop ended it
    };

    Outcome outcome = Outcome::failed;
    long status = 0;                                 // the final response's status; 0 when none came
    std::optional<std::chrono::seconds> retryAfter;  // the server's Retry-After, if it sent one
    std::optional<NetworkException> error;           // with Outcome::failed

    // The status decides once a response other than a success came; the network failure otherwise.
    FailureKind Failure() const;
};

}  // namespace net
