#include <cstdlib>

#include "platform/display/ScreenPresence.h"

namespace display {

namespace {
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
}  // namespace

// A program started outside a desktop session has neither an X server nor a Wayland compositor.
bool ScreenPresent() { return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY"); }

}  // namespace display
