#include "platform/net/NetworkException.h"

#include <utility>

namespace net {

NetworkException::NetworkException(int code, std::string description)
    : m_code(code), m_description(std::move(description))
{
}

}  // namespace net
