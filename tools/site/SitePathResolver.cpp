#include "tools/site/SitePathResolver.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/text/Text.h"

namespace site {

namespace stdfs = std::filesystem;

SitePathResolver::SitePathResolver(const stdfs::path& folder) {
    std::error_code error;
    m_root = stdfs::canonical(folder, error);
    if (error || !stdfs::is_directory(m_root)) throw std::runtime_error(folder.string() + " is not an existing folder");
}

SitePathResolver::Resolution SitePathResolver::Resolve(std::string_view requestPath) const {
    // Files carry UTF-8 names. The updater asks at the escapes of that form, and, after a 404,
    // at the escapes of the code page 936 bytes (as sites made for the reference system hold
    // them): a path that is not UTF-8 but is code page 936 text is looked up in its UTF-8 form.
    if (!text::IsAscii(requestPath) && text::Utf32ToUtf8(text::Utf8ToUtf32(requestPath)) != requestPath) {
        if (const std::optional<std::string> utf8 = text::ToUtf8Strict(requestPath)) return ResolveUtf8(*utf8);
    }
    return ResolveUtf8(requestPath);
}

SitePathResolver::Resolution SitePathResolver::ResolveUtf8(std::string_view requestPath) const {
    if (HasForbiddenForm(requestPath)) return {Outcome::forbidden, {}};

    // Joined one component at a time: a component never holds a separator, so nothing can
    // replace the root the way joining an absolute path would.
    stdfs::path candidate = m_root;
    std::size_t start = 1;
    while (start <= requestPath.size()) {
        const std::size_t end = std::min(requestPath.find('/', start), requestPath.size());
        if (end > start) candidate /= stdfs::path(std::string(requestPath.substr(start, end - start)));
        start = end + 1;
    }

    std::error_code error;
    const stdfs::path resolved = stdfs::canonical(candidate, error);
    if (error || resolved == m_root) return {Outcome::missing, {}};
    if (!IsBelowRoot(resolved)) return {Outcome::forbidden, {}};
    if (!stdfs::is_regular_file(resolved, error)) return {Outcome::missing, {}};
    return {Outcome::file, resolved};
}

bool SitePathResolver::HasForbiddenForm(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return true;
    for (char c : requestPath) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || byte < 0x20 || byte == 0x7f) return true;
    }
    std::size_t start = 1;
    while (start <= requestPath.size()) {
        const std::size_t end = std::min(requestPath.find('/', start), requestPath.size());
        const std::string_view component = requestPath.substr(start, end - start);
        if (component == ".." || component == ".") return true;
        start = end + 1;
    }
    return false;
}

bool SitePathResolver::IsBelowRoot(const stdfs::path& canonical) const {
    auto rootPart = m_root.begin();
    auto part = canonical.begin();
    for (; rootPart != m_root.end(); ++rootPart, ++part) {
        if (part == canonical.end() || *part != *rootPart) return false;
    }
    return part != canonical.end();
}

}  // namespace site
