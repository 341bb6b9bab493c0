#pragma once
// The length of every path buffer of the installation, terminator included: a path or name of
// kMaxPath characters or more does not fit.
#include <cstddef>

namespace rules {

constexpr std::size_t kMaxPath = 260;

}  // namespace rules
