#include "Lobby.h"

#include "ComponentReport.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ipc/WindowRegistration.h"
#include "platform/proc/Process.h"
#include "platform/proc/Signals.h"

#include <cctype>
#include <iostream>
#include <utility>

namespace lobby {

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

Lobby::Lobby(std::string folder, std::vector<std::string> args)
    : m_folder(std::move(folder)), m_args(std::move(args)), m_log(fs::Combine(m_folder, "lobby.log")) {}

int Lobby::Run(proc::TerminationRequests& termination) {
    PutUpdaterCopyInPlace();
    LogStart();
    // The lobby's files (Companion.DAT among them) are found relative to its own folder.
    if (!fs::SetCurrentFolder(m_folder)) std::cerr << "Orrinvale: cannot make " << m_folder << " the current folder\n";
    ComponentReport(m_folder, m_log).Run();
    try {
        ipc::WindowRegistration window(windowClass, windowTitle,
                                       [this](const ipc::Message& m) { return OnMessage(m.msg, m.wParam); });
        window.SetVisible(true);
        // Only now: the updater looks for this window first thing.
        if (UpdatesAllowed()) StartUpdater();
        termination.Wait();
    } catch (const std::exception& e) {
        std::cerr << "Orrinvale: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// The updater cannot replace its own running file, so it leaves the new one beside it.
void Lobby::PutUpdaterCopyInPlace() {
    std::string copy = fs::Combine(m_folder, "Quillarn.EX_");
    if (!fs::PathFileExists(copy)) return;
    const std::string updater = proc::ExecutableFileName(updaterName);
    if (!fs::MovePath(copy, fs::Combine(m_folder, updater), fs::moveReplaceExisting | fs::moveCopyAllowed))
        std::cerr << "Orrinvale: could not put Quillarn.EX_ in place of " << updater << "\n";
}

void Lobby::LogStart() {
    std::string line = "start";
    for (const std::string& arg : m_args) line += " " + arg;
    if (!m_log.Append(line)) std::cerr << "Orrinvale: cannot write lobby.log\n";
}

bool Lobby::UpdatesAllowed() const {
    for (const std::string& arg : m_args)
        if (SameNoCase(arg, "-noupdate")) return false;
    return true;
}

void Lobby::StartUpdater() {
    std::string updater = fs::Combine(m_folder, proc::ExecutableFileName(updaterName));
    if (proc::Spawn(updater, {}, m_folder) < 0) std::cerr << "Orrinvale: could not start " << updater << "\n";
}

int64_t Lobby::OnMessage(uint32_t msg, uint64_t wParam) {
    if (msg != updateNotifyMessage) return 0;
    m_log.Append("notify " + std::to_string(wParam));
    // An update run follows: make way so the updater can replace this program's files.
    // The reply goes out before the registration is torn down.
    if (wParam == 1) proc::TerminationRequests::RequestOwnTermination();
    return 0;
}

}  // namespace lobby
