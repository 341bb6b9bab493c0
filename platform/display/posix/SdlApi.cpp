/*
 * Fills the function table by loading the SDL2 library at run time and looking up each listed name
 * in it; one missing name makes Resolve() report failure.
 */
#include "platform/display/sdl/SdlApi.h"

namespace display {

namespace {
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";
}  // namespace

bool SdlApi::Resolve() {
    m_library = proc::SharedLibrary::Load(kLibraryName);
    if (!m_library) return false;
    bool complete = true;
#define QUILLARN_SDL_RESOLVE(name)                                     \
    name = reinterpret_cast<decltype(name)>(m_library->Symbol(#name)); \
    complete = complete && name != nullptr;
    QUILLARN_SDL_FUNCTIONS(QUILLARN_SDL_RESOLVE)
#undef QUILLARN_SDL_RESOLVE
    return complete;
}

}  // namespace display
