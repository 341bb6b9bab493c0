#pragma once

#include "platform/ipc/Message.h"
#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/posix/EntryNames.h"
#include "platform/ipc/posix/UniqueFd.h"
#include "platform/ipc/posix/WindowDescription.h"
#include "platform/thread/Mutex.h"

#include <cstdint>
#include <string>
#include <thread>

namespace ipc {

// The serving side of one registered window: a listening socket in the registry folder, the
// published description beside it, and a thread that answers one message at a time.
class RegistrationServer {
public:
    RegistrationServer(std::string className, std::string titleUtf8, WindowRegistration::Handler handler);
    ~RegistrationServer();
    RegistrationServer(const RegistrationServer&) = delete;
    RegistrationServer& operator=(const RegistrationServer&) = delete;

    void SetTitle(std::string titleUtf8);
    void SetVisible(bool visible);
    const std::string& Endpoint() const { return m_paths.socket; }

    // A handler that sends to its own window would wait for itself; such a send is handled
    // directly. True (and the result set) when the calling thread serves that endpoint.
    static bool TryDispatchOnServingThread(const std::string& endpoint, const Message& message, int64_t& result);

private:
    void Publish() QUILLARN_REQUIRES(m_mutex);
    void Run();
    void Serve(detail::UniqueFd connection);
    void Wake();

    detail::EntryPaths m_paths;
    WindowRegistration::Handler m_handler;
    thread::Mutex m_mutex;
    detail::WindowDescription m_description QUILLARN_GUARDED_BY(m_mutex);
    detail::UniqueFd m_listener;
    detail::UniqueFd m_wakeRead;
    detail::UniqueFd m_wakeWrite;
    std::thread m_thread;
};

}  // namespace ipc
