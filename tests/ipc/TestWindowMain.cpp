// A process with one registered window, for tests that need a window in another process:
//   ipc_test_window <class> <title>
// Its handler answers wParam + lParam; it runs until terminated.
#include "platform/ipc/WindowRegistration.h"
#include "platform/proc/Signals.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ipc_test_window <class> <title>\n");
        return 2;
    }
    proc::TerminationRequests termination;
    ipc::WindowRegistration window(argv[1], argv[2],
                                   [](const ipc::Message& m) { return static_cast<int64_t>(m.wParam) + m.lParam; });
    termination.Wait();
    return 0;
}
