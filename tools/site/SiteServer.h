#pragma once
// The HTTP side of quillarn-site: GET and HEAD of plain files below one folder, on 127.0.0.1,
// over HTTPS when the options name a certificate and its key.
#include <atomic>
#include <memory>
#include <string>

#include "tools/site/SiteOptions.h"
#include "tools/site/SitePathResolver.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace site {

class FileBody;
class FileValidators;
class RequestLog;
class ServedRange;

class SiteServer {
public:
    // Throws std::runtime_error for a bad folder or a certificate and key that cannot be used.
    SiteServer(const SiteOptions& options, RequestLog& log);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // Binds 127.0.0.1 and returns the port; throws std::runtime_error when the port is taken.
    int Bind();
    // Serves until Stop; returns false when serving failed.
    bool Run();
    // Returns once Run is accepting connections (or has already ended); a Stop before that
    // point would be lost.
    void WaitUntilServing() const;
    // Thread-safe; Run returns soon after.
    void Stop();

    // "https" or "http".
    const char* Scheme() const { return m_secure ? "https" : "http"; }

    static constexpr const char* kHost = "127.0.0.1";

private:
    void Install();
    void ServeFile(const httplib::Request& request, httplib::Response& response) const;
    static void SendBody(const ServedRange& range, const std::shared_ptr<FileBody>& body,
                         const std::string& contentType, httplib::Response& response);
    static std::string RangeToHonour(const httplib::Request& request, const FileValidators& validators);
    static void LeaveRangesToTheSite(const httplib::Request& request);
    static void Refuse(int status, const char* text, httplib::Response& response);
    static void LogRequest(RequestLog& log, const httplib::Request& request, const httplib::Response& response);

    SitePathResolver m_resolver;
    std::uint32_t m_throttleKiBps;
    int m_port;
    RequestLog& m_log;
    bool m_secure;
    std::unique_ptr<httplib::Server> m_server;
    std::atomic<bool> m_runEnded = false;
};

}  // namespace site
