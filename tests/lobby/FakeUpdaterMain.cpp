// The fake updater of the lobby tests on Windows, where a script cannot stand in for a program:
// appends "<working folder> <tag>" to updater.marker in its working folder. The tag follows the
// last "\nTAG:" in its own file (the tests append it to a copy of this program).
#include "platform/proc/Process.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main() {
    const std::string self = proc::ExecutablePath();
    std::ifstream program(std::filesystem::path(self), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
    const std::size_t at = bytes.rfind("\nTAG:");
    const std::string tag = at == std::string::npos ? "untagged" : bytes.substr(at + 5);
    std::ofstream marker("updater.marker", std::ios::app | std::ios::binary);
    marker << std::filesystem::current_path().string() << ' ' << tag << '\n';
    return marker ? 0 : 1;
}
