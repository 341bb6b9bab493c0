#pragma once
// The one way into the Windows API for the backends under platform/*/win32/: wide-character
// functions only (names are converted from code page 936 by the backends themselves), no min/max
// macros, and the lean set of headers. Nothing above the backends includes this file, so the
// macros <windows.h> defines never meet the names of the rest of the system.
#ifndef _WIN32
#error "platform/win32/WindowsApi.h is for the Windows backends only"
#endif

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// Windows 8 and later: GetFileInformationByHandleEx, SetFileInformationByHandle, CreateFile2.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#endif

#include <windows.h>
