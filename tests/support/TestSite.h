#pragma once
// An update site for tests: a real HTTP server on 127.0.0.1 with a port of its own,
// serving files from memory and faults on demand, and recording every request.
// Given a certificate and its key, the same site is served over HTTPS.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TestSite {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TestSite() : m_server(std::make_unique<httplib::Server>()) { Start(); }
    // HTTPS with the certificate and private key in these PEM files.
    TestSite(const std::string& certificatePem, const std::string& keyPem)
        : m_server(std::make_unique<httplib::SSLServer>(certificatePem.c_str(), keyPem.c_str())),
          m_scheme("https")
    {
        if (!m_server->is_valid())
            throw std::runtime_error("TestSite: cannot use certificate " + certificatePem + " with key " + keyPem);
        Start();
    }
    ~TestSite() { Stop(); }
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    void Stop()
    {
        m_server->stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    int Port() const { return m_port; }
    std::string BaseUrl() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + "/"; }

    // A file served with status 200 and its length.
    void Serve(const std::string& path, std::string body, const char* type = "application/octet-stream")
    {
        Route(path, [body = std::move(body), type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, type);
        });
    }
    // Every file below `folder`, under its path relative to the folder.
    void ServeFiles(const std::string& folder)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            Serve("/" + std::filesystem::relative(entry.path(), folder).generic_string(),
                  std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    void ServeStatus(const std::string& path, int status, std::string body = {})
    {
        Route(path, [status, body = std::move(body)](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "text/html");
        });
    }
    void Route(const std::string& path, Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(handler);
    }

    std::vector<std::string> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Start()
    {
        m_server->Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response);
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void Handle(const httplib::Request& request, httplib::Response& response)
    {
        Handler handler;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request.path);
            auto it = m_routes.find(request.path);
            if (it != m_routes.end())
                handler = it->second;
        }
        if (handler)
            handler(request, response);
        else
            response.status = 404;
    }

    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme = "http";
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_routes;
    std::vector<std::string> m_requests;
};

}  // namespace testsupport
