// Proxies named the usual way (http_proxy, no_proxy) carry the requests.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpGet.h"
#include "platform/net/NetworkException.h"
#include "tests/support/Environment.h"

namespace {

// A stand-in proxy: answers every request itself and notes the target it was asked for.
class RecordingProxy {
public:
    // Returning Handled ends the request before any route lookup, so no routes are needed. The
    // port is bound before the thread starts, so m_port is known and never changes afterwards; the
    // wait keeps a request or a stop() from coming before the server runs.
    RecordingProxy() {
        m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            m_targets.push_back(request.path);
            response.set_content("through the proxy", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes listen_after_bind return, which lets the join finish. Destroying a thread that
    // is still joinable would terminate the program.
    ~RecordingProxy() {
        m_server.stop();
        m_thread.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Returns a copy made under the lock, because the handler appends on the server's threads.
    std::vector<std::string> Targets() {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_targets;
};

// Holds both variables for its own lifetime, so it must be created before the request and outlive
// it. A null noProxy is passed on as nullopt, not as an empty string.
class ProxyEnvironment {
public:
    ProxyEnvironment(const std::string& proxy, const char* noProxy)
        : m_proxy("http_proxy", proxy),
          m_noProxy("no_proxy", noProxy ? std::optional<std::string>(noProxy) : std::nullopt) {}

private:
    testsupport::ScopedEnvironment m_proxy;
    testsupport::ScopedEnvironment m_noProxy;
};

const net::Timeouts kTimeouts{2000, 2000, 2000, 2000};

TEST(ProxyTest, TheProxyNamedInTheEnvironmentCarriesTheRequest) {
    RecordingProxy proxy;
    ProxyEnvironment environment(proxy.Address(), nullptr);
    // The host does not exist: only the proxy can answer for it.
    const net::HttpResponse response = net::HttpGet("http://updates.invalid/velmora/update.xml", kTimeouts);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "through the proxy");
    // A client sends a proxy the absolute URL instead of the bare path, so the recorded target
    // holds scheme and host too. The comparison also proves that exactly one request was made.
    EXPECT_EQ(proxy.Targets(), std::vector<std::string>{"http://updates.invalid/velmora/update.xml"});
}

// Names under .invalid never resolve, so the direct attempt has to throw. The empty target list
// shows that the proxy was not asked first.
TEST(ProxyTest, HostsInNoProxyAreReachedDirectly) {
    RecordingProxy proxy;
    ProxyEnvironment environment(proxy.Address(), "updates.invalid");
    EXPECT_THROW(net::HttpGet("http://updates.invalid/update.xml", kTimeouts), net::NetworkException);
    EXPECT_TRUE(proxy.Targets().empty());
}

}  // namespace
