/*
 * Runs an httplib server on a thread of its own and gives it routes that answer normally, slowly,
 * partly or not at all. The constructor adds the routes, binds a port and returns once the accept
 * loop runs; the destructor releases held handlers, stops the loop and joins the thread. Handlers
 * run on httplib's threads, so they share state with the test only through an atomic flag and a
 * counter under a mutex.
 */
#include "TestServer.h"

#include <chrono>
#include <stdexcept>

namespace nettest {

namespace {

std::size_t SizeFrom(const httplib::Request& request)
{
    return static_cast<std::size_t>(std::stoull(request.matches[1].str()));
}

}  // namespace

// The bytes depend only on seed and position, so a test can compute what it should receive, and a
// shorter body is a prefix of a longer one with the same seed.
std::string MakeBody(std::size_t size, unsigned seed)
{
    std::string body(size, '\0');
    uint32_t state = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat quickly: multiplier
        // and increment are odd, so the lowest bit merely alternates.
        body[i] = static_cast<char>(state >> 24);
    }
    return body;
}

TestServer::TestServer()
{
    AddRoutes();
    m_port = m_server.bind_to_any_port("127.0.0.1");
    // Throwing before the thread starts matters: the destructor does not run for a half-built
    // object, and a joinable std::thread would end the program.
    if (m_port <= 0)
        throw std::runtime_error("test server: no port");
    // The socket already listens, so requests queue up even before the accept loop runs.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only takes effect once the loop runs.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    // Must come before the join, since a handler in HoldUntilStopping leaves only when it sees
    // this flag and the server waits for its handlers.
    m_stopping = true;
    m_server.stop();
    m_thread.join();
}

std::string TestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void TestServer::WaitForSilentRequest()
{
    std::unique_lock lock(m_mutex);
    // The counter never goes down, so a request that arrived before this call is not missed, and
    // later calls return at once.
    m_silentEntered.wait(lock, [this] { return m_silentRequests > 0; });
}

void TestServer::NoteSilentRequest()
{
    {
        // Counting under the mutex keeps the change from slipping in between a waiter's check and
        // its sleep.
        std::lock_guard lock(m_mutex);
        ++m_silentRequests;
    }
    m_silentEntered.notify_all();
}

void TestServer::HoldUntilStopping()
{
    while (!m_stopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void TestServer::AddRoutes()
{
    m_server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    m_server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1].str());
        res.set_content("status " + req.matches[1].str(), "text/plain");
    });
    m_server.Get(R"(/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(MakeBody(SizeFrom(req)), "application/octet-stream");
    });
    m_server.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // Shared ownership keeps the bytes alive, because the provider is called after this
        // handler has returned.
        auto body = std::make_shared<std::string>(MakeBody(SizeFrom(req)));
        res.set_chunked_content_provider("application/octet-stream",
                                         [body](std::size_t offset, httplib::DataSink& sink) {
                                             if (offset >= body->size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // For 50000 bytes this gives 16 chunks of 3000 and a
                                             // last one of 2000.
                                             std::size_t n = std::min<std::size_t>(3000, body->size() - offset);
                                             return sink.write(body->data() + offset, n);
                                         });
    });
    m_server.Get(R"(/drip/(\d+)/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        auto body = std::make_shared<std::string>(MakeBody(SizeFrom(req) * 100));
        int pauseMs = std::stoi(req.matches[2].str());
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body, pauseMs](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                                     // The body is a multiple of 100 bytes and offset grows by
                                     // 100, so a piece never runs past the end.
                                     return sink.write(body->data() + offset, 100);
                                 });
    });
    m_server.Get(R"(/cut/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        auto body = std::make_shared<std::string>(MakeBody(SizeFrom(req)));
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset >= body->size() / 2)
                                         return false;  // drops the connection mid-body
                                     // With n = 100000 the first call sends 50000 bytes and the
                                     // second, at offset 50000, gives up.
                                     return sink.write(body->data() + offset, body->size() / 2 - offset);
                                 });
    });
    m_server.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
        // Noted before holding, or WaitForSilentRequest would sleep until shutdown.
        NoteSilentRequest();
        HoldUntilStopping();
        res.set_content("late", "text/plain");
    });
    m_server.Get("/silent-body", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "application/octet-stream",
                                 [this](std::size_t, std::size_t, httplib::DataSink&) {
                                     NoteSilentRequest();
                                     HoldUntilStopping();
                                     return false;
                                 });
    });
    m_server.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.get_param_value("to"));
    });
    m_server.Get("/redirect-with-body", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/ok");
        res.set_content(std::string(20000, 'r'), "text/plain");
    });
    m_server.Get(R"(/echo/(.*))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.path, "text/plain");
    });
}

// The port number is read before the server is destroyed, which then releases the port.
int ClosedPort()
{
    TestServer gone;
    return gone.Port();
}

}  // namespace nettest
