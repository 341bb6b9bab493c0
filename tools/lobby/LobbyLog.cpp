#include "LobbyLog.h"

#include <fstream>

namespace lobby {

bool LobbyLog::Append(const std::string& line) {
    std::lock_guard lock(m_mutex);
    // Opened per line in append mode: concurrent lobbies never overwrite each other's lines.
    std::ofstream file(m_path, std::ios::app | std::ios::binary);
    file << line << '\n';
    file.flush();
    return static_cast<bool>(file);
}

}  // namespace lobby
