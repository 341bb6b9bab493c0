#pragma once

#include "platform/ipc/Message.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ipc {

class RegistrationServer;

// Publishes one top-level window in the registry for as long as the object lives.
// Messages sent to it from any process of the same user run `handler` on the registration's
// own thread, one at a time; the sender gets the handler's result.
// On Windows the window is a real top-level window of the class (hidden, never shown), so
// FindWindow and SendMessage of any program reach the handler; the window's own bookkeeping
// (creation, title, destruction) does not.
// Throws ipc::RegistryError when the window cannot be published.
class WindowRegistration {
public:
    using Handler = std::function<int64_t(const Message&)>;

    WindowRegistration(std::string className, std::string titleUtf8, Handler handler);
    ~WindowRegistration();  // unpublishes the window and waits for a running handler to return
    WindowRegistration(const WindowRegistration&) = delete;
    WindowRegistration& operator=(const WindowRegistration&) = delete;

    // Thread-safe; readers see either the old or the new description, never a mix. The title may
    // reach other processes a moment after the call: on Windows it is applied on the window's
    // thread without waiting, so a caller never waits for a handler that may be waiting for it.
    void SetTitle(std::string titleUtf8);
    // The visibility the registry reports (the published window itself is never shown).
    void SetVisible(bool visible);

    std::string GetEndpoint() const;

private:
    std::unique_ptr<RegistrationServer> m_server;
};

}  // namespace ipc
