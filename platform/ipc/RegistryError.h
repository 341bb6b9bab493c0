#pragma once

#include <stdexcept>
#include <string>

namespace ipc {

// The window registry cannot be used: its folder is missing and cannot be made, belongs to
// another user, is open to other users, or a registration cannot be published in it.
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace ipc
