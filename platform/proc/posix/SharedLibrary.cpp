/*
 * Wraps dlopen: Load creates an object only for a handle that opened, so Symbol and the destructor
 * use it unchecked.
 */
#include "platform/proc/SharedLibrary.h"

#include <dlfcn.h>

namespace proc {

std::string SharedLibrary::FileName(const std::string& baseName) { return "lib" + baseName + ".so"; }

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& path, std::string* error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            // dlerror clears its message once read, so the result is kept from a single call.
            const char* reason = dlerror();
            *error = reason ? reason : "cannot load " + path;
        }
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

// Addresses got from Symbol must not be used after this.
SharedLibrary::~SharedLibrary() { dlclose(m_handle); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(m_handle, name); }

}  // namespace proc
