#pragma once
// Command line of quillarn-site.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace site {

struct SiteOptions {
    std::string folder;
    int port = 0;                     // 0: the system chooses a free port
    std::string logFile;              // empty: standard output
    std::uint32_t throttleKiBps = 0;  // 0: as fast as the connection allows
    std::string certificateFile;      // PEM; with keyFile: HTTPS instead of HTTP
    std::string keyFile;              // PEM private key of the certificate
    bool help = false;

    // nullopt with error set when the command line is not understood.
    static std::optional<SiteOptions> Parse(const std::vector<std::string>& args, std::string& error);
    static const char* HelpText();
};

}  // namespace site
