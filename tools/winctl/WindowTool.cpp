/*
 * Carries out one command per process run: Run picks the command from the first argument, and its
 * return value is the exit status. The commands check their arguments first, then the registry
 * folder, and only then look for windows, so wrong arguments are reported even where the registry
 * cannot be used. Results go to m_out and complaints to m_err, which keeps the output fit for
 * scripts. No state is kept between calls apart from the two stream references.
 */
#include "WindowTool.h"

#include "NumberArgument.h"

#include "platform/ipc/WindowRegistry.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

namespace winctl {

namespace {

constexpr const char* usageText =
    "usage: quillarn-winctl list\n"
    "       quillarn-winctl send <class> <msg> <wParam> <lParam>\n"
    "       quillarn-winctl wait <class> <milliseconds>\n"
    "\n"
    "Lists and drives the local top-level windows.\n"
    "\n"
    "  list   one line per window (oldest first; on Windows in the desktop's order), fields\n"
    "         separated by tabs:\n"
    "         <pid> <class> <title> <visible|hidden>\n"
    "         (control characters in a title are shown as '?')\n"
    "  send   sends a message to the first window of the class (letter case ignored), waits until\n"
    "         the window has handled it and prints the result as a decimal number\n"
    "  wait   waits until a window of the class exists, at most the given time\n"
    "\n"
    "Numbers are decimal or hexadecimal with a 0x prefix; a '-' in front of wParam or lParam\n"
    "gives the two's complement.\n"
    "Exit status: 0 done, 1 no such window (or it did not answer), 2 wrong arguments,\n"
    "3 the window registry cannot be read (its folder is another user's or open to others,\n"
    "which the lobby refuses as well).\n";

// Where the windows come from, when the system keeps them in a folder of ours.
constexpr const char* folderText =
    "The registry folder is $QUILLARN_WINDOW_DIR, else $XDG_RUNTIME_DIR/quillarn-windows,\n"
    "else /tmp/quillarn-windows-<uid>.\n";

// Keeps the list format intact: a tab or newline inside a name would otherwise look like a field
// or line break. The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, count as
// below 0x20 and turn into '?'.
std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

}  // namespace

int WindowTool::Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage(exitUsage);
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") return Usage(exitOk);
    if (command == "--version" && args.size() == 1) {
        m_out << "quillarn-winctl " << QUILLARN_VERSION << '\n';
        return exitOk;
    }
    // With extra arguments this falls through to the complaint below, whereas send and wait check
    // their own argument counts.
    if (command == "list" && args.size() == 1) return List();
    if (command == "send") return Send(args);
    if (command == "wait") return Wait(args);
    m_err << "quillarn-winctl: unknown command or wrong arguments: " << command << "\n";
    return Usage(exitUsage);
}

int WindowTool::List() {
    if (RegistryUnusable()) return exitRegistryUnusable;
    for (const ipc::WindowInfo& window : ipc::ListWindows())
        m_out << window.pid << '\t' << Printable(window.className) << '\t' << Printable(window.titleUtf8) << '\t'
              << (window.visible ? "visible" : "hidden") << '\n';
    return exitOk;
}

int WindowTool::Send(const std::vector<std::string>& args) {
    // args[0] is the command itself, so four operands make five entries.
    if (args.size() != 5) {
        m_err << "quillarn-winctl: send needs <class> <msg> <wParam> <lParam>\n";
        return Usage(exitUsage);
    }
    std::optional<uint32_t> msg = ParseMessageNumber(args[2]);
    std::optional<int64_t> wParam = ParseParameter(args[3]);
    std::optional<int64_t> lParam = ParseParameter(args[4]);
    // The first bad operand from the left is named: for "send Foo 0x111 1 abc" that is abc.
    if (!msg || !wParam || !lParam) {
        m_err << "quillarn-winctl: not a number: " << (!msg ? args[2] : !wParam ? args[3] : args[4]) << "\n";
        return exitUsage;
    }
    if (RegistryUnusable()) return exitRegistryUnusable;
    std::optional<ipc::WindowInfo> window = ipc::FindTopWindow(args[1]);
    if (!window) {
        m_err << "quillarn-winctl: no window of class " << args[1] << "\n";
        return exitNoWindow;
    }
    // The cast keeps the bit pattern, so a wParam of -1 is sent as 0xFFFFFFFFFFFFFFFF; lParam
    // stays signed.
    std::optional<int64_t> result =
        ipc::SendWindowMessage(*window, ipc::Message{*msg, static_cast<uint64_t>(*wParam), *lParam});
    // Tests whether there was an answer, not its value: a result of 0 is printed and counts as
    // success.
    if (!result) {
        m_err << "quillarn-winctl: the window of class " << args[1] << " (pid " << window->pid << ") did not answer\n";
        return exitNoWindow;
    }
    m_out << *result << '\n';
    return exitOk;
}

int WindowTool::Wait(const std::vector<std::string>& args) {
    // A wrong argument count also yields nullopt, so it shares one complaint with unreadable and
    // negative times.
    std::optional<int64_t> limitMs = args.size() == 3 ? ParseParameter(args[2]) : std::nullopt;
    if (!limitMs || *limitMs < 0) {
        m_err << "quillarn-winctl: wait needs <class> <milliseconds>\n";
        return Usage(exitUsage);
    }
    if (RegistryUnusable()) return exitRegistryUnusable;
    // Capped at 24 hours, because a huge limit could overflow when converted to the clock's finer
    // ticks; 100000000 waits 86400000 ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min<int64_t>(*limitMs, 86400000));
    for (;;) {
        // Looking before checking the deadline means a limit of 0 still looks once, and a window
        // that appears during the last sleep is still found.
        if (ipc::FindTopWindow(args[1])) return exitOk;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_err << "quillarn-winctl: no window of class " << args[1] << "\n";
    return exitNoWindow;
}

// A registry folder that others may use lists no window at all; saying nothing would read as "no
// windows", where the lobby refuses the same folder with a message.
bool WindowTool::RegistryUnusable() {
    // Prints the complaint itself, so callers just return exitRegistryUnusable.
    const std::optional<std::string> problem = ipc::RegistryFolderProblem();
    if (problem) m_err << "quillarn-winctl: " << *problem << "\n";
    return problem.has_value();
}

int WindowTool::Usage(int code) {
    // Requested help is regular output; after a mistake the same text goes to the error stream.
    // The code is handed back so that callers can return the call directly.
    std::ostream& out = code == exitOk ? m_out : m_err;
    out << usageText;
    if (!ipc::RegistryFolder().empty()) out << folderText;
    return code;
}

}  // namespace winctl
