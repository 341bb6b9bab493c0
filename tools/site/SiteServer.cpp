#include "tools/site/SiteServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/net/ListenAddress.h"
#include "tools/site/FileBody.h"
#include "tools/site/FileValidators.h"
#include "tools/site/RequestLog.h"
#include "tools/site/ServedRange.h"

namespace site {

namespace {

// Every path reaches the one handler, which decides itself ('.' alone would skip newlines).
constexpr const char* kAnyPath = R"([\s\S]*)";
constexpr time_t kKeepAliveSeconds = 1;  // idle connections must not hold up a stop for long

std::string ContentType(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".xml") return "application/xml";
    if (extension == ".zip") return "application/zip";
    return "application/octet-stream";
}

std::unique_ptr<httplib::Server> MakeServer(const SiteOptions& options) {
    if (options.certificateFile.empty()) return std::make_unique<httplib::Server>();
    auto server = std::make_unique<httplib::SSLServer>(options.certificateFile.c_str(), options.keyFile.c_str());
    if (!server->is_valid())
        throw std::runtime_error("cannot serve HTTPS with the certificate " + options.certificateFile +
                                 " and the key " + options.keyFile +
                                 " (missing, unreadable, not PEM, or a key of another certificate)");
    return server;
}

}  // namespace

SiteServer::SiteServer(const SiteOptions& options, RequestLog& log)
    : m_resolver(options.folder),
      m_throttleKiBps(options.throttleKiBps),
      m_port(options.port),
      m_log(log),
      m_secure(!options.certificateFile.empty()),
      m_server(MakeServer(options)) {
    Install();
}

SiteServer::~SiteServer() = default;

int SiteServer::Bind() {
    if (m_port == 0)
        m_port = m_server->bind_to_any_port(kHost);
    else if (!m_server->bind_to_port(kHost, m_port))
        m_port = -1;
    if (m_port < 0) throw std::runtime_error("cannot listen on 127.0.0.1 (port taken?)");
    return m_port;
}

bool SiteServer::Run() {
    const bool served = m_server->listen_after_bind();
    m_runEnded = true;
    return served;
}

void SiteServer::WaitUntilServing() const {
    while (!m_server->is_running() && !m_runEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SiteServer::Stop() { m_server->stop(); }

void SiteServer::Install() {
    // The library's default lets a second server share the port (SO_REUSEPORT); a taken port
    // must be an error instead, so only the quick re-use after a restart is allowed.
    m_server->set_socket_options([](auto socket) { net::ClaimListenAddress(static_cast<net::NativeSocket>(socket)); });
    m_server->set_keep_alive_timeout(kKeepAliveSeconds);
    // HEAD requests are routed to the GET handler; the body is left out by the library.
    m_server->Get(kAnyPath, [this](const httplib::Request& request, httplib::Response& response) {
        ServeFile(request, response);
    });
    auto notAllowed = [](const httplib::Request&, httplib::Response& response) {
        Refuse(405, "method not allowed: the site is read-only\n", response);
        response.set_header("Allow", "GET, HEAD");
    };
    m_server->Post(kAnyPath, notAllowed);
    m_server->Put(kAnyPath, notAllowed);
    m_server->Patch(kAnyPath, notAllowed);
    m_server->Delete(kAnyPath, notAllowed);
    m_server->Options(kAnyPath, notAllowed);
    m_server->set_logger([&log = m_log](const httplib::Request& request, const httplib::Response& response) {
        LogRequest(log, request, response);
    });
}

void SiteServer::ServeFile(const httplib::Request& request, httplib::Response& response) const {
    const SitePathResolver::Resolution resolution = m_resolver.Resolve(request.path);
    if (resolution.outcome == SitePathResolver::Outcome::forbidden) return Refuse(403, "forbidden\n", response);
    std::shared_ptr<FileBody> body;
    if (resolution.outcome == SitePathResolver::Outcome::file) body = FileBody::Open(resolution.file, m_throttleKiBps);
    if (!body) return Refuse(404, "not found\n", response);
    const FileValidators validators = FileValidators::Of(resolution.file, body->Size());
    if (!validators.ETag().empty()) response.set_header("ETag", validators.ETag());
    if (!validators.LastModified().empty()) response.set_header("Last-Modified", validators.LastModified());
    LeaveRangesToTheSite(request);
    // The library takes a provider of length 0 for one of unknown length, so an empty file
    // gets an empty body instead (whole: it has no range to give).
    if (body->Size() == 0) {
        response.status = 200;
        return response.set_content("", ContentType(resolution.file));
    }
    const ServedRange range = ServedRange::Of(RangeToHonour(request, validators), body->Size());
    SendBody(range, body, ContentType(resolution.file), response);
}

void SiteServer::SendBody(const ServedRange& range, const std::shared_ptr<FileBody>& body,
                          const std::string& contentType, httplib::Response& response) {
    switch (range.What()) {
    case ServedRange::Kind::unsatisfiable:
        Refuse(416, "", response);
        return response.set_header("Content-Range", range.ContentRange());
    case ServedRange::Kind::part:
        response.status = 206;
        response.set_header("Content-Range", range.ContentRange());
        break;
    case ServedRange::Kind::whole:
        response.status = 200;
        break;
    }
    response.set_content_provider(static_cast<std::size_t>(range.Length()), contentType,
                                  FileBody::Provider{body, range.First()});
}

// Range is for GET alone, and a range guarded by the validator of another version of the file
// asks for the whole file instead.
std::string SiteServer::RangeToHonour(const httplib::Request& request, const FileValidators& validators) {
    if (request.method != "GET" || !request.has_header("Range")) return std::string();
    if (request.has_header("If-Range") && !validators.Matches(request.get_header_value("If-Range")))
        return std::string();
    return request.get_header_value("Range");
}

void SiteServer::LeaveRangesToTheSite(const httplib::Request& request) {
    // The library cuts every body to the ranges it parsed from the request, and hands the
    // handler that request (its own object, not a constant one) read-only.
    const_cast<httplib::Request&>(request).ranges.clear();
}

void SiteServer::Refuse(int status, const char* text, httplib::Response& response) {
    response.status = status;
    response.set_content(text, "text/plain");
}

// Logs the body bytes really sent; "incomplete" when a file body was cut short (the client went
// away, or the server stopped in the middle).
void SiteServer::LogRequest(RequestLog& log, const httplib::Request& request, const httplib::Response& response) {
    if (request.method == "HEAD") return log.Record(request.method, request.target, response.status, 0, true);
    const auto announced = response.get_header_value<std::uint64_t>("Content-Length");
    const auto* provider = response.content_provider_.target<FileBody::Provider>();
    const std::uint64_t sent = provider ? provider->body->Sent() : response.body.size();
    log.Record(request.method, request.target, response.status, sent, sent >= announced);
}

}  // namespace site
