#include "../HostLibrary.h"

#include <string.h>

#include "platform/win32/WindowsApi.h"

void* HostLoadLibrary(const char* path) {
    wchar_t widePath[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, widePath, MAX_PATH) == 0) return NULL;
    return LoadLibraryW(widePath);
}

HostFactory HostFindFactory(void* library, const char* name) {
    FARPROC symbol = GetProcAddress((HMODULE)library, name);
    HostFactory factory;
    memcpy(&factory, &symbol, sizeof(factory));
    return factory;
}

void HostUnloadLibrary(void* library) { FreeLibrary((HMODULE)library); }
