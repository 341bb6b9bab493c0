#pragma once
// One item on a test server that answers requests for part of it the way a real server
// does (Range with If-Range, 206 with Content-Range), or in one of the ways servers get it
// wrong, and that can drop the connection part-way. Records what every request asked for
// and how many body bytes went out. Thread-safe: the server calls it on its own threads.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class RangeItem {
public:
    enum class Answer {
        honour,      // 206 with the rest when If-Range still names the item, else 200
        ignore,      // always 200 with the whole body
        wrongStart,  // 206, but with the whole body from byte 0
    };
    struct Seen {
        std::string range;    // the request's Range header ("" when none)
        std::string ifRange;  // its If-Range header
    };

    explicit RangeItem(std::string body, std::string etag = "\"v1\"", std::string lastModified = {})
        : m_body(std::move(body)), m_etag(std::move(etag)), m_lastModified(std::move(lastModified)) {}

    // The item changes on the server: new bytes, new validators.
    void Replace(std::string body, std::string etag, std::string lastModified = {}) {
        std::lock_guard lock(m_mutex);
        m_body = std::move(body);
        m_etag = std::move(etag);
        m_lastModified = std::move(lastModified);
    }
    void SetAnswer(Answer answer) {
        std::lock_guard lock(m_mutex);
        m_answer = answer;
    }
    // The next replies stop at this byte of the whole body and drop the connection; nullopt: no cut.
    void CutAt(std::optional<std::size_t> offset) {
        std::lock_guard lock(m_mutex);
        m_cutAt = offset;
    }
    std::string Body() const {
        std::lock_guard lock(m_mutex);
        return m_body;
    }

    std::vector<Seen> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::uint64_t BytesSent() const { return m_sent; }
    void ResetCounters() {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
        m_sent = 0;
    }

    void Handle(const httplib::Request& request, httplib::Response& response) {
        // This item answers ranges itself; the library would otherwise cut every body to the range.
        const_cast<httplib::Request&>(request).ranges.clear();
        std::lock_guard lock(m_mutex);
        m_seen.push_back({request.get_header_value("Range"), request.get_header_value("If-Range")});
        if (!m_etag.empty()) response.set_header("ETag", m_etag);
        if (!m_lastModified.empty()) response.set_header("Last-Modified", m_lastModified);

        const std::size_t size = m_body.size();
        std::size_t start = RequestedStart(request);
        if (start >= size && start != 0) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        const bool askedForPart = !m_seen.back().range.empty();
        if (askedForPart && m_answer == Answer::wrongStart)
            start = 0;  // says 206, but sends the body from its first byte
        if (start > 0 || (askedForPart && m_answer == Answer::wrongStart)) {
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) +
                                                     "/" + std::to_string(size));
        } else {
            response.status = 200;
        }
        auto body = std::make_shared<std::string>(m_body);
        const std::size_t end = m_cutAt ? std::min(*m_cutAt, size) : size;
        response.set_content_provider(
            size - start, "application/octet-stream",
            [this, body, start, end](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                const std::size_t at = start + offset;
                if (at >= end) return false;  // drops the connection mid-body
                const std::size_t n = std::min(length, end - at);
                m_sent += n;
                return sink.write(body->data() + at, n);
            });
    }

private:
    // The start a server that honours ranges would serve from: the Range's when If-Range
    // (if any) still names the item.
    std::size_t RequestedStart(const httplib::Request& request) const {
        const std::string range = request.get_header_value("Range");
        if (range.rfind("bytes=", 0) != 0 || range.back() != '-' || m_answer == Answer::ignore) return 0;
        const std::string ifRange = request.get_header_value("If-Range");
        if (!ifRange.empty() && ifRange != m_etag && ifRange != m_lastModified) return 0;
        return static_cast<std::size_t>(std::stoull(range.substr(6, range.size() - 7)));
    }

    mutable std::mutex m_mutex;
    std::string m_body;
    std::string m_etag;
    std::string m_lastModified;
    Answer m_answer = Answer::honour;
    std::optional<std::size_t> m_cutAt;
    std::vector<Seen> m_seen;
    std::atomic<std::uint64_t> m_sent{0};
};

}  // namespace testsupport
