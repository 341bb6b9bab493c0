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
// Throws ipc::RegistryError when the registry folder is unsafe or the window cannot be published.
class WindowRegistration {
public:
    using Handler = std::function<int64_t(const Message&)>;

    WindowRegistration(std::string className, std::string titleUtf8, Handler handler);
    ~WindowRegistration();  // unpublishes the window and waits for a running handler to return
    WindowRegistration(const WindowRegistration&) = delete;
    WindowRegistration& operator=(const WindowRegistration&) = delete;

    // Thread-safe; readers see either the old or the new description, never a mix.
    void SetTitle(std::string titleUtf8);
    void SetVisible(bool visible);

    std::string GetEndpoint() const;

private:
    std::unique_ptr<RegistrationServer> m_server;
};

}  // namespace ipc
