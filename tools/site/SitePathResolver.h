#pragma once
// Maps a request path to a file below the served folder, and to nothing else: every path whose
// form or whose symbolic links would lead outside the folder is refused.
#include <filesystem>
#include <string_view>

namespace site {

class SitePathResolver {
public:
    enum class Outcome { file, missing, forbidden };

    struct Resolution {
        Outcome outcome = Outcome::missing;
        std::filesystem::path file;  // canonical; set for Outcome::file only
    };

    // Throws std::runtime_error when folder is not an existing folder.
    explicit SitePathResolver(const std::filesystem::path& folder);

    // requestPath: the decoded path of the request, starting with '/': UTF-8, or code page 936
    // bytes, which are taken as the same name in UTF-8.
    Resolution Resolve(std::string_view requestPath) const;

    const std::filesystem::path& Root() const { return m_root; }

private:
    Resolution ResolveUtf8(std::string_view requestPath) const;
    static bool HasForbiddenForm(std::string_view requestPath);
    bool IsBelowRoot(const std::filesystem::path& canonical) const;

    std::filesystem::path m_root;
};

}  // namespace site
