#ifndef QUILLARN_C_HOST_LIBRARY_H
#define QUILLARN_C_HOST_LIBRARY_H
/* A C host's own way of loading a component library: the system loader, nothing of ours. */

#include <stdint.h>

typedef void* (*HostFactory)(const void* iid, uint32_t version);

/* Null when the library cannot be loaded. */
void* HostLoadLibrary(const char* path);
/* Null when the library has no export of that name. */
HostFactory HostFindFactory(void* library, const char* name);
void HostUnloadLibrary(void* library);

#endif
