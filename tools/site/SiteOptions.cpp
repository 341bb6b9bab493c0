/*
 * Turns the argument list into SiteOptions in one pass from left to right, then checks what needs
 * the whole list: a folder, and a certificate and key together. The first problem ends parsing
 * with a message in error and no options. A later --port, --log or similar option replaces an
 * earlier one, while a second folder is refused.
 */
#include "tools/site/SiteOptions.h"

#include <charconv>

namespace site {

namespace {

// The whole text has to be a number: "80x" stops short of the end, and an empty or overflowing
// text gives an error code. from_chars stores a number it could read before the range is tested,
// so value may have changed even when the result is false.
template <typename Number>
bool ParseNumber(const std::string& text, Number low, Number high, Number& value) {
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && value >= low && value <= high;
}

}  // namespace

std::optional<SiteOptions> SiteOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    SiteOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that comes last without its value matches none of the branches that need one
        // and ends as an unexpected argument.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            // Returns before the checks at the end, so help needs no folder and callers must look
            // at help first. A bad argument before --help is still an error.
            options.help = true;
            return options;
        }
        if (arg == "--port" && hasValue) {
            if (!ParseNumber(args[++i], 0, 65535, options.port)) {
                error = "--port wants a number from 0 to 65535";
                return std::nullopt;
            }
        } else if (arg == "--log" && hasValue) {
            options.logFile = args[++i];
        } else if (arg == "--throttle-kbps" && hasValue) {
            // The casts give the template one type for all its arguments; 1048576 KiB is 1 GiB a
            // second.
            if (!ParseNumber(args[++i], std::uint32_t(1), std::uint32_t(1024 * 1024), options.throttleKiBps)) {
                error = "--throttle-kbps wants a number from 1 to 1048576";
                return std::nullopt;
            }
        } else if (arg == "--cert" && hasValue) {
            options.certificateFile = args[++i];
        } else if (arg == "--key" && hasValue) {
            options.keyFile = args[++i];
        } else if (!arg.starts_with("-") && options.folder.empty()) {
            options.folder = arg;
        } else {
            error = "unexpected argument: " + arg;
            return std::nullopt;
        }
    }
    if (options.folder.empty()) {
        error = "no folder given";
        return std::nullopt;
    }
    if (options.certificateFile.empty() != options.keyFile.empty()) {
        error = "--cert and --key go together";
        return std::nullopt;
    }
    return options;
}

const char* SiteOptions::HelpText() {
    return R"(Usage: quillarn-site <folder> [--port N] [--log FILE] [--throttle-kbps N]
                     [--cert PEM --key PEM]
       quillarn-site --help

Serves <folder> read-only over HTTP (or HTTPS) on 127.0.0.1, as an update site for
the Quillarn updater (for the demo and the tests).

  --port N            listen on port N; 0 (the default) lets the system choose
  --log FILE          append the request log to FILE instead of standard output
  --throttle-kbps N   send every response body at most N KiB (1024 bytes) per second
  --cert PEM          serve HTTPS with this certificate (chain) file ...
  --key PEM           ... and its private key; both or neither. The certificate should
                      name 127.0.0.1 (subjectAltName IP:127.0.0.1) for clients to accept it.

Once listening it prints "listening on http://127.0.0.1:<port>/" (https:// with
--cert and --key) on standard output.
Each request is logged as one line: method, path as sent, status, body bytes, and
"incomplete" when the client went away before the body was sent whole.

Only GET and HEAD are answered (other methods: 405). Only plain files below the
folder are served, with their length announced; a path with a ".." or "."
component, a backslash or a control character is refused (403), and so is a path
whose symbolic links lead outside the folder. Anything else that is not a plain
file answers 404. No folder listings.

SIGINT or SIGTERM ends the server cleanly.
)";
}

}  // namespace site
