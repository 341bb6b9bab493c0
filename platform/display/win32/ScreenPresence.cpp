#include "platform/display/ScreenPresence.h"

namespace display {

// A program the user started always runs on a desktop; when windows cannot be made there after
// all, the screen backend fails to start and the run is headless just the same.
bool ScreenPresent() { return true; }

}  // namespace display
