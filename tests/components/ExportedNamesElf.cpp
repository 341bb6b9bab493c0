#include "ExportedNames.h"

#include <sstream>

#include "tests/support/ChildProcess.h"

namespace component_test {

// binutils reads the table; a missing nm is reported, not taken for an empty table.
std::optional<std::vector<std::string>> ExportedNames(const std::string& library, std::string* why) {
    const testsupport::ChildProcess::Result listing =
        testsupport::ChildProcess::Run("/usr/bin/nm", {"-D", "--defined-only", library});
    if (listing.exitCode != 0) {
        *why = "nm -D failed: " + listing.err;
        return std::nullopt;
    }
    std::vector<std::string> names;
    std::istringstream lines(listing.out);
    for (std::string text; std::getline(lines, text);) {
        const size_t lastSpace = text.rfind(' ');
        names.push_back(lastSpace == std::string::npos ? text : text.substr(lastSpace + 1));
    }
    return names;
}

}  // namespace component_test
