#pragma once
// The release tool's arguments: what to do and with which files.
#include <optional>
#include <stdexcept>
#include <string>

namespace publish {

struct CommandLine {
    enum class Action { publish, newKey, help, version };

    Action action = Action::publish;
    std::string release;
    std::string site;
    std::string keyFile;  // --new-key: the file to write; --sign: the key to sign with
    bool sign = false;
    bool allowUnsigned = false;  // --unsigned: a signed site may lose its signature
    std::string expires;         // as given: a UTC time or a time from now (+30d)
    bool allowNoExpiry = false;  // --no-expiry: a site's expiry may be dropped
    bool newSite = false;        // --new-site: a missing site folder is made
    bool dryRun = false;
    bool json = false;

    // Throws UsageError for anything else than the forms --help lists.
    static CommandLine Parse(int argc, const char* const* argv);
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace publish
