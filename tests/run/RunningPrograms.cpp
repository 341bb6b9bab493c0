#include "tests/run/RunningPrograms.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "tests/support/TestFiles.h"

namespace runtests {

namespace {

// A process's files under /proc may vanish while they are read.
std::string ReadProcessFile(const std::filesystem::path& path) {
    try {
        return testsupport::ReadFile(path);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return condition();
}

std::vector<int> ProcessesOf(const std::string& program) {
    std::vector<int> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = ReadProcessFile(entry.path() / "cmdline");
        if (cmdline.compare(0, program.size() + 1, program + '\0') == 0 || cmdline == program)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

}  // namespace runtests
