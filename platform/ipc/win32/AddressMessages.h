#pragma once
// Messages whose parameters the window system reads as addresses. Between processes it copies
// what they point to, so a plain number sent as one would make it read (or write) memory at
// that number; inside a window they are the system's business, not a number for the handler.
#include <cstdint>

namespace ipc::detail {

bool CarriesAddresses(uint32_t message);

}  // namespace ipc::detail
