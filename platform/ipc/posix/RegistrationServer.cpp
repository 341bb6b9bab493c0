/*
 * Serves one window: a thread accepts connections on a Unix socket, reads one message from each,
 * runs the handler and sends the result back. Other threads only change the description, under
 * m_mutex, or write to the wake-up pipe. The constructor goes from socket to thread to published
 * description, so a window that can be found already answers; the destructor starts by removing
 * the description. Thread-local pointers mark the serving thread, which lets a handler's send to
 * its own window bypass the socket.
 */
#include "platform/ipc/posix/RegistrationServer.h"

#include "platform/ipc/RegistryError.h"
#include "platform/ipc/posix/Frame.h"
#include "platform/ipc/posix/RegistryFolderCheck.h"
#include "platform/ipc/posix/UnixSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace ipc {

namespace {

// Both are set only while Run is active on this thread; elsewhere they stay null and
// TryDispatchOnServingThread returns false.
thread_local const RegistrationServer* t_servingServer = nullptr;
thread_local const WindowRegistration::Handler* t_servingHandler = nullptr;

uint64_t RealTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// Reads errno, so it must be called before anything else can change it.
std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

RegistrationServer::RegistrationServer(std::string className, std::string titleUtf8,
                                       WindowRegistration::Handler handler)
    : m_handler(std::move(handler)) {
    std::string folder = detail::CheckedRegistryFolder(true);
    m_paths = detail::EntryPathsFor(folder, detail::NewEntryStem());
    // Tested before anything is created, so this throw leaves nothing to remove.
    if (!detail::FitsSocketAddress(m_paths.socket))
        throw RegistryError("window registry " + folder + ": folder name too long for a socket address");

    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw RegistryError(Reason("window registry: no wake-up pipe"));
    m_wakeRead = detail::UniqueFd(wake[0]);
    m_wakeWrite = detail::UniqueFd(wake[1]);

    m_listener = detail::ListenUnix(m_paths.socket);
    if (!m_listener.Valid()) throw RegistryError(Reason("window registry: cannot listen at " + m_paths.socket));

    m_description.pid = static_cast<int>(getpid());
    m_description.className = std::move(className);
    m_description.titleUtf8 = std::move(titleUtf8);
    m_description.registeredNs = RealTimeNs();

    m_thread = std::thread([this] { Run(); });
    thread::MutexLock lock(m_mutex);
    if (!detail::WriteFileAtomically(m_paths.description, m_paths.temp, FormatDescription(m_description))) {
        // The text is built before the cleanup, which may change errno. The cleanup is done by
        // hand because the destructor does not run when a constructor throws, and destroying a
        // thread that was not joined would end the program.
        std::string reason = Reason("window registry: cannot publish " + m_paths.description);
        Wake();
        m_thread.join();
        ::unlink(m_paths.socket.c_str());
        throw RegistryError(reason);
    }
}

RegistrationServer::~RegistrationServer() {
    // Unpublished first, so nobody finds a window that no longer answers.
    ::unlink(m_paths.description.c_str());
    Wake();
    // Must not run on the serving thread: a handler that destroys its own registration would join
    // itself.
    m_thread.join();
    m_listener.Reset();
    ::unlink(m_paths.socket.c_str());
    ::unlink(m_paths.temp.c_str());
}

void RegistrationServer::SetTitle(std::string titleUtf8) {
    thread::MutexLock lock(m_mutex);
    m_description.titleUtf8 = std::move(titleUtf8);
    Publish();
}

void RegistrationServer::SetVisible(bool visible) {
    thread::MutexLock lock(m_mutex);
    m_description.visible = visible;
    Publish();
}

// The lock covers the file work as well as the fields: updates share one temp path, and two at
// once would remove or rename each other's unfinished file.
void RegistrationServer::Publish() {
    // A failed update keeps the previous description; the window itself still answers.
    detail::WriteFileAtomically(m_paths.description, m_paths.temp, FormatDescription(m_description));
}

void RegistrationServer::Wake() {
    char byte = 1;
    // The byte is never read back, so the pipe stays readable and ends whichever wait comes next,
    // the poll in Run or a frame read in Serve.
    while (::write(m_wakeWrite.Get(), &byte, 1) < 0 && errno == EINTR) {}
}

bool RegistrationServer::TryDispatchOnServingThread(const std::string& endpoint, const Message& message,
                                                    int64_t& result) {
    // The socket path decides, not the class name, so a send to another window of the same class
    // still goes through that window's socket.
    if (!t_servingServer || t_servingServer->Endpoint() != endpoint) return false;
    result = (*t_servingHandler)(message);
    return true;
}

void RegistrationServer::Run() {
    t_servingServer = this;
    t_servingHandler = &m_handler;
    for (;;) {
        pollfd fds[2] = {{m_listener.Get(), POLLIN, 0}, {m_wakeRead.Get(), POLLIN, 0}};
        int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // The wake-up is tested before the listener, so shutdown wins over connections still in
        // the queue.
        if (ready < 0 || fds[1].revents != 0) break;
        detail::UniqueFd connection(accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.Valid()) Serve(std::move(connection));
    }
    t_servingServer = nullptr;
    t_servingHandler = nullptr;
}

// Handles one message per connection; a second frame on the same connection is not read.
void RegistrationServer::Serve(detail::UniqueFd connection) {
    std::optional<detail::PeerIdentity> peer = detail::PeerOf(connection.Get());
    if (!peer || !detail::IsOwnUser(*peer)) return;  // only this user's processes may talk to its windows
    // A probe connects and leaves without a word; a stuck client is dropped after a while.
    std::optional<std::vector<uint8_t>> payload =
        detail::ReadFrame(connection.Get(), detail::requestReadTimeoutMs, m_wakeRead.Get());
    if (!payload) return;
    std::optional<Message> message = detail::DecodeMessagePayload(*payload);
    if (!message) return;
    int64_t result = 0;
    try {
        // m_mutex is not held here, so the handler may call SetTitle or SetVisible, which take it.
        result = m_handler(*message);
    } catch (...) {
        return;  // the sender sees the window as unreachable rather than a made-up result
    }
    std::vector<uint8_t> reply = detail::EncodeResultFrame(result);
    // The outcome is ignored: a sender that has left must not keep the window from serving the
    // next one.
    detail::SendAll(connection.Get(), reply.data(), reply.size());
}

}  // namespace ipc
