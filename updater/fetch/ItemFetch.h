#pragma once
// One item's bytes into the download folder: asked for at its address (continuing what an
// earlier run kept when it may), refused when the body is an error page, written and digested
// block by block, and verified against the manifest's digests. Each fetch is an object of its
// own that writes and digests only its own item's bytes, so several can be in flight at once;
// it reports its figures to its listener and stops at the next block once the abort signal is
// raised.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "updater/fetch/FailureText.h"
#include "updater/records/DigestCache.h"

namespace net {
class HttpFile;
class Session;
}  // namespace net
class AbortSignal;
class RunLog;
struct UpdateItem;

class ItemFetch {
public:
    // Where every fetch of a run looks: the update site and the download folder.
    struct Place {
        std::string siteUrl;  // ends with "/"
        std::string tempDir;  // no separator behind
        // Every update site: the one whose manifest was accepted first (siteUrl), then the other
        // configured sites in settings order; each ends with "/".
        std::vector<std::string> siteUrls;
    };

    // Told on the fetching thread; neither may wait on anything the fetch itself holds.
    struct Listener {
        // An attempt begins: the item is about to be asked for (again, after a kept part that
        // turned out not to be the item's).
        std::function<void()> attempt;
        // fileSize: the whole file's length, or what arrived so far when the site announced
        // none; fileReceived: the item's bytes in the file so far.
        std::function<void(std::uint32_t fileSize, std::uint32_t fileReceived)> progress;
    };

    struct Outcome {
        enum class Kind { verified, cancelled, failed };
        Kind kind = Kind::failed;
        // verified: the received file, for the digest cache once it is installed (when its
        // record could be taken).
        std::optional<VerifiedDownload> download;
        // failed: what the user is told.
        std::optional<FailureText> failure;
    };

    ItemFetch(UpdateItem& item, const Place& place, net::Session& session, const AbortSignal& abort, RunLog& log);

    // Sets the item's done flag once it is verified.
    Outcome Run(const Listener& listener);

private:
    enum class Attempt { verified, cancelled, continuedButWrong };

    Attempt Fetch(const Listener& listener, bool mayContinue);
    std::unique_ptr<net::HttpFile> OpenItem(const std::string& address, std::uint64_t& keptLength);
    std::unique_ptr<net::HttpFile> OpenWhole(const std::string& address);

    UpdateItem& m_item;
    const Place& m_place;
    net::Session& m_session;
    const AbortSignal& m_abort;
    RunLog& m_log;
    const std::string m_localPath;
    std::optional<VerifiedDownload> m_verified;
};
