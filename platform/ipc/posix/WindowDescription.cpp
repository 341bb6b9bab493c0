/*
 * Turns a window's description into text and back, and moves such text to and from disk.
 * FormatDescription writes a header line and then one line per field, key first; ParseDescription
 * splits the lines again and lets ApplyField fill the struct and record which fields it saw.
 * Escaping keeps line breaks out of the values, so a title cannot break the line structure. The
 * two file functions know nothing of the format, so what is read must still be parsed.
 */
#include "platform/ipc/posix/WindowDescription.h"

#include "platform/ipc/posix/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace ipc::detail {

namespace {

constexpr std::string_view header = "quillarn-window 1";

std::string Escape(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // unsigned char matters: as a negative signed char, a UTF-8 byte such as 0xC3 would pass the c
    // < 0x20 test. Such bytes are kept as they are. A title "5%" followed by a line break becomes
    // "5%25%0A".
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // -1 stands for a missing digit as well as a bad one, so "%4" at the end and "%G1" both
        // reject the value. "%41" gives 4 * 16 + 1 = 65, the letter A.
        int high = i + 1 < value.size() ? HexDigit(value[i + 1]) : -1;
        int low = i + 2 < value.size() ? HexDigit(value[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits, so a decoded '%' is not taken as the start of another escape.
        i += 2;
    }
    return out;
}

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x", an empty text and a value too large for the type
    // all fail.
    return error == std::errc() && end == text.data() + text.size();
}

// False rejects the whole description. Each known key has its own bit in seen; a repeated key sets
// the same bit again and its last value stays.
bool ApplyField(std::string_view key, std::string_view value, WindowDescription& out, unsigned& seen) {
    if (key == "pid") {
        seen |= 1;
        return ParseNumber(value, out.pid) && out.pid > 0;
    }
    if (key == "registered") {
        seen |= 2;
        return ParseNumber(value, out.registeredNs);
    }
    if (key == "visible") {
        seen |= 4;
        out.visible = value == "1";
        return value == "0" || value == "1";
    }
    // Done before the key is known to be class or title, so a broken escape in an unknown field
    // also rejects the description.
    std::optional<std::string> text = Unescape(value);
    if (!text) return false;
    if (key == "class") {
        seen |= 8;
        out.className = *text;
    } else if (key == "title") {
        seen |= 16;
        out.titleUtf8 = *text;
    }
    return true;  // later versions may add fields
}

}  // namespace

std::string FormatDescription(const WindowDescription& d) {
    std::string text(header);
    text += "\npid " + std::to_string(d.pid);
    text += "\nregistered " + std::to_string(d.registeredNs);
    text += std::string("\nvisible ") + (d.visible ? "1" : "0");
    text += "\nclass " + Escape(d.className);
    text += "\ntitle " + Escape(d.titleUtf8);
    text += "\n";
    return text;
}

std::optional<WindowDescription> ParseDescription(std::string_view text) {
    WindowDescription description;
    unsigned seen = 0;
    bool first = true;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // a description always ends with a line break
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (first) {
            if (line != header) return std::nullopt;
            first = false;
            continue;
        }
        // Only the first blank separates, so "title My App" gives the value "My App", and a title
        // line with nothing after the blank gives an empty title.
        std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        if (!ApplyField(line.substr(0, blank), line.substr(blank + 1), description, seen)) return std::nullopt;
    }
    // 1 + 2 + 4 + 8 + 16 = 31, so all five fields are required, in whatever order. Without a title
    // seen is 15, and an empty text ends here with 0.
    if (seen != 31) return std::nullopt;
    return description;
}

bool WriteFileAtomically(const std::string& path, const std::string& tmpPath, const std::string& text) {
    ::unlink(tmpPath.c_str());
    // The unlink above clears what an interrupted write left behind, which would make O_EXCL fail.
    // O_EXCL then ensures that the text goes into a file newly made by this call.
    UniqueFd fd(::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) return false;
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd.Get(), data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ::unlink(tmpPath.c_str());
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    fd.Reset();
    // rename replaces the old file in one step only within one file system; EntryPathsFor meets
    // this by putting both names in the same folder.
    if (std::rename(tmpPath.c_str(), path.c_str()) != 0) {
        ::unlink(tmpPath.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> ReadOwnSmallFile(const std::string& path, std::size_t maxSize) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, which the S_ISREG test
    // then refuses.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) return std::nullopt;
    struct stat st;
    // Checks the open descriptor, not the path, so the file examined is the one read even if the
    // name is replaced meanwhile.
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        static_cast<std::size_t>(st.st_size) > maxSize)
        return std::nullopt;
    std::string text;
    char block[4096];
    for (;;) {
        ssize_t got = ::read(fd.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(block, static_cast<std::size_t>(got));
        // Tested again while reading, because the file may have grown since fstat.
        if (text.size() > maxSize) return std::nullopt;
    }
    return text;
}

}  // namespace ipc::detail
