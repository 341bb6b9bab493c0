#pragma once
// The release tool's arguments: what to do and with which files.
#include <optional>
#include <stdexcept>
#include <string>

namespace publish {

struct CommandLine {
    enum class Action { publish, newKey, help };

    Action action = Action::publish;
    std::string release;
    std::string site;
    std::string keyFile;  // --new-key: the file to write; --sign: the key to sign with
    bool sign = false;
    std::string expires;

    // Throws UsageError for anything else than the forms --help lists.
    static CommandLine Parse(int argc, const char* const* argv);
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace publish
