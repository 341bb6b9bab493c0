#pragma once

#include <exception>
#include <string>

namespace net {

// A failed network operation. The description is the network library's own text for the
// failure, completed by the detail it recorded for this transfer; the cause says the same in
// terms every platform shares, for callers that explain failures to a user.
class NetworkException : public std::exception {
public:
    enum class Cause {
        cannotConnect,    // nobody answered at the address
        nameNotFound,     // the host (or proxy) name could not be resolved
        timedOut,         // no answer, or no byte, within the time allowed
        connectionReset,  // the connection broke while sending or receiving
        certificate,      // the peer's certificate or host name failed its check, or an authority file was unreadable
        partialBody,      // the body ended before its announced length
        aborted,          // the session was aborted
        other
    };

    // code: the network library's result code (a CURLcode); the cause is derived from it.
    NetworkException(int code, std::string description);
    NetworkException(Cause cause, int code, std::string description);

    Cause GetCause() const { return m_cause; }
    int GetCode() const { return m_code; }
    std::string GetErrorMessage() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    Cause m_cause;
    int m_code;
    std::string m_description;
};

}  // namespace net
