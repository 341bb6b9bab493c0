#pragma once
// Which bytes of a file a GET is given. The site reads the Range header itself instead of
// letting its HTTP library cut the body: the library answers a range that starts past the end
// with 206 and a length below zero, and one that ends past it with more bytes than the file has.
#include <cstdint>
#include <string>
#include <string_view>

namespace site {

class ServedRange {
public:
    enum class Kind { whole, part, unsatisfiable };

    // range: the Range header's value, empty for none. One range of bytes ("first-last",
    // "first-", "-suffix") is served, its end cut to the file's; a range that starts at or past
    // the end is unsatisfiable. Anything else (another unit, several ranges at once, a range that
    // is none) gets the whole file, as a server may always answer.
    static ServedRange Of(std::string_view range, std::uint64_t size);

    Kind What() const { return m_kind; }
    std::uint64_t First() const { return m_first; }
    std::uint64_t Length() const { return m_length; }
    // The Content-Range of a part ("bytes 100-199/1000") or of an unsatisfiable range ("bytes */1000").
    std::string ContentRange() const;

private:
    ServedRange(Kind kind, std::uint64_t first, std::uint64_t length, std::uint64_t size)
        : m_kind(kind), m_first(first), m_length(length), m_size(size) {}

    Kind m_kind;
    std::uint64_t m_first;
    std::uint64_t m_length;
    std::uint64_t m_size;
};

}  // namespace site
