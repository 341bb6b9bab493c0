#include "updater/window/ProgressMailbox.h"

void ProgressMailbox::Publish(const DownloadProgress& progress) {
    thread::MutexLock lock(m_mutex);
    m_latest = progress;
    m_fresh = true;
}

std::optional<DownloadProgress> ProgressMailbox::Take() {
    thread::MutexLock lock(m_mutex);
    if (!m_fresh) return std::nullopt;
    m_fresh = false;
    return m_latest;
}
