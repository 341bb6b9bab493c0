/*
 * Turns the argument list into a CommandLine or throws UsageError. Parse walks the arguments once,
 * gathering options and loose folder names, and decides only afterwards which action they amount
 * to. Help and version come before a new key, and a new key before publishing. The folder count
 * and the options that exclude each other are checked for publishing alone.
 */
#include "tools/publish/CommandLine.h"

#include <string_view>
#include <vector>

namespace publish {

namespace {

std::string ValueOf(std::string_view option, int& index, int argc, const char* const* argv) {
    if (index + 1 >= argc || std::string_view(argv[index + 1]).empty())
        throw UsageError(std::string(option) + " needs a value");
    // Moves the caller's index onto the value, so that Parse's loop does not take it for a folder.
    // With "--expires +30d out site" the index goes from 1 to 2 and the loop resumes at 3.
    return argv[++index];
}

// The switch an option without a value sets; nullptr when arg is none of them.
bool* SwitchOf(std::string_view arg, CommandLine& line, bool& version) {
    if (arg == "--version") return &version;
    if (arg == "--unsigned") return &line.allowUnsigned;
    if (arg == "--no-expiry") return &line.allowNoExpiry;
    if (arg == "--new-site") return &line.newSite;
    if (arg == "--dry-run") return &line.dryRun;
    if (arg == "--json") return &line.json;
    return nullptr;
}

void CheckPublishLine(const CommandLine& line, const std::vector<std::string>& folders) {
    // Tested before the lower bound so that the message can name the first surplus argument, which
    // folders[2] is sure to hold here.
    if (folders.size() > 2)
        throw UsageError("unexpected argument \"" + folders[2] +
                         "\": only a release folder and a site folder are given");
    if (folders.size() < 2) throw UsageError("a release folder and a site folder are needed");
    if (line.sign && line.allowUnsigned) throw UsageError("--sign and --unsigned exclude each other");
    if (!line.expires.empty() && line.allowNoExpiry) throw UsageError("--expires and --no-expiry exclude each other");
}

}  // namespace

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    std::vector<std::string> folders;
    bool newKey = false;
    bool help = false;
    bool version = false;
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
        } else if (bool* flag = SwitchOf(arg, line, version)) {
            *flag = true;
        } else if (arg.starts_with("-")) {
            // A lone "-" ends up here too, so a folder whose name starts with a dash has to be
            // given as "./-name".
            throw UsageError("unknown option " + std::string(arg));
        } else {
            folders.emplace_back(arg);
        }
    }
    if (help || version) {
        // argc counts the program's name, so 2 means a single argument; "--help --version" makes 3
        // and is refused.
        if (argc != 2) throw UsageError(std::string(help ? "--help" : "--version") + " goes alone");
        line.action = help ? Action::help : Action::version;
    } else if (newKey) {
        if (argc != 3) throw UsageError("--new-key <file> goes alone");
        line.action = Action::newKey;
    } else {
        CheckPublishLine(line, folders);
        // Both elements exist, because CheckPublishLine throws unless there are exactly two
        // folders.
        line.release = folders[0];
        line.site = folders[1];
    }
    return line;
}

}  // namespace publish
