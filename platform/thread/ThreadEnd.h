#pragma once
// Work to do when the calling thread ends, with its state handed over as a pointer. A
// thread_local object with a destructor would do on Linux, but the mingw runtime frees
// thread-local storage before it runs such destructors, so a destructor that reads its own
// object reads freed memory there; the state here never lives in thread-local storage.
namespace thread {

class ThreadEnd {
public:
    using Callback = void (*)(void* state);

    // Calls callback(state) once when the calling thread ends (in the order of registration).
    // Not called for the main thread when the process ends.
    static void Register(Callback callback, void* state);
};

}  // namespace thread
