#pragma once

#include <exception>
#include <string>

namespace net {

// A failed network operation. The description is libcurl's own text for the
// failure, completed by the detail libcurl recorded for this transfer.
class NetworkException : public std::exception
{
public:
    // code: the libcurl result code (CURLcode) behind the failure.
    NetworkException(int code, std::string description);

    int GetCode() const { return m_code; }
    std::string GetErrorMessage() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    int m_code;
    std::string m_description;
};

}  // namespace net
