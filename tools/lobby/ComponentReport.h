#pragma once

#include "LobbyLog.h"

#include <cstdint>
#include <memory>
#include <string>

namespace proc {
class SharedLibrary;
}

namespace lobby {

// Score whose level the lobby shows at start, to prove the level table works end to end.
inline constexpr int64_t sampleScore = 500;

// Loads the two component libraries as a real lobby does and reports what they say:
// "level <name in UTF-8> <image>" for the sample score when theme.xml is in the lobby's folder,
// and "companions <count>" from Companion.DAT in the lobby's (current) folder. A library that
// cannot be found or used is noted on the error output; the lobby runs on without it.
class ComponentReport {
public:
    ComponentReport(std::string folder, LobbyLog& log) : m_folder(std::move(folder)), m_log(log) {}

    void Run();

private:
    std::string FindLibrary(const std::string& fileName) const;
    // The library found and loaded, or null after a note on the error output.
    std::unique_ptr<proc::SharedLibrary> OpenLibrary(const std::string& fileName, const char* what) const;
    void ReportLevel();
    void ReportCompanions();
    void Say(const std::string& line);

    std::string m_folder;
    LobbyLog& m_log;
};

}  // namespace lobby
