#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace nettest {

// Bytes of every value, in an order that is not periodic at any small block size.
std::string MakeBody(std::size_t size, unsigned seed = 1);

// An HTTP server on 127.0.0.1 at a free port with the faults the tests need:
//   /ok                 200 "hello"
//   /status/<n>         status n, body "status <n>"
//   /body/<n>           n bytes of MakeBody with Content-Length
//   /chunked/<n>        n bytes of MakeBody, chunked (no Content-Length)
//   /drip/<pieces>/<ms> pieces x 100 bytes of MakeBody, one piece every <ms> milliseconds
//   /cut/<n>            announces n bytes, sends half of them and closes the connection
//   /silent             never answers until the server stops
//   /silent-body        headers (Content-Length 1000), then nothing until the server stops
//   /redirect?to=<url>  302 to the url
//   /redirect-with-body 302 to /ok with a body of its own
//   /echo/<rest>        the path as the server decoded it
class TestServer
{
public:
    TestServer();
    ~TestServer();

    std::string Url(const std::string& path) const;
    int Port() const { return m_port; }

    // Blocks until a silent handler has been entered (the request arrived).
    void WaitForSilentRequest();

private:
    void AddRoutes();
    void HoldUntilStopping();
    void NoteSilentRequest();

    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_silentEntered;
    int m_silentRequests = 0;
};

// A port on 127.0.0.1 where nothing listens (it was bound and released).
int ClosedPort();

}  // namespace nettest
