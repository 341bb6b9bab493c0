#pragma once
// The HTTP server of the tests: a real server on 127.0.0.1 with a port of its own, serving
// bodies from memory and the faults a client must survive (cut connections, stalls, bodies
// that drip, answers that lie about their length, any status), and recording every request.
// Given a certificate and its key, the same site is served over HTTPS.
#ifdef _WIN32
// httplib brings in <windows.h>: without its window and drawing parts, whose macros (WM_PAINT,
// TRANSPARENT, DT_CENTER ...) would meet the window system's own names in the suites that use both.
#ifndef NOGDI
#define NOGDI
#endif
#ifndef NOUSER
#define NOUSER
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#endif
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Bytes of every value, in an order that is not periodic at any small block size.
std::string MakeBody(std::size_t size, unsigned seed = 1);

class TestSite {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Gets what follows the prefix in the path.
    using PrefixHandler = std::function<void(const httplib::Request&, const std::string& rest, httplib::Response&)>;
    enum class Connections { kept, closedAfterEachAnswer };

    // workers: requests the server handles at once (a kept-alive connection holds one between
    // its requests); 0: the library's default.
    explicit TestSite(Connections connections = Connections::kept, int workers = 0);
    // HTTPS with the certificate and private key in these PEM files.
    TestSite(const std::string& certificatePem, const std::string& keyPem);
    ~TestSite();
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    // Ends every answer still running (stalls included) and stops listening.
    void Stop();

    int Port() const { return m_port; }
    std::string BaseUrl() const;
    // Address of a path that starts with '/'.
    std::string Url(const std::string& path) const;

    // A file served with status 200 and its length.
    void Serve(const std::string& path, std::string body, const char* type = "application/octet-stream");
    // Every file below `folder`, under its path relative to the folder.
    void ServeFiles(const std::string& folder);
    void ServeStatus(const std::string& path, int status, std::string body = {});
    // Announces the whole body, sends `sent` bytes of it and closes the connection.
    void ServeCut(const std::string& path, std::string body, std::size_t sent);
    // Announces the whole body, sends `sent` bytes of it, then falls silent for `stall` (or
    // until the site stops) and closes the connection.
    void ServeStall(const std::string& path, std::string body, std::size_t sent, std::chrono::milliseconds stall);
    // Never answers until the site stops.
    void ServeSilence(const std::string& path);
    // Headers announcing `length` bytes, then nothing until the site stops.
    void ServeSilentBody(const std::string& path, std::size_t length);
    void Route(const std::string& path, Handler handler);
    // Paths that start with `prefix` and have no route of their own (the first such prefix).
    void RoutePrefix(const std::string& prefix, PrefixHandler handler);

    // Faulty answers for handlers that choose one per request: the cut of ServeCut; the body
    // without a length, in chunks; the body in pieces with a pause before each.
    static void AnswerCut(httplib::Response& response, std::string body, std::size_t sent);
    static void AnswerChunked(httplib::Response& response, std::string body);
    static void AnswerDrip(httplib::Response& response, std::string body, std::size_t pieceSize,
                           std::chrono::milliseconds pause);

    // Blocks until a silent answer has begun (its request arrived).
    void WaitForSilentRequest();
    std::vector<std::string> Requests() const;

    // A port on 127.0.0.1 where nothing listens (it was bound and released).
    static int ClosedPort();

private:
    void Start();
    void Handle(const httplib::Request& request, httplib::Response& response);
    Handler FindHandler(const std::string& path);
    void NoteSilentRequest();
    void HoldUntilStopping();
    void HoldWhileRunning(std::chrono::milliseconds longest);

    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme = "http";
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;  // guards the members below
    std::condition_variable m_silentEntered;
    int m_silentRequests = 0;
    std::map<std::string, Handler> m_routes;
    std::vector<std::pair<std::string, PrefixHandler>> m_prefixes;
    std::vector<std::string> m_requests;
};

}  // namespace testsupport
