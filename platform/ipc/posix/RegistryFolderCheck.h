#pragma once

#include <string>

namespace ipc::detail {

// The registry folder after checking it is ours alone: a real folder (not a link), owned by this
// user, with no access for group or others. create: make it (mode 0700) when missing.
// Throws ipc::RegistryError with the reason otherwise.
std::string CheckedRegistryFolder(bool create);

}  // namespace ipc::detail
