#include <stdlib.h>

#include "tests/support/Environment.h"

namespace testsupport {

// The C runtime's copy is what getenv reads and what children get; an empty value removes.
void SetEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

void UnsetEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }

}  // namespace testsupport
