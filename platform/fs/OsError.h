#pragma once
// What each backend tells the OS-neutral code about its system's error numbers. Used inside
// platform/fs only.
#include <string>

#include "platform/fs/Error.h"

namespace fs {

// The reason a system error number stands for.
Error ErrorOfOsCode(long osError);

// The system's description of an error number in plain ASCII; "" when it has none.
std::string DescribeOsError(long osError);

}  // namespace fs
