#pragma once

#include <stdexcept>
#include <string>

namespace ipc {

// The window registry cannot be used: a window cannot be published (POSIX: the registry folder
// is missing and cannot be made, belongs to another user or is open to others; Windows: the
// window class or the window cannot be created, or the class name has no UTF-16 form).
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace ipc
