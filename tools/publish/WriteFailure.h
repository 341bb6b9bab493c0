#pragma once
// Writing the update site failed on this machine (disk full, no permission, ...): the release
// itself may be fine, so it is told apart from a Refusal.
#include <stdexcept>

namespace publish {

class WriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace publish
