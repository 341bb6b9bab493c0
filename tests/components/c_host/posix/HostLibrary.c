#include "../HostLibrary.h"

#include <dlfcn.h>
#include <string.h>

void* HostLoadLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

HostFactory HostFindFactory(void* library, const char* name) {
    /* dlsym gives an object pointer; copying its bytes is the portable way to a function pointer. */
    void* symbol = dlsym(library, name);
    HostFactory factory;
    memcpy(&factory, &symbol, sizeof(factory));
    return factory;
}

void HostUnloadLibrary(void* library) { dlclose(library); }
