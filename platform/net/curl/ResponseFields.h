#pragma once
// Fields of the last response an easy handle received (after any redirect).
#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>

namespace net::detail {

long StatusOf(CURL* easy);
// The announced length of the body; nullopt when none was announced.
std::optional<std::uint64_t> ContentLengthOf(CURL* easy);
// The value of a header (the last one of that name); empty when absent.
std::string HeaderOf(CURL* easy, const char* name);

}  // namespace net::detail
