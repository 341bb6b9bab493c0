/*
 * Sets up the answers of a test web server, both well-behaved and faulty: chosen status codes,
 * plain and chunked bodies, slow, cut and silent replies, and redirects. Many routes read numbers
 * from the path, so a client picks the size or pace of the answer through the URL it requests.
 */
#include "FaultSite.h"

#include <algorithm>
#include <string>

namespace nettest {

namespace {

// The number at the start of text; the rest of text after the '/' that follows it, if any.
std::size_t Number(const std::string& text, std::string* after = nullptr) {
    std::size_t used = 0;
    const auto number = static_cast<std::size_t>(std::stoull(text, &used));
    // For "20/50" used is 2 and after becomes "50". For "20" the limit keeps the start at 2,
    // giving an empty rest, where substr would throw for 3.
    if (after) *after = text.substr(std::min(text.size(), used + 1));
    return number;
}

}  // namespace

FaultSite::FaultSite() {
    Serve("/ok", "hello", "text/plain");
    RoutePrefix("/status/", [](const httplib::Request&, const std::string& rest, httplib::Response& res) {
        res.status = static_cast<int>(Number(rest));
        res.set_content("status " + rest, "text/plain");
    });
    RoutePrefix("/body/", [](const httplib::Request&, const std::string& rest, httplib::Response& res) {
        res.set_content(MakeBody(Number(rest)), "application/octet-stream");
    });
    RoutePrefix("/chunked/", [](const httplib::Request&, const std::string& rest, httplib::Response& res) {
        AnswerChunked(res, MakeBody(Number(rest)));
    });
    RoutePrefix("/drip/", [](const httplib::Request&, const std::string& rest, httplib::Response& res) {
        std::string pause;
        const std::size_t pieces = Number(rest, &pause);
        // The path needs both numbers: /drip/5/20 makes a body of 500 bytes, in pieces of 100 with
        // a pause of 20 ms.
        AnswerDrip(res, MakeBody(pieces * 100), 100, std::chrono::milliseconds(Number(pause)));
    });
    RoutePrefix("/cut/", [](const httplib::Request&, const std::string& rest, httplib::Response& res) {
        const std::size_t announced = Number(rest);
        // The cut point is half the body, so /cut/1000 passes 500.
        AnswerCut(res, MakeBody(announced), announced / 2);
    });
    ServeSilence("/silent");
    ServeSilentBody("/silent-body", 1000);
    Route("/redirect",
          [](const httplib::Request& req, httplib::Response& res) { res.set_redirect(req.get_param_value("to")); });
    Route("/redirect-with-body", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/ok");
        // A client that follows the redirect but keeps this body would show 20000 r's along with
        // the "hello" of /ok.
        res.set_content(std::string(20000, 'r'), "text/plain");
    });
    RoutePrefix("/echo/", [](const httplib::Request& req, const std::string&, httplib::Response& res) {
        res.set_content(req.path, "text/plain");
    });
}

}  // namespace nettest
