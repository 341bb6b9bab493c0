/*
 * Forwards the display calls to a single backend that is picked and built by the first call
 * needing it, and hands presented pictures to an optional frame recorder. Backend and recorder
 * live in one shared state, reached without a lock because only the UI thread uses it; the wake
 * pointer alone is guarded by a mutex. Shutdown empties that state, and a later forwarded call
 * builds a backend afresh.
 */
#include "platform/display/Display.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/display/Backend.h"
#include "platform/display/FrameRecorder.h"
#include "platform/display/ScreenPresence.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/thread/Mutex.h"

namespace display {

namespace {

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return value && *value;
}

// No screen to show on, or asked not to use one (QUILLARN_HEADLESS=1, on every OS).
bool WantHeadless() {
    const char* headless = std::getenv("QUILLARN_HEADLESS");
    if (headless && std::string_view(headless) == "1") return true;
    return !ScreenPresent();
}

// The process's display state (a platform registry), used on the UI thread only, except
// that Wake() may reach the backend from any thread under `wakeMutex`.
struct DisplayState {
    std::unique_ptr<Backend> backend;
    std::unique_ptr<FrameRecorder> recorder;
    thread::Mutex wakeMutex;
    Backend* wakeable QUILLARN_GUARDED_BY(wakeMutex) = nullptr;

    // The wake pointer is cleared under the lock before the backend is destroyed. Wake holds the
    // same lock during its call, so another thread either finishes with a live backend or finds
    // null. A second run, as in the destructor after Shutdown, finds nothing left to do.
    void Reset() {
        recorder.reset();  // writes a held-back frame
        {
            thread::MutexLock lock(wakeMutex);
            wakeable = nullptr;
        }
        backend.reset();
    }
    ~DisplayState() { Reset(); }
};

DisplayState& State() {
    static DisplayState state;
    return state;
}

// The screen's backend when there is a usable screen, else the headless one.
std::unique_ptr<Backend> ChooseBackend() {
    if (!WantHeadless()) {
        if (auto screen = CreateScreenBackend()) return screen;
    }
    return std::make_unique<HeadlessBackend>();
}

Backend& Get() {
    DisplayState& state = State();
    if (!state.backend) {
        state.backend = ChooseBackend();
        {
            thread::MutexLock lock(state.wakeMutex);
            state.wakeable = state.backend.get();
        }
        if (EnvSet("QUILLARN_FRAME_DIR"))
            state.recorder = std::make_unique<FrameRecorder>(std::getenv("QUILLARN_FRAME_DIR"));
    }
    return *state.backend;
}

}  // namespace

bool Open(WindowId id, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon) {
    // Refused before Get, so a bad request does not create the backend.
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
WindowId Frontmost() { return Get().Frontmost(); }

void Present(WindowId id, const gfx::Bitmap& picture) {
    Backend& backend = Get();
    // A picture for a window that is not open is neither shown nor offered to the recorder.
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
    // The wait is cut to one interval when the caller's is endless or longer: -1 becomes step,
    // while step - 1 stays. Control can therefore return before the caller's own timeout.
    const bool ready = Get().WaitEvent(timeoutMs < 0 || timeoutMs > step ? step : timeoutMs);
    recorder->Tick();
    return ready;
}
void Wake() {
    // Uses the state directly instead of Get, so a thread other than the UI one never creates the
    // backend; without one the call does nothing.
    DisplayState& state = State();
    thread::MutexLock lock(state.wakeMutex);
    if (state.wakeable) state.wakeable->Wake();
}

bool IsHeadless() { return Get().IsHeadless(); }

bool WantsPolling() {
    DisplayState& state = State();
    if (!state.backend) return false;
    // A pending frame also asks for polling, since PollEvents ticks the recorder even when the
    // backend gives no input.
    return state.backend->ProducesInput() || (state.recorder && state.recorder->HasPending());
}

void FlushFrames() {
    if (State().recorder) State().recorder->Flush();
}

void Shutdown() { State().Reset(); }

}  // namespace display
