// The fetch of one queued item into the download folder.
#include "updater/fetch/ItemFetch.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/fs/File.h"
#include "platform/fs/FileStat.h"
#include "platform/fs/Path.h"
#include "platform/net/NetworkException.h"
#include "platform/net/TransferGroup.h"
#include "platform/net/TransferResult.h"
#include "platform/text/Text.h"
#include "updater/digest/DigestingWriter.h"
#include "updater/fetch/PartialDownload.h"
#include "updater/fetch/RetryPolicy.h"
#include "updater/item/UpdateItem.h"
#include "updater/rules/PathLimit.h"
#include "updater/shared/AbortSignal.h"
#include "updater/shared/RunLog.h"
#include "updater/zip/ExtractZip.h"

namespace {

// The body's first block decides whether it is an error page.
constexpr std::size_t kBlockSize = 8192;
constexpr std::size_t kMinimumBody = 22;
constexpr long kNotFound = 404;
// A smaller file is fetched whole again rather than continued: its record would cost every
// item a write and a rename of its own, more than continuing could ever save.
constexpr std::uint32_t kSmallestContinued = 256 * 1024;

bool IsErrorPage(const std::string& block) {
    static const char html[] = "<html>";
    static const char doctype[] = "<!DOCTYPE HTML PUBLIC";
    auto startsWith = [&](const char* tag, std::size_t length) { return block.compare(0, length, tag) == 0; };
    return block.size() < kMinimumBody || startsWith(html, sizeof html - 1) || startsWith(doctype, sizeof doctype - 1);
}

// A final answer that is no success: its status is the failure.
bool IsFailedStatus(long status) { return status != 0 && (status < 200 || status >= 300); }

bool IsTransientStatus(long status) {
    net::TransferResult result;
    result.outcome = net::TransferResult::Outcome::complete;
    result.status = status;
    return result.Failure() == net::FailureKind::transient;
}

// The length of a kept file; 0 when there is none (or it cannot be read).
std::uint64_t FileLength(const std::string& path) {
    fs::File file;
    if (!file.Open(path, fs::File::modeRead | fs::File::shareDenyNone)) return 0;
    try {
        return file.GetLength();
    } catch (const fs::FileException&) {
        return 0;
    }
}

// A length beyond the 32-bit figures of a run counts as none announced.
std::optional<std::uint32_t> Announced(const net::ResponseHead& head) {
    if (!head.contentLength || *head.contentLength > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(*head.contentLength);
}

// Whether a reply to a range request is exactly the rest of the kept file: 206, starting at the
// first byte not kept, running to the end of a file of the recorded length.
bool ContinuesAt(const net::ResponseHead& reply, std::uint64_t start, std::uint64_t total) {
    if (reply.status != 206) return false;
    const std::optional<net::ContentRange>& range = reply.contentRange;
    if (!range || range->first != start || range->last + 1 != total || range->completeLength != total) return false;
    const std::optional<std::uint32_t> length = Announced(reply);
    return !length || *length == total - start;
}

ItemFetch::Outcome OutcomeOf(ItemFetch::Outcome::Kind kind) {
    ItemFetch::Outcome outcome;
    outcome.kind = kind;
    return outcome;
}

const char* GivingUpReason(fetch::RetryDecision::Reason reason) {
    return reason == fetch::RetryDecision::Reason::waitBudgetSpent ? "the run has waited for retries all it may"
                                                                    : "all its attempts there are used";
}

}  // namespace

// The local file of the transfer in progress, open only while its body arrives.
class ItemFetch::Body {
public:
    fs::File file;
    std::unique_ptr<DigestingWriter> writer;  // declared after the file: it ends first
};

ItemFetch::ItemFetch(UpdateItem& item, const Place& place, net::TransferGroup& group, fetch::RetryPolicy& retries,
                     const AbortSignal& abort, RunLog& log, Listener listener)
    : m_item(item),
      m_place(place),
      m_group(group),
      m_retries(retries),
      m_abort(abort),
      m_log(log),
      m_listener(std::move(listener)),
      m_localPath(place.tempDir + "/" + item.place.localPath) {}

ItemFetch::~ItemFetch() = default;

void ItemFetch::Start() {
    m_listener.attempt();
    BeginOnSite();
}

void ItemFetch::BeginOnSite() {
    m_address.emplace(m_place.siteUrls[m_site], m_item.szName);
    m_attemptsOnSite = 1;
    m_fetchedWholeAgain = false;
    if (!m_address->HasForm()) {
        m_log.Printf("item %s refused: its name has a character that code page 936 cannot hold", m_item.szName);
        Fail(FailureText::DownloadFailed(m_item.szName));
        return;
    }
    Ask(m_address->Standard(), true, std::chrono::milliseconds(0));
}

// Asks for the item, or for the rest of it when an earlier attempt or run kept a part that may
// be continued.
void ItemFetch::Ask(const std::string& address, bool mayContinue, std::chrono::milliseconds wait) {
    m_request = Request{address};
    m_reply = Reply::pending;
    m_status = 0;
    m_continuing = false;
    m_lengthKnown = false;
    m_length = m_received = 0;
    m_announced.reset();
    m_firstBytes.clear();
    m_fileError.reset();

    net::TransferRequest request{address, {}, wait};
    const std::optional<PartialDownload> kept =
        mayContinue && m_localPath.size() < rules::kMaxPath ? PartialDownload::Load(m_localPath) : std::nullopt;
    const std::uint64_t keptSize = kept ? kept->ResumableLength(address, m_item.strKey, FileLength(m_localPath)) : 0;
    if (keptSize > 0) {
        m_request.keptSize = keptSize;
        m_request.keptTotal = kept->total;
        request.range = net::RangeRequest{keptSize, kept->validator};
    }
    m_started = std::chrono::steady_clock::now() + wait;
    m_group.Add(std::move(request), *this);
}

bool ItemFetch::OnHead(const net::ResponseHead& head) {
    m_status = head.status;
    m_etag = head.etag;
    m_lastModified = head.lastModified;
    m_reply = DecideHead(head);
    if (m_reply != Reply::body) return false;
    m_announced = Announced(head);
    // The whole file's length, also when only its rest comes.
    m_lengthKnown = m_continuing || m_announced.has_value();
    m_length = static_cast<std::uint32_t>(m_continuing ? m_request.keptSize : 0) + m_announced.value_or(0);
    return true;
}

ItemFetch::Reply ItemFetch::DecideHead(const net::ResponseHead& head) {
    if (m_abort.IsRaised()) return Reply::cancelled;
    // Says nothing about the range or the address: the same request is tried again.
    if (IsTransientStatus(head.status)) return Reply::transient;
    if (m_request.keptSize > 0) {
        if (ContinuesAt(head, m_request.keptSize, m_request.keptTotal)) {
            m_log.Printf("item %s: continuing at byte %llu of %llu", m_item.szName,
                         static_cast<unsigned long long>(m_request.keptSize),
                         static_cast<unsigned long long>(m_request.keptTotal));
            m_continuing = true;
        } else if (head.status == 200) {
            // The item changed, or the site does not serve parts: this is the whole file.
            m_log.Printf("item %s: the site sent the whole file instead of the rest", m_item.szName);
        } else {
            // Neither the rest nor the whole (a range the site got wrong, 416): ask plainly.
            m_log.Printf("item %s: the site did not continue at byte %llu (status %ld), fetching it whole",
                         m_item.szName, static_cast<unsigned long long>(m_request.keptSize), head.status);
            return Reply::askWhole;
        }
    }
    if (m_address->CodePage() == m_address->Standard()) return Reply::body;
    if (m_request.address == m_address->Standard()) {
        if (head.status == kNotFound) return Reply::askCodePage;
        m_log.Printf("item %s: asked for at its UTF-8 address, status %ld", m_item.szName, head.status);
    } else {
        m_log.Printf("item %s: its UTF-8 address answered 404, asked for at its code page 936 address, status %ld",
                     m_item.szName, head.status);
    }
    return Reply::body;
}

bool ItemFetch::OnBody(const char* data, std::size_t size) {
    if (m_reply != Reply::body) return false;
    if (!Receive(data, size)) return false;
    // Without an announced length the file bar measures what has arrived.
    m_listener.progress(m_lengthKnown ? m_length : m_received, m_received);
    if (m_abort.IsRaised()) {
        m_reply = Reply::cancelled;
        return false;
    }
    return true;
}

bool ItemFetch::Receive(const char* data, std::size_t size) {
    if (!m_body && !m_continuing) {
        // A continuation's first bytes lie inside the file: the body test was passed by its start.
        m_firstBytes.append(data, size);
        if (m_firstBytes.size() < kBlockSize) return true;
        if (RefusesErrorPage() || !OpenBody()) return false;
        const bool written = Write(m_firstBytes.data(), m_firstBytes.size());
        std::string().swap(m_firstBytes);  // held only until the body test was passed
        return written;
    }
    if (!m_body && !OpenBody()) return false;
    return Write(data, size);
}

bool ItemFetch::Write(const char* data, std::size_t size) {
    try {
        m_body->writer->Append(data, size);
    } catch (const fs::FileException& e) {
        m_fileError = e;
        m_reply = Reply::fileFailed;
        return false;
    }
    m_received += static_cast<std::uint32_t>(size);
    return true;
}

bool ItemFetch::RefusesErrorPage() {
    const std::string block = m_firstBytes.substr(0, kBlockSize);
    if (!IsErrorPage(block)) return false;
    m_log.Printf("item %s refused: status %ld, an empty or error page (%u bytes)", m_item.szName, m_status,
                 static_cast<unsigned>(block.size()));
    m_reply = Reply::refused;
    return true;
}

bool ItemFetch::OpenBody() {
    auto body = std::make_unique<Body>();
    try {
        if (m_localPath.size() >= rules::kMaxPath)
            throw fs::FileException(fs::FileException::badPath, -1, m_localPath);
        // A name with a folder part lands in the same folder below the download folder.
        if (std::strpbrk(m_item.szLocalName, "/\\") != nullptr)
            EnsurePathExists(fs::RemoveFileSpec(m_localPath).c_str());
        // A file that starts over loses its record first: no record may ever describe other bytes.
        if (!m_continuing) PartialDownload::Forget(m_localPath);
        fs::FileException openError;
        // Others may read the file meanwhile (the digests read back what they fall behind on),
        // but nobody else may write it.
        const unsigned mode = fs::File::modeCreate | fs::File::modeReadWrite | fs::File::shareDenyWrite |
                              (m_continuing ? unsigned(fs::File::modeNoTruncate) : 0u);
        if (!body->file.Open(m_localPath, mode, &openError)) throw openError;
        if (m_continuing) {
            // The rest goes behind exactly the kept bytes: a file that changed length meanwhile
            // then fails its digest and is fetched whole.
            body->file.SetLength(m_request.keptSize);
            body->file.Seek(static_cast<std::int64_t>(m_request.keptSize), fs::File::begin);
            m_received = static_cast<std::uint32_t>(m_request.keptSize);
            m_listener.progress(m_length, m_received);
        } else if (m_announced && *m_announced >= kSmallestContinued && m_status == 200) {
            const std::string validator = PartialDownload::ValidatorOf(m_etag, m_lastModified);
            if (!validator.empty()) PartialDownload{m_request.address, m_item.strKey, validator, m_length}.Save(m_localPath);
        }
        // The digests are worked out while the blocks arrive, over the very bytes of the file; a
        // continued file's kept part is digested from the disk meanwhile.
        body->writer =
            std::make_unique<DigestingWriter>(body->file, m_localPath, m_received, !m_item.strSha256.empty());
    } catch (const fs::FileException& e) {
        m_fileError = e;
        m_reply = Reply::fileFailed;
        return false;
    }
    m_body = std::move(body);
    return true;
}

void ItemFetch::OnDone(const net::TransferResult& result) {
    const bool abortedSession = result.error && result.error->GetCause() == net::NetworkException::Cause::aborted;
    if (m_abort.IsRaised() || abortedSession || result.outcome == net::TransferResult::Outcome::stopped ||
        m_reply == Reply::cancelled) {
        KeepPart();  // the part and its record stay for the next run
        End(OutcomeOf(Outcome::Kind::cancelled));
        return;
    }
    switch (m_reply) {
    case Reply::askWhole:
        Ask(m_request.address, false, std::chrono::milliseconds(0));
        return;
    case Reply::askCodePage:
        Ask(m_address->CodePage(), true, std::chrono::milliseconds(0));
        return;
    case Reply::fileFailed:
        m_body.reset();
        FailOnFile(*m_fileError);
        return;
    case Reply::refused:
        TryNextSite(FailureText::DownloadFailed(m_item.szName));
        return;
    case Reply::body:
        if (result.outcome == net::TransferResult::Outcome::complete) {
            Finish();
            return;
        }
        break;
    case Reply::pending:
    case Reply::transient:
    case Reply::cancelled:
        break;
    }
    AfterFailure(result);
}

void ItemFetch::Finish() {
    if (!TakeShortBody()) return;
    DigestingWriter::Digests digests;
    try {
        digests = m_body->writer->Finish();
        // The close reports what the disk could not store after all (full disk, quota): such
        // a file must fail here, before it can count as verified.
        m_body->file.Close();
    } catch (const fs::FileException& e) {
        m_body.reset();
        FailOnFile(e);
        return;
    }
    m_body.reset();
    // Whatever happens now, this file is whole: nothing is left to continue.
    PartialDownload::Forget(m_localPath);
    if (const char* refusal = Refusal(digests)) {
        RefuseDigests(refusal);
        return;
    }
    Verified(digests.md5Hex);
}

// A body shorter than one block has not been looked at, nor written, yet; an empty rest has
// no file open. False when that ended the fetch.
bool ItemFetch::TakeShortBody() {
    if (m_body) return true;
    if (m_continuing) {
        if (OpenBody()) return true;
        FailOnFile(*m_fileError);
        return false;
    }
    if (RefusesErrorPage()) {
        TryNextSite(FailureText::DownloadFailed(m_item.szName));
        return false;
    }
    if (!OpenBody() || !Receive(m_firstBytes.data(), m_firstBytes.size())) {
        m_body.reset();
        FailOnFile(*m_fileError);
        return false;
    }
    m_listener.progress(m_lengthKnown ? m_length : m_received, m_received);
    return true;
}

const char* ItemFetch::Refusal(const DigestingWriter::Digests& digests) const {
    using Verdict = DigestingWriter::Digests::Verdict;
    switch (digests.Against(m_item.strKey, m_item.strSha256)) {
    case Verdict::unreadable:
        return "its bytes could not be read back for the digest";
    case Verdict::md5Differs:
        return "its MD5 does not match the manifest's key";
    case Verdict::sha256Differs:
        return "its SHA-256 does not match the manifest's";
    case Verdict::matches:
        break;
    }
    return nullptr;
}

void ItemFetch::RefuseDigests(const char* refusal) {
    if (m_continuing && !m_fetchedWholeAgain) {
        // The kept part was not the item's after all: once more from the first byte.
        m_log.Printf("item %s: the continued file does not match the manifest's digests, fetching it whole",
                     m_item.szName);
        m_fetchedWholeAgain = true;
        m_listener.attempt();
        Ask(m_address->Standard(), false, std::chrono::milliseconds(0));
        return;
    }
    m_log.Printf("item %s refused: %s", m_item.szName, refusal);
    TryNextSite(FailureText::DownloadFailed(m_item.szName));
}

void ItemFetch::Verified(const std::string& md5Hex) {
    const auto took = std::chrono::steady_clock::now() - m_started;
    m_log.Printf("item %s received: %u bytes in %lld ms, verified", m_item.szName, m_received,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    if (m_continuing)
        m_log.Printf("item %s: %llu of those bytes were kept from an earlier run", m_item.szName,
                     static_cast<unsigned long long>(m_request.keptSize));
    Outcome outcome = OutcomeOf(Outcome::Kind::verified);
    if (const auto stat = fs::GetFileStat(m_localPath)) outcome.download = VerifiedDownload{m_item.nIndex, *stat, md5Hex};
    m_item.bDone = 1;
    End(std::move(outcome));
}

// Writes out what arrived, so that the next attempt or run can continue it; a file that cannot
// take it fails its digests later and is fetched whole.
void ItemFetch::KeepPart() {
    if (!m_body) return;
    try {
        m_body->writer->Flush();
        m_body->writer.reset();
        m_body->file.Close();
    } catch (const fs::FileException&) {
    }
    m_body.reset();
}

void ItemFetch::AfterFailure(const net::TransferResult& result) {
    KeepPart();
    const std::string cause = ErrorOf(result);
    if (result.Failure() == net::FailureKind::transient) {
        const fetch::RetryDecision decision = m_retries.AfterFailure(
            m_attemptsOnSite, fetch::RetryFailure{true, result.retryAfter}, std::chrono::steady_clock::now());
        if (decision.next == fetch::RetryDecision::Next::sameSite) {
            m_log.Printf("item %s: %s; trying it again in %lld ms (attempt %d on this site)", m_item.szName,
                         cause.c_str(), static_cast<long long>(decision.wait.count()), m_attemptsOnSite + 1);
            ++m_attemptsOnSite;
            m_listener.attempt();
            Ask(m_request.address, true, decision.wait);
            return;
        }
        m_log.Printf("item %s: %s; not tried again on this site: %s", m_item.szName, cause.c_str(),
                     GivingUpReason(decision.reason));
    }
    // The box gets the short text; the library's own is for the run log.
    m_log.Printf("item %s failed: %s", m_item.szName, cause.c_str());
    TryNextSite(result.error && !IsFailedStatus(result.status) ? FailureText::OfNetwork(*result.error, m_item.szName)
                                              : FailureText::DownloadFailed(m_item.szName));
}

std::string ItemFetch::ErrorOf(const net::TransferResult& result) const {
    if (IsFailedStatus(result.status)) return text::Format("status %ld", result.status);
    if (result.error) return result.error->GetErrorMessage();
    return "the transfer ended early";
}

void ItemFetch::TryNextSite(FailureText failure) {
    if (m_site + 1 >= m_place.siteUrls.size()) {
        Fail(std::move(failure));
        return;
    }
    ++m_site;
    m_log.Printf("item %s: trying it on the next site, %s", m_item.szName, m_place.siteUrls[m_site].c_str());
    // The next site's file starts from its first byte: a part of another site's is no part of it.
    PartialDownload::Forget(m_localPath);
    m_listener.attempt();
    BeginOnSite();
}

void ItemFetch::FailOnFile(const fs::FileException& error) {
    FailureText failure = FailureText::OfFile(error, m_item.szName);
    m_log.Printf("item %s failed: %s", m_item.szName, failure.Detail().c_str());
    // The download folder fails the same way whichever site the bytes come from.
    Fail(std::move(failure));
}

void ItemFetch::Fail(FailureText failure) {
    Outcome outcome = OutcomeOf(Outcome::Kind::failed);
    outcome.failure = std::move(failure);
    End(std::move(outcome));
}

// The last thing any path does: the listener may let the fetch go once it returns.
void ItemFetch::End(Outcome outcome) {
    m_outcome = std::move(outcome);
    m_listener.ended();
}
