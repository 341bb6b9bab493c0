#include "updater/fetch/FailureText.h"

#include "platform/text/Text.h"
#include "updater/shared/UpdaterTexts.h"
#include "updater/rules/PathLimit.h"

namespace {

const std::string* NetworkCause(net::NetworkException::Cause cause) {
    using Cause = net::NetworkException::Cause;
    switch (cause) {
    case Cause::cannotConnect:
        return &UpdaterTexts::CannotConnect();
    case Cause::nameNotFound:
        return &UpdaterTexts::NameNotFound();
    case Cause::timedOut:
        return &UpdaterTexts::TimedOut();
    case Cause::connectionReset:
        return &UpdaterTexts::ConnectionReset();
    case Cause::certificate:
        return &UpdaterTexts::CertificateFailed();
    default:
        // A body cut short of its announced length among them.
        return nullptr;
    }
}

const std::string* FileCause(const fs::FileException& error) {
    if (error.m_error == fs::Error::nameTooLong || error.m_strFileName.size() >= rules::kMaxPath)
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

FailureText FailureText::OfNetwork(const net::NetworkException& error, const std::string& itemName) {
    return WithCause(itemName, NetworkCause(error.GetCause()), error.GetErrorMessage());
}

FailureText FailureText::OfFile(const fs::FileException& error, const std::string& itemName) {
    return WithCause(itemName, FileCause(error), error.GetErrorMessage());
}

FailureText FailureText::DownloadFailed(const std::string& itemName, std::string detail) {
    return FailureText(text::Format(UpdaterTexts::DownloadFailedFormat().c_str(), itemName.c_str()), std::move(detail));
}

FailureText FailureText::WithCause(const std::string& itemName, const std::string* cause, std::string detail) {
    if (cause == nullptr) return DownloadFailed(itemName, std::move(detail));
    return FailureText(text::Format(UpdaterTexts::CauseFormat().c_str(), itemName.c_str(), cause->c_str()),
                       std::move(detail));
}
