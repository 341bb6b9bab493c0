#pragma once

#include <mutex>
#include <string>

namespace lobby {

// lobby.log: one line per event, appended and flushed at once so other processes read it live.
class LobbyLog {
public:
    explicit LobbyLog(std::string path) : m_path(std::move(path)) {}

    // Thread-safe. False when the line could not be written.
    bool Append(const std::string& line);

private:
    std::string m_path;
    std::mutex m_mutex;
};

}  // namespace lobby
