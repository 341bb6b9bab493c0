#include "tests/support/TestSite.h"

#include "tests/support/TestFiles.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

std::string MakeBody(std::size_t size, unsigned seed) {
    std::string body(size, '\0');
    // Unsigned arithmetic wraps at 32 bits, so the sequence depends on the seed alone and a
    // shorter body is a prefix of a longer one with the same seed.
    uint32_t state = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after very few
        // steps.
        body[i] = static_cast<char>(state >> 24);
    }
    return body;
}

TestSite::TestSite(Connections connections, int workers) : m_server(std::make_unique<httplib::Server>()) {
    if (connections == Connections::closedAfterEachAnswer) m_server->set_keep_alive_max_count(1);
    if (workers > 0)
        m_server->new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<std::size_t>(workers)); };
    Start();
}

TestSite::TestSite(const std::string& certificatePem, const std::string& keyPem)
    : m_server(std::make_unique<httplib::SSLServer>(certificatePem.c_str(), keyPem.c_str())), m_scheme("https") {
    if (!m_server->is_valid())
        throw std::runtime_error("TestSite: cannot use certificate " + certificatePem + " with key " + keyPem);
    Start();
}

TestSite::~TestSite() { Stop(); }

void TestSite::Start() {
    m_server->Get(R"(/(.*))",
                  [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); });
    socket_t listening = INVALID_SOCKET;
    m_server->set_socket_options([&listening](socket_t socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("TestSite: no port");
    // The library listens with a backlog of 5: a burst of connections beyond that (a client
    // opening many at once) would wait out a retransmission, a second, before the server saw them.
    ::listen(listening, SOMAXCONN);
    m_server->set_socket_options(httplib::default_socket_options);  // the lambda above knew a local
    // The socket already listens, so requests queue up even before the accept loop runs.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only takes effect once the loop runs.
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The flag must come first: a handler still holding its answer would otherwise keep the join
// waiting. Calling this again, as the destructor does after an explicit Stop, finds no thread left
// to join.
void TestSite::Stop() {
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string TestSite::BaseUrl() const { return Url("/"); }

std::string TestSite::Url(const std::string& path) const {
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

// The body is moved into the handler, but type is kept as a bare pointer, so it must outlive the
// site, as a string literal does.
void TestSite::Serve(const std::string& path, std::string body, const char* type) {
    Route(path, [body = std::move(body), type](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, type);
    });
}

void TestSite::ServeFiles(const std::string& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // Appended rather than "/" + temporary: GCC 12 warns -Wrestrict (a false positive) on that at -O2.
        std::string route = "/";
        route += std::filesystem::relative(entry.path(), folder).generic_string();
        Serve(route, ReadFile(entry.path()));
    }
}

void TestSite::ServeStatus(const std::string& path, int status, std::string body) {
    Route(path, [status, body = std::move(body)](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "text/html");
    });
}

void TestSite::ServeCut(const std::string& path, std::string body, std::size_t sent) {
    Route(path, [body = std::move(body), sent](const httplib::Request&, httplib::Response& response) {
        AnswerCut(response, body, sent);
    });
}

void TestSite::ServeStall(const std::string& path, std::string body, std::size_t sent,
                          std::chrono::milliseconds stall) {
    // The provider runs after the handler has returned, so it shares ownership of the body. One
    // copy serves all requests to this path.
    auto shared = std::make_shared<std::string>(std::move(body));
    Route(path, [this, shared, sent, stall](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            shared->size(), "application/octet-stream",
            [this, shared, sent, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // With a body of 100 and sent = 40, the first call writes bytes 0 to 39; the next
                // comes with offset 40 and goes on to the stall. sent must not exceed the body's
                // size.
                if (offset < sent) return sink.write(shared->data() + offset, sent - offset);
                HoldWhileRunning(stall);
                // Reports failure, so the connection closes short of the announced length.
                return false;
            });
    });
}

void TestSite::ServeSilence(const std::string& path) {
    Route(path, [this](const httplib::Request&, httplib::Response& response) {
        // Counted before blocking, so WaitForSilentRequest can return while the answer is still
        // held back.
        NoteSilentRequest();
        HoldUntilStopping();
        response.set_content("late", "text/plain");
    });
}

void TestSite::ServeSilentBody(const std::string& path, std::size_t length) {
    Route(path, [this, length](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(length, "application/octet-stream",
                                      [this](std::size_t, std::size_t, httplib::DataSink&) {
                                          NoteSilentRequest();
                                          HoldUntilStopping();
                                          // Ends the answer on its first call, so each request is
                                          // counted once.
                                          return false;
                                      });
    });
}

// Replaces an earlier handler for the same path; a request already being answered keeps its own
// copy.
void TestSite::Route(const std::string& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(handler);
}

void TestSite::RoutePrefix(const std::string& prefix, PrefixHandler handler) {
    std::lock_guard lock(m_mutex);
    m_prefixes.emplace_back(prefix, std::move(handler));
}

// sent must not exceed the body's size. With sent = 0 the first call already fails, so no byte of
// the body goes out.
void TestSite::AnswerCut(httplib::Response& response, std::string body, std::size_t sent) {
    auto shared = std::make_shared<std::string>(std::move(body));
    response.set_content_provider(shared->size(), "application/octet-stream",
                                  [shared, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset >= sent) return false;  // drops the connection mid-body
                                      return sink.write(shared->data() + offset, sent - offset);
                                  });
}

void TestSite::AnswerChunked(httplib::Response& response, std::string body) {
    auto shared = std::make_shared<std::string>(std::move(body));
    response.set_chunked_content_provider(
        "application/octet-stream", [shared](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= shared->size()) {
                sink.done();
                return true;
            }
            // A body of 7000 bytes goes out as 3000, 3000 and 1000; the call at offset 7000 then
            // ends it.
            const std::size_t n = std::min<std::size_t>(3000, shared->size() - offset);
            return sink.write(shared->data() + offset, n);
        });
}

void TestSite::AnswerDrip(httplib::Response& response, std::string body, std::size_t pieceSize,
                          std::chrono::milliseconds pause) {
    auto shared = std::make_shared<std::string>(std::move(body));
    response.set_content_provider(shared->size(), "application/octet-stream",
                                  [shared, pieceSize, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      // Sleeps on the connection's worker thread and does not
                                      // watch the stopping flag, so Stop may have to wait for a
                                      // pause to finish.
                                      std::this_thread::sleep_for(pause);
                                      return sink.write(shared->data() + offset,
                                                        std::min(pieceSize, shared->size() - offset));
                                  });
}

void TestSite::WaitForSilentRequest() {
    std::unique_lock lock(m_mutex);
    // The count never goes down, so this returns at once if a silent request came earlier; it does
    // not wait for a new one.
    m_silentEntered.wait(lock, [this] { return m_silentRequests > 0; });
}

std::vector<std::string> TestSite::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int TestSite::ClosedPort() {
    TestSite gone;
    // The number is copied out before the destructor stops the server and frees the port.
    return gone.Port();
}

void TestSite::Handle(const httplib::Request& request, httplib::Response& response) {
    if (Handler handler = FindHandler(request.path))
        handler(request, response);
    else
        response.status = 404;
}

TestSite::Handler TestSite::FindHandler(const std::string& path) {
    std::lock_guard lock(m_mutex);
    // Recorded before the lookup, so paths that end in 404 are listed too.
    m_requests.push_back(path);
    if (auto it = m_routes.find(path); it != m_routes.end()) return it->second;
    for (const auto& [prefix, handler] : m_prefixes) {
        if (path.starts_with(prefix)) {
            // Binds the remainder into an ordinary handler: prefix "/files/" and path "/files/a/b"
            // give rest "a/b". Prefixes are tried in the order they were added, so a longer one
            // must be registered before a shorter one that covers it.
            return
                [rest = path.substr(prefix.size()), handler = handler](
                    const httplib::Request& request, httplib::Response& response) { handler(request, rest, response); };
        }
    }
    // An empty function tests false, which Handle turns into 404.
    return {};
}

void TestSite::NoteSilentRequest() {
    {
        // Changed under the mutex the waiter uses, so a wake-up cannot slip between its check and
        // its sleep.
        std::lock_guard lock(m_mutex);
        ++m_silentRequests;
    }
    m_silentEntered.notify_all();
}

void TestSite::HoldUntilStopping() {
    while (!m_stopping) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void TestSite::HoldWhileRunning(std::chrono::milliseconds longest) {
    const auto end = std::chrono::steady_clock::now() + longest;
    while (!m_stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace testsupport
