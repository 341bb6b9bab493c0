#include "updater/FailureText.h"

#include <curl/curl.h>

#include <cerrno>

#include "platform/text/Text.h"
#include "updater/UpdaterTexts.h"

namespace {

// Paths are formed in buffers of this many characters: a longer one is refused as too long.
constexpr std::size_t kMaxPath = 260;

const std::string* NetworkCause(int code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return &UpdaterTexts::CannotConnect();
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return &UpdaterTexts::NameNotFound();
    case CURLE_OPERATION_TIMEDOUT:
        return &UpdaterTexts::TimedOut();
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return &UpdaterTexts::ConnectionReset();
    default:
        // A body cut short of its announced length (CURLE_PARTIAL_FILE) among them.
        return nullptr;
    }
}

const std::string* FileCause(const fs::FileException& error)
{
    if (error.m_lOsError == ENAMETOOLONG || error.m_strFileName.size() >= kMaxPath)
        return &UpdaterTexts::PathTooLong();
    switch (error.m_cause) {
    case fs::FileException::diskFull:
        return &UpdaterTexts::DiskFull();
    case fs::FileException::accessDenied:
        return &UpdaterTexts::AccessDenied();
    default:
        return nullptr;
    }
}

}  // namespace

FailureText FailureText::OfNetwork(const net::NetworkException& error, const std::string& itemName)
{
    return WithCause(itemName, NetworkCause(error.GetCode()), error.GetErrorMessage());
}

FailureText FailureText::OfFile(const fs::FileException& error, const std::string& itemName)
{
    return WithCause(itemName, FileCause(error), error.GetErrorMessage());
}

FailureText FailureText::DownloadFailed(const std::string& itemName, std::string detail)
{
    return FailureText(text::Format(UpdaterTexts::DownloadFailedFormat().c_str(), itemName.c_str()),
                       std::move(detail));
}

FailureText FailureText::WithCause(const std::string& itemName, const std::string* cause, std::string detail)
{
    if (cause == nullptr)
        return DownloadFailed(itemName, std::move(detail));
    return FailureText(text::Format(UpdaterTexts::CauseFormat().c_str(), itemName.c_str(), cause->c_str()),
                       std::move(detail));
}
