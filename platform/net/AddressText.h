#pragma once
// Text of addresses as this system forms them: by plain concatenation of the site and a name.
#include <string>
#include <string_view>

namespace net {

// The bytes an address cannot carry as they are (blanks, control characters, bytes above 0x7E)
// as %XX escapes; everything else, reserved characters and existing escapes included, as given.
std::string EscapeAddressBytes(std::string_view text);

}  // namespace net
