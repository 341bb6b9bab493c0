#pragma once
#include <string>

#include "platform/net/HttpGet.h"
#include "platform/net/SessionOptions.h"
#include "updater/fetch/RetryPolicy.h"

// What the application object hands its window: where the program lives, its
// settings file, and how its HTTP session is set up.
class AppContext {
public:
    AppContext(std::string exePath, std::string profilePath);

    // The settings file is the executable's path with its extension replaced by ".INI".
    static AppContext ForExecutable(const std::string& exePath);

    const std::string& ExePath() const { return m_exePath; }
    const std::string& ProfilePath() const { return m_profilePath; }
    std::string GetProfileString(const char* section, const char* key, const std::string& defaultValue) const;

    net::SessionOptions sessionOptions;
    // Time-outs of the manifest request: resolve, connect, send, receive.
    net::Timeouts manifestTimeouts{5000, 5000, 15000, 15000};
    // When an item that failed is tried again, and how long a run may wait for that.
    fetch::RetryLimits retryLimits;

private:
    std::string m_exePath;
    std::string m_profilePath;
};
