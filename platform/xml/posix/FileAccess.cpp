/*
 * Reads files and converts between paths and file URLs through POSIX calls. NativeName turns a
 * path into UTF-8 for the system and FromNativeName turns results back; a name that fails
 * conversion ends in an error, an empty string or, in UrlOfPath, the unchanged path. PathOfUrl
 * reverses UrlOfPath, and CanonicalPath then gives the one spelling that can be compared as a
 * string with an allowed path.
 */
#include "platform/xml/FileAccess.h"

#include <fcntl.h>
#include <libxml/uri.h>
#include <libxml/xmlmemory.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/text/Text.h"

namespace xml {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Names on disk are UTF-8; a name with no such form names no file of ours.
std::optional<std::string> NativeName(const std::string& path) {
    if (text::IsAscii(path)) return path;
    return text::ToUtf8Strict(path);
}

std::optional<std::string> FromNativeName(const std::string& native) {
    if (text::IsAscii(native)) return native;
    return text::FromUtf8Strict(native);
}

// One open file descriptor, closed on scope exit.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

bool FileAccess::ReadWhole(const std::string& path, std::size_t maxSize, std::string& content, std::string* error) {
    auto native = NativeName(path);
    if (!native) {
        SetError(error, path + ": the name has no form on disk");
        return false;
    }
    // O_NONBLOCK keeps open from waiting for a writer when the name is a FIFO, so the fstat check
    // below gets the chance to refuse it.
    Descriptor file(open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) {
        SetError(error, path + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxSize) {
        SetError(error, path + ": not a regular file of acceptable size");
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = read(file.Get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetError(error, path + ": " + std::strerror(errno));
            return false;
        }
        if (n == 0) return true;
        content.append(buffer, static_cast<std::size_t>(n));
        // The file may grow after fstat, so the limit is checked again after each block. content
        // is appended to, not cleared, and keeps the partial data on failure.
        if (content.size() > maxSize) {
            SetError(error, path + ": not a regular file of acceptable size");
            return false;
        }
    }
}

std::string FileAccess::CanonicalPath(const std::string& path) {
    auto native = NativeName(path);
    char resolved[PATH_MAX];
    // realpath resolves links and dot segments and fails for a name that does not exist, so a
    // missing file gives an empty string.
    if (!native || !realpath(native->c_str(), resolved)) return std::string();
    return FromNativeName(resolved).value_or(std::string());
}

std::string FileAccess::CanonicalPathBeside(const std::string& documentPath, const std::string& relativeName) {
    if (relativeName.empty() || relativeName[0] == '/') return std::string();
    std::string documentFolder = documentPath.substr(0, documentPath.find_last_of('/') + 1);
    std::string folder = CanonicalPath(documentFolder.empty() ? "." : documentFolder);
    if (folder.empty()) return std::string();
    std::string target = CanonicalPath(folder + "/" + relativeName);
    std::string prefix = folder + "/";
    // The target is already resolved, so a name that climbs out fails the prefix test: beside
    // /a/doc.xml, ../b/x.dtd becomes /b/x.dtd, which does not start with /a/. The slash in the
    // prefix also keeps /ab/x from counting as below /a.
    return target.rfind(prefix, 0) == 0 ? target : std::string();
}

std::string FileAccess::UrlOfPath(const std::string& path) {
    auto native = NativeName(path);
    if (!native) return path;
    if (native->empty() || (*native)[0] != '/') {
        char folder[PATH_MAX];
        if (!getcwd(folder, sizeof(folder))) return path;
        *native = std::string(folder) + "/" + *native;
    }
    xmlChar* escaped = xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(native->c_str()), BAD_CAST "/");
    if (!escaped) return path;
    std::string url = "file://" + std::string(reinterpret_cast<const char*>(escaped));
    xmlFree(escaped);
    return url;
}

std::string FileAccess::PathOfUrl(const char* url) {
    if (!url) return std::string();
    std::string text = url;
    if (text.rfind("file://", 0) == 0) {
        text = text.substr(7);
        // Drops the nine letters of the host but keeps the slash: localhost/a/b becomes /a/b.
        if (text.rfind("localhost/", 0) == 0) text = text.substr(9);
        if (text.empty() || text[0] != '/') return std::string();  // a file on another host
        char* unescaped = xmlURIUnescapeString(text.c_str(), 0, nullptr);
        if (!unescaped) return std::string();
        text = unescaped;
        xmlFree(unescaped);
    } else if (text.find("://") != std::string::npos) {
        return std::string();
    }
    return FromNativeName(text).value_or(std::string());
}

}  // namespace xml
