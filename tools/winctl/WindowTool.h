#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace winctl {

// Exit codes of the tool.
inline constexpr int exitOk = 0;
inline constexpr int exitNoWindow = 1;  // no such window, or it gave no answer
inline constexpr int exitUsage = 2;
inline constexpr int exitRegistryUnusable = 3;  // the window registry's folder is not ours alone

// The window tool's commands over the local window registry; output to out, complaints to err.
class WindowTool {
public:
    WindowTool(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    int Run(const std::vector<std::string>& args);

private:
    int List();
    int Send(const std::vector<std::string>& args);
    int Wait(const std::vector<std::string>& args);
    int Usage(int code);
    bool RegistryUnusable();

    std::ostream& m_out;
    std::ostream& m_err;
};

}  // namespace winctl
