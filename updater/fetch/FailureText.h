#pragma once
// What the failure box says about a failed download. The common causes get a short Chinese
// text after the item's name; every other cause gets the download-failed text. The network
// and file libraries' own (English) descriptions never reach the box: they are kept apart as
// the detail, which belongs in the run log.
#include <string>
#include <utility>

#include "platform/fs/FileException.h"
#include "platform/net/NetworkException.h"

class FailureText {
public:
    static FailureText OfNetwork(const net::NetworkException& error, const std::string& itemName);
    static FailureText OfFile(const fs::FileException& error, const std::string& itemName);
    // A failure without a cause worth naming (a refused body, a digest that does not match).
    static FailureText DownloadFailed(const std::string& itemName, std::string detail = {});

    // Code page 936, for the box's "更新%s文件失败" line.
    const std::string& Shown() const { return m_shown; }
    // The library's own description (empty when there is none): for the run log only.
    const std::string& Detail() const { return m_detail; }

private:
    FailureText(std::string shown, std::string detail) : m_shown(std::move(shown)), m_detail(std::move(detail)) {}
    static FailureText WithCause(const std::string& itemName, const std::string* cause, std::string detail);

    std::string m_shown;
    std::string m_detail;
};
