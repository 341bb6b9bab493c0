/*
 * Fills the table with the addresses of the linked SDL2 functions, so Resolve() cannot fail.
 */
#include "platform/display/sdl/SdlApi.h"

namespace display {

bool SdlApi::Resolve() {
#define QUILLARN_SDL_LINKED(name) name = &::name;
    QUILLARN_SDL_FUNCTIONS(QUILLARN_SDL_LINKED)
#undef QUILLARN_SDL_LINKED
    return true;
}

}  // namespace display
