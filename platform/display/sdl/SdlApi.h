#pragma once
// SDL2's functions as one table. On Linux they are looked up in the system's SDL2 library
// when a screen is first needed rather than linked: a run that stays headless or never shows a
// window does not load SDL2 and the fifty-odd libraries behind it (SDL2 keeps its C interface
// stable across 2.x releases, so the table is checked once, by name). On Windows SDL2 is linked
// in statically, so the program needs no DLL, and the table holds the linked functions.
// (Resolve() is implemented per OS.)
#define SDL_MAIN_HANDLED  // our programs have their own main
#include <SDL.h>

#include <memory>

#include "platform/proc/SharedLibrary.h"

namespace display {

#define QUILLARN_SDL_FUNCTIONS(X)         \
    X(SDL_CreateRGBSurfaceWithFormat)     \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_CreateWindow)                   \
    X(SDL_Delay)                          \
    X(SDL_DestroyWindow)                  \
    X(SDL_FreeSurface)                    \
    X(SDL_GetCurrentVideoDriver)          \
    X(SDL_GetDisplayBounds)               \
    X(SDL_GetDisplayUsableBounds)         \
    X(SDL_GetWindowFlags)                 \
    X(SDL_GetWindowID)                    \
    X(SDL_GetWindowPosition)              \
    X(SDL_GetWindowSize)                  \
    X(SDL_GetWindowSurface)               \
    X(SDL_HideWindow)                     \
    X(SDL_InitSubSystem)                  \
    X(SDL_MinimizeWindow)                 \
    X(SDL_PollEvent)                      \
    X(SDL_PushEvent)                      \
    X(SDL_Quit)                           \
    X(SDL_QuitSubSystem)                  \
    X(SDL_RaiseWindow)                    \
    X(SDL_RegisterEvents)                 \
    X(SDL_RestoreWindow)                  \
    X(SDL_SetHint)                        \
    X(SDL_SetWindowIcon)                  \
    X(SDL_SetWindowPosition)              \
    X(SDL_SetWindowSize)                  \
    X(SDL_SetWindowTitle)                 \
    X(SDL_ShowWindow)                     \
    X(SDL_UpdateWindowSurface)            \
    X(SDL_UpperBlit)                      \
    X(SDL_WaitEvent)                      \
    X(SDL_WaitEventTimeout)

class SdlApi {
public:
    // The process's table, loaded on the first call; null when SDL2 or one of its
    // functions is missing (the caller then runs headless). The library stays loaded
    // until the process ends: its video drivers register exit-time work of their own.
    static const SdlApi* Get();

#define QUILLARN_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    QUILLARN_SDL_FUNCTIONS(QUILLARN_SDL_MEMBER)
#undef QUILLARN_SDL_MEMBER

private:
    bool Resolve();
    std::unique_ptr<proc::SharedLibrary> m_library;
};

}  // namespace display
