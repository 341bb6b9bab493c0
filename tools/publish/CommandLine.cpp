/*
 * Turns the arguments into a help request, a new-key request or a publishing job with two folders,
 * and throws UsageError otherwise. One pass gathers the options, and the checks on what may stand
 * together follow it.
 */
#include "tools/publish/CommandLine.h"

#include <string_view>
#include <vector>

namespace publish {

namespace {

std::string ValueOf(std::string_view option, int& index, int argc, const char* const* argv) {
    // An empty value counts as missing. The index moves on only when a value is there, so the
    // caller's loop does not read that value as an argument of its own.
    if (index + 1 >= argc || std::string_view(argv[index + 1]).empty())
        throw UsageError(std::string(option) + " needs a value");
    return argv[++index];
}

}  // namespace

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    std::vector<std::string> folders;
    bool newKey = false;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--new-key") {
            newKey = true;
            line.keyFile = ValueOf(arg, i, argc, argv);
        } else if (arg == "--sign") {
            line.sign = true;
            line.keyFile = ValueOf(arg, i, argc, argv);
        } else if (arg == "--expires") {
            line.expires = ValueOf(arg, i, argc, argv);
        } else if (arg.starts_with("-")) {
            throw UsageError("unknown option " + std::string(arg));
        } else {
            folders.emplace_back(arg);
        }
    }
    if (help) {
        // argc includes the program name: 2 means --help and nothing else, and 3 below means
        // --new-key with its file.
        if (argc != 2) throw UsageError("--help goes alone");
        line.action = Action::help;
    } else if (newKey) {
        if (argc != 3) throw UsageError("--new-key <file> goes alone");
        line.action = Action::newKey;
    } else {
        if (folders.size() != 2) throw UsageError("a release folder and a site folder are needed");
        line.release = folders[0];
        line.site = folders[1];
    }
    return line;
}

}  // namespace publish
