#pragma once

#include <string>

namespace net::detail {

// Addresses are formed by plain concatenation, so names may carry blanks, control characters or
// code-page bytes; those are sent escaped (%XX), everything else goes out as given.
std::string EscapeUnsafeUrlBytes(const std::string& url);

}  // namespace net::detail
