#include "platform/ipc/WindowRegistry.h"

#include "platform/ipc/posix/EntryNames.h"
#include "platform/ipc/posix/Frame.h"
#include "platform/ipc/posix/RegistrationServer.h"
#include "platform/ipc/posix/RegistryFolderCheck.h"
#include "platform/ipc/posix/UnixSocket.h"
#include "platform/ipc/posix/WindowDescription.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>

namespace ipc {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Carries the two sort keys beside the info until the list is ordered; callers get only the info.
struct FoundWindow {
    WindowInfo info;
    uint64_t registeredNs;
    std::string stem;
};

// Strictly longer, so a name that is nothing but the suffix is refused and a stem cut from a match
// is never empty.
bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The names are gathered before any entry is removed, so no unlink happens in the middle of
// readdir. A folder that cannot be opened gives an empty list.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return names;
    while (dirent* entry = readdir(dir.get())) names.emplace_back(entry->d_name);
    return names;
}

// The description goes first: if the removal is cut short, what remains is a socket or temp file
// that RemoveIfOrphan can still sweep.
void RemoveEntry(const detail::EntryPaths& paths) {
    ::unlink(paths.description.c_str());
    ::unlink(paths.socket.c_str());
    ::unlink(paths.temp.c_str());
}

// A socket or half-written description left by a process that died before publishing or
// after unpublishing.
void RemoveIfOrphan(const std::string& folder, const std::string& name, const std::set<std::string>& published) {
    for (std::string_view suffix : {detail::socketSuffix, detail::tempSuffix}) {
        if (!EndsWith(name, suffix)) continue;
        std::string stem = name.substr(0, name.size() - suffix.size());
        std::optional<int> pid = detail::PidOfEntryStem(stem);
        // The process check protects a window being registered right now, whose socket or temp
        // file may exist before its description does.
        if (pid && !published.count(stem) && detail::IsProcessGone(*pid)) ::unlink((folder + "/" + name).c_str());
    }
}

// Whether the window still answers, and from the process its description names.
bool IsLive(const detail::EntryPaths& paths, int pid) {
    detail::UniqueFd socket;
    switch (detail::ConnectUnix(paths.socket, true, socket)) {
    case detail::ConnectResult::connected: {
        std::optional<detail::PeerIdentity> peer = detail::PeerOf(socket.Get());
        // Another process answering on this path does not count as the window, but its files are
        // left in place.
        return peer && detail::IsOwnUser(*peer) && peer->pid == pid;
    }
    case detail::ConnectResult::busy:
        return true;  // its queue is full: alive, merely busy
    case detail::ConnectResult::gone:
        RemoveEntry(paths);
        return false;
    // A failure of another kind does not prove the window gone, so it is left out of the list and
    // its files stay.
    case detail::ConnectResult::failed:
        break;
    }
    return false;
}

std::optional<FoundWindow> ReadEntry(const std::string& folder, const std::string& stem) {
    detail::EntryPaths paths = detail::EntryPathsFor(folder, stem);
    std::optional<std::string> text = detail::ReadOwnSmallFile(paths.description, detail::maxDescriptionBytes);
    if (!text) return std::nullopt;
    std::optional<detail::WindowDescription> description = detail::ParseDescription(*text);
    if (!description) {
        // The text cannot be parsed, so the pid has to come from the file name; while that process
        // lives, the entry is only skipped.
        std::optional<int> pid = detail::PidOfEntryStem(stem);
        if (pid && detail::IsProcessGone(*pid)) RemoveEntry(paths);
        return std::nullopt;
    }
    if (!IsLive(paths, description->pid)) return std::nullopt;
    WindowInfo info{description->pid, description->className, description->titleUtf8, description->visible,
                    paths.socket};
    return FoundWindow{std::move(info), description->registeredNs, stem};
}

// Folds A to Z only: "Main" matches "MAIN", but other bytes must be equal. The size test comes
// first because std::equal reads as many characters of b as a has.
bool SameClassName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::vector<WindowInfo> ListWindows() {
    std::string folder;
    try {
        folder = detail::CheckedRegistryFolder(false);
    } catch (const RegistryError&) {
        // A folder that fails its check looks the same to callers as one without windows.
        return {};
    }
    std::vector<std::string> names = FolderNames(folder);
    std::set<std::string> published;
    std::vector<FoundWindow> found;
    for (const std::string& name : names) {
        if (!EndsWith(name, detail::descriptionSuffix)) continue;
        std::string stem = name.substr(0, name.size() - detail::descriptionSuffix.size());
        // Recorded even if ReadEntry then rejects the entry, so the sweep below does not treat its
        // socket as an orphan.
        published.insert(stem);
        if (std::optional<FoundWindow> window = ReadEntry(folder, stem)) found.push_back(std::move(*window));
    }
    // Needs the complete set, hence a second pass: readdir may return a socket before its
    // description.
    for (const std::string& name : names) RemoveIfOrphan(folder, name, published);

    // Oldest registration first, with the stem breaking ties so the order does not vary between
    // calls: (5, "b"), (5, "a"), (3, "c") becomes c, a, b.
    std::sort(found.begin(), found.end(), [](const FoundWindow& a, const FoundWindow& b) {
        return a.registeredNs != b.registeredNs ? a.registeredNs < b.registeredNs : a.stem < b.stem;
    });
    std::vector<WindowInfo> windows;
    for (FoundWindow& window : found) windows.push_back(std::move(window.info));
    return windows;
}

// The oldest matching window wins. Each call makes a full listing, including its connections and
// cleanup.
std::optional<WindowInfo> FindTopWindow(std::string_view className) {
    for (WindowInfo& window : ListWindows())
        if (SameClassName(window.className, className)) return std::move(window);
    return std::nullopt;
}

namespace {

// A connection to the window's own process, with the message written to it; invalid when the
// window cannot be reached or is not the one described.
detail::UniqueFd Deliver(const WindowInfo& window, const Message& message) {
    detail::UniqueFd socket;
    if (detail::ConnectUnix(window.endpoint, false, socket) != detail::ConnectResult::connected) return {};
    std::optional<detail::PeerIdentity> peer = detail::PeerOf(socket.Get());
    // A pid of 0 or less in the info skips the pid comparison; the user check still applies.
    if (!peer || !detail::IsOwnUser(*peer) || (window.pid > 0 && peer->pid != window.pid)) return {};
    std::vector<uint8_t> request = detail::EncodeMessageFrame(message);
    if (!detail::SendAll(socket.Get(), request.data(), request.size())) return {};
    return socket;
}

}  // namespace

std::optional<int64_t> SendWindowMessage(const WindowInfo& window, const Message& message) {
    int64_t result = 0;
    if (RegistrationServer::TryDispatchOnServingThread(window.endpoint, message, result)) return result;
    detail::UniqueFd socket = Deliver(window, message);
    if (!socket.Valid()) return std::nullopt;
    // No limit: like a window message, the send lasts as long as the handler runs.
    std::optional<std::vector<uint8_t>> reply = detail::ReadFrame(socket.Get(), -1, -1);
    // No answer does not mean no effect: the message was already written, so the handler may have
    // run.
    if (!reply) return std::nullopt;
    return detail::DecodeResultPayload(*reply);
}

// The request waits in the listener's queue until the window's thread takes it, so a handler
// posting to its own window is answered after it returns; the reply meets a closed socket.
bool PostWindowMessage(const WindowInfo& window, const Message& message) { return Deliver(window, message).Valid(); }

bool LetComeToFront(const WindowInfo&) { return true; }

}  // namespace ipc
