#include "updater/install/InstallCheckpoint.h"

#include <cstdlib>

namespace {

constexpr const char* kStopVariable = "QUILLARN_STOP_AT_INSTALL_STEP";

}  // namespace

InstallCheckpoint::InstallCheckpoint() {
    if (const char* value = std::getenv(kStopVariable)) m_stopAt = std::strtoul(value, nullptr, 10);
}

void InstallCheckpoint::Pass() {
    // _Exit runs no destructors and flushes nothing: what is on disk is what a kill leaves.
    if (m_stopAt != 0 && ++m_passed == m_stopAt) std::_Exit(kStoppedExitCode);
}
