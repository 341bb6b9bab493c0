#include "platform/display/Display.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/display/Backend.h"
#include "platform/display/FrameRecorder.h"

namespace display {

namespace {

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// No screen to show on, or asked not to use one.
bool WantHeadless() {
    const char* headless = std::getenv("QUILLARN_HEADLESS");
    if (headless && std::string_view(headless) == "1") return true;
    return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

// The process's display state (a platform registry), used on the UI thread only.
struct DisplayState {
    std::unique_ptr<Backend> backend;
    std::unique_ptr<FrameRecorder> recorder;

    ~DisplayState() {
        recorder.reset();   // writes a held-back frame
        backend.reset();
    }
};

DisplayState& State() {
    static DisplayState state;
    return state;
}

Backend& Get() {
    DisplayState& state = State();
    if (!state.backend) {
        state.backend = CreateBackend(WantHeadless());
        if (EnvSet("QUILLARN_FRAME_DIR")) state.recorder = std::make_unique<FrameRecorder>(std::getenv("QUILLARN_FRAME_DIR"));
    }
    return *state.backend;
}

}  // namespace

bool Open(WindowId id, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon) {
    if (id == 0 || width <= 0 || height <= 0) return false;
    return Get().Open(id, width, height, titleUtf8, icon);
}

void Close(WindowId id) {
    Get().Close(id);
    if (State().recorder) State().recorder->Flush();
}

bool IsOpen(WindowId id) { return Get().IsOpen(id); }
void SetTitle(WindowId id, const std::string& titleUtf8) { Get().SetTitle(id, titleUtf8); }
void SetIcon(WindowId id, const gfx::Icon& icon) { Get().SetIcon(id, icon); }
void Show(WindowId id) { Get().Show(id); }
void Hide(WindowId id) { Get().Hide(id); }
bool IsShown(WindowId id) { return Get().IsShown(id); }
void SetSize(WindowId id, int width, int height) {
    if (width > 0 && height > 0) Get().SetSize(id, width, height);
}
void SetPosition(WindowId id, int x, int y) { Get().SetPosition(id, x, y); }
gfx::Rect GetBounds(WindowId id) { return Get().GetBounds(id); }
gfx::Rect GetWorkArea() { return Get().GetWorkArea(); }
void Raise(WindowId id) { Get().Raise(id); }
void Minimize(WindowId id) { Get().Minimize(id); }

void Present(WindowId id, const gfx::Bitmap& picture) {
    Backend& backend = Get();
    if (!backend.IsOpen(id)) return;
    backend.Present(id, picture);
    if (State().recorder) State().recorder->Offer(picture);
}

size_t PollEvents(std::vector<Event>& out) {
    if (State().recorder) State().recorder->Tick();
    return Get().PollEvents(out);
}

bool WaitEvent(int timeoutMs) {
    FrameRecorder* recorder = State().recorder.get();
    if (!recorder || !recorder->HasPending()) return Get().WaitEvent(timeoutMs);
    // A held-back frame is written once its interval has passed, even if nothing else happens.
    const int step = int(FrameRecorder::kMinInterval.count());
    const bool ready = Get().WaitEvent(timeoutMs < 0 || timeoutMs > step ? step : timeoutMs);
    recorder->Tick();
    return ready;
}
void Wake() { WakeBackend(); }
bool IsHeadless() { return Get().IsHeadless(); }

void FlushFrames() {
    if (State().recorder) State().recorder->Flush();
}

void Shutdown() {
    DisplayState& state = State();
    state.recorder.reset();
    state.backend.reset();
}

}  // namespace display
