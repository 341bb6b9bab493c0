#pragma once
// One item's bytes into the download folder, pushed by a transfer group as they arrive: asked
// for at its address (continuing what an earlier attempt or run kept when it may), refused when
// the body is an error page, written and digested block by block, and verified against the
// manifest's digests. A transient failure is tried again on the same site after the retry
// policy's wait (a cut body continues where it stopped); a failure for good moves on to the
// next site. Each fetch writes and digests only its own item's bytes, so many can be in flight
// at once; its file is open only while one of its transfers delivers a body.
// For the thread that runs the group; it stops at the next block once the abort signal is raised.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/FileException.h"
#include "platform/net/TransferSink.h"
#include "updater/digest/DigestingWriter.h"
#include "updater/fetch/FailureText.h"
#include "updater/fetch/ItemAddress.h"
#include "updater/records/DigestCache.h"

namespace net {
class TransferGroup;
}  // namespace net
namespace fetch {
class RetryPolicy;
}  // namespace fetch
class AbortSignal;
class RunLog;
struct UpdateItem;

class ItemFetch : public net::TransferSink {
public:
    // Where every fetch of a run looks: the update sites and the download folder.
    struct Place {
        // The site whose manifest was accepted first, then the other sites in settings order;
        // each ends with "/".
        std::vector<std::string> siteUrls;
        std::string tempDir;  // no separator behind
    };

    // Told on the group's thread; none may wait on anything the fetch itself holds.
    struct Listener {
        // An attempt begins: the item is about to be asked for (again: after a failure it is
        // tried once more, or a kept part turned out not to be the item's).
        std::function<void()> attempt;
        // fileSize: the whole file's length, or what arrived so far when the site announced
        // none; fileReceived: the item's bytes in the file so far.
        std::function<void(std::uint32_t fileSize, std::uint32_t fileReceived)> progress;
        // The outcome is there (Result()); the last call. The fetch may be destroyed once the
        // call returned, not during it.
        std::function<void()> ended;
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

    // Every reference must outlive the fetch; the place needs one site at least.
    ItemFetch(UpdateItem& item, const Place& place, net::TransferGroup& group, fetch::RetryPolicy& retries,
              const AbortSignal& abort, RunLog& log, Listener listener);
    ~ItemFetch() override;
    ItemFetch(const ItemFetch&) = delete;
    ItemFetch& operator=(const ItemFetch&) = delete;

    // Gives the group the item's first transfer. Sets the item's done flag once it is verified.
    void Start();
    bool HasEnded() const { return m_outcome.has_value(); }
    const Outcome& Result() const { return *m_outcome; }

    bool OnHead(const net::ResponseHead& head) override;
    bool OnBody(const char* data, std::size_t size) override;
    void OnDone(const net::TransferResult& result) override;

private:
    // What is asked for: the rest after a kept part, or the whole.
    struct Request {
        std::string address;
        std::uint64_t keptSize = 0;  // 0: the whole
        std::uint64_t keptTotal = 0;
    };
    // What the transfer in progress turned out to be, once its head came.
    enum class Reply {
        pending,      // no head yet
        body,         // the item's bytes (or what claims to be them): written and checked
        askWhole,     // the site did not continue as asked: the whole is asked for at the same address
        askCodePage,  // the standard address answered 404: the code page form is asked for
        transient,    // a status another try may mend
        refused,      // an error page: this site does not give the item
        fileFailed,   // the download folder refused the file
        cancelled,    // the abort signal was raised
    };
    class Body;

    void BeginOnSite();
    void Ask(const std::string& address, bool mayContinue, std::chrono::milliseconds wait);
    Reply DecideHead(const net::ResponseHead& head);
    bool Receive(const char* data, std::size_t size);
    bool Write(const char* data, std::size_t size);
    bool OpenBody();
    bool RefusesErrorPage();
    void Finish();
    bool TakeShortBody();
    const char* Refusal(const DigestingWriter::Digests& digests) const;
    void RefuseDigests(const char* refusal);
    // md5Hex: the digest of the bytes received, which the key matched.
    void Verified(const std::string& md5Hex);
    void KeepPart();
    void AfterFailure(const net::TransferResult& result);
    void TryNextSite(FailureText failure);
    void End(Outcome outcome);
    void Fail(FailureText failure);
    void FailOnFile(const fs::FileException& error);
    std::string ErrorOf(const net::TransferResult& result) const;

    UpdateItem& m_item;
    const Place& m_place;
    net::TransferGroup& m_group;
    fetch::RetryPolicy& m_retries;
    const AbortSignal& m_abort;
    RunLog& m_log;
    const Listener m_listener;
    const std::string m_localPath;

    // The site being tried, and what has been tried on it.
    std::size_t m_site = 0;
    std::optional<ItemAddress> m_address;
    int m_attemptsOnSite = 0;
    bool m_fetchedWholeAgain = false;  // after a continued file failed its digests

    // The transfer in progress.
    Request m_request;
    std::chrono::steady_clock::time_point m_started;
    Reply m_reply = Reply::pending;
    long m_status = 0;
    bool m_continuing = false;
    bool m_lengthKnown = false;
    std::uint32_t m_length = 0;    // the whole file's, also when only its rest comes
    std::uint32_t m_received = 0;  // the item's bytes in the file
    std::optional<std::uint32_t> m_announced;
    std::string m_etag, m_lastModified;
    std::string m_firstBytes;  // the body's start, held until it shows whether it is an error page
    std::unique_ptr<Body> m_body;
    std::optional<fs::FileException> m_fileError;

    std::optional<Outcome> m_outcome;
};
